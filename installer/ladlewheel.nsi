; The Windows installer of 라들휠: installs for the current user without
; administrator rights, adds Start-menu and desktop shortcuts, registers an
; uninstaller, and offers to let colleagues through Windows Defender Firewall
; on private networks. That one step asks for elevation, and only it.
;
; A launcher or server of this install that is running is asked to close
; before its files are replaced or removed. An upgrade replaces the programs
; as one step: the new files are unpacked beside the old ones, and the old
; ones are swapped out only once every new file is in place; should any
; swap fail, everything moves back and the old version stays whole. Either
; way the launcher starts again when it ran before (without opening a
; browser). The exit code is not 0 whenever files were not replaced or
; removed. The data folder is never touched.
;
; Signed when the build is given a certificate (scripts/windows/sign):
; -DSIGN=<command> signs the uninstaller as it is made and the installer
; once it is written.
;
; Built by scripts/windows/make-installer:
;   makensis -DDIST=<dist/windows> -DOUTFILE=<Setup.exe> -DVERSION=1.0 -DICON=<.ico> -DWELCOME=<.bmp> ladlewheel.nsi
; Silent install: Ladlewheel-Setup.exe /S [/FIREWALL] [/AUTOSTART] [/D=C:\folder]
;   (the firewall step runs silently only when /FIREWALL is given; starting
;   with Windows is kept as it was, or switched on by /AUTOSTART).
; Exit codes: 0 done; 2 files could not be replaced or removed.

; A 64-bit installer for the 64-bit programs, with Unicode texts.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define APP "라들휠"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ladlewheel"
!define APP_KEY "Software\Ladlewheel"
!define FIREWALL_RULE "라들휠"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; How long a running program gets to close, in quarter seconds.
!define CLOSE_WAIT 120

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Ladlewheel"
InstallDirRegKey HKCU "${APP_KEY}" "InstallDir"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1042 "ProductName" "${APP} (Ladlewheel)"
VIAddVersionKey /LANG=1042 "FileDescription" "${APP} 설치 프로그램"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "CompanyName" "Ladlewheel"
VIAddVersionKey /LANG=1042 "LegalCopyright" "Ladlewheel"

!ifdef SIGN
!finalize '${SIGN} "%1"'
!uninstfinalize '${SIGN} "%1"'
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WELCOME}"

; The stock Korean texts write "(을)를" after the name; 라들휠 takes 을 and 이.
!define MUI_WELCOMEPAGE_TEXT "이 프로그램은 점심 메뉴를 함께 정하는 ${APP}을 이 PC에 설치합니다.$\r$\n$\r$\n관리자 권한 없이 현재 사용자에게만 설치됩니다. ${APP}이 실행 중이면 설치하는 동안 잠시 닫았다가 다시 시작합니다.$\r$\n$\r$\n계속하려면 [다음]을 누르세요."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_SUBTEXT "${APP}을 설치할 폴더를 고르세요."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${APP}을 다음 폴더에 설치합니다. 다른 폴더에 설치하려면 [찾아보기]를 눌러 폴더를 고르세요. $_CLICK"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_SUBTEXT "${APP}을 설치하는 동안 잠시 기다려 주세요."
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\launcher.exe"
!define MUI_FINISHPAGE_RUN_TEXT "${APP} 실행"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${APP}을 이 PC에서 제거합니다. 그룹, 목록, 기록이 든 데이터 폴더는 지우지 않습니다. $_CLICK"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "${APP}을 제거하는 동안 잠시 기다려 주세요."
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Korean"
LangString ^DirBrowseText ${LANG_KOREAN} "${APP}을 설치할 폴더:"
LangString ^UnDirBrowseText ${LANG_KOREAN} "${APP}을 제거할 폴더:"

Var Key          ; the install folder as the programs name their events
Var WasLauncher  ; 1 when a launcher of this install was running
Var Failed       ; how many files could not be written or removed
Var SwapFailed   ; 1 once a step of the swap failed

; The running programs of this install, in the installer and the uninstaller
; alike. Each program holds an event named after its kind and the install
; folder (the long path in capitals, '/' for each backslash); setting it asks
; the program to close, and the event is gone once every one of them ended.
!macro LW_RUNNING_FUNCTIONS UN
Function ${UN}LW_MakeKey
  System::Call 'kernel32::GetLongPathNameW(w "$INSTDIR", w .r0, i ${NSIS_MAX_STRLEN}) i .r1'
  StrCmp $1 0 0 +2
    StrCpy $0 "$INSTDIR"
  System::Call 'user32::CharUpperW(w r0r0)'
  StrCpy $Key ""
  StrCpy $2 0
  next:
    StrCpy $3 $0 1 $2
    StrCmp $3 "" done
    StrCmp $3 "\" 0 +2
      StrCpy $3 "/"
    StrCpy $Key "$Key$3"
    IntOp $2 $2 + 1
    Goto next
  done:
FunctionEnd

; Asks every running launcher and server of this install to close and waits
; for them; the error flag is set when one is still running after the wait.
Function ${UN}LW_CloseRunning
  Call ${UN}LW_MakeKey
  StrCpy $WasLauncher 0
  System::Call 'kernel32::OpenEventW(i 0x00100002, i 0, w "Local\Ladlewheel-launcher-$Key") p .r1'
  ${If} $1 != 0
    StrCpy $WasLauncher 1
    DetailPrint "실행 중인 ${APP} 창을 닫습니다..."
    System::Call 'kernel32::SetEvent(p r1)'
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  System::Call 'kernel32::OpenEventW(i 0x00100002, i 0, w "Local\Ladlewheel-server-$Key") p .r1'
  ${If} $1 != 0
    DetailPrint "실행 중인 ${APP} 서버를 닫습니다..."
    System::Call 'kernel32::SetEvent(p r1)'
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  StrCpy $4 0
  wait:
    System::Call 'kernel32::OpenEventW(i 0x00100000, i 0, w "Local\Ladlewheel-launcher-$Key") p .r1'
    System::Call 'kernel32::OpenEventW(i 0x00100000, i 0, w "Local\Ladlewheel-server-$Key") p .r2'
    ${If} $1 == 0
    ${AndIf} $2 == 0
      ClearErrors
      Return
    ${EndIf}
    ${If} $1 != 0
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    ${If} $2 != 0
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    IntOp $4 $4 + 1
    ${If} $4 >= ${CLOSE_WAIT}
      SetErrors
      Return
    ${EndIf}
    Sleep 250
    Goto wait
FunctionEnd
!macroend
!insertmacro LW_RUNNING_FUNCTIONS ""
!insertmacro LW_RUNNING_FUNCTIONS "un."

; One file or folder of the package; a file that cannot be written (still in
; use) is counted, not asked about.
!macro LW_FILE WHAT
  ClearErrors
  File ${WHAT}
  IfErrors 0 +2
    IntOp $Failed $Failed + 1
!macroend

; The top-level files and folders of the install, each given to CMD.
!macro LW_ITEMS CMD
  !insertmacro ${CMD} "launcher.exe"
  !insertmacro ${CMD} "ladlewheel.exe"
  !insertmacro ${CMD} "tcl86.dll"
  !insertmacro ${CMD} "tk86.dll"
  !insertmacro ${CMD} "zlib1.dll"
  !insertmacro ${CMD} "static"
  !insertmacro ${CMD} "lib"
!macroend

; The swap's steps (see the main section). A rename of a file that another
; program keeps open fails, and leaves the file where it was.
!macro LW_OUT ITEM
  ${If} $SwapFailed == 0
  ${AndIf} ${FileExists} "$INSTDIR\${ITEM}"
    ClearErrors
    Rename "$INSTDIR\${ITEM}" "$INSTDIR\.lw-old\${ITEM}"
    ${If} ${Errors}
      StrCpy $SwapFailed 1
    ${EndIf}
  ${EndIf}
!macroend
!macro LW_IN ITEM
  ${If} $SwapFailed == 0
    ClearErrors
    Rename "$INSTDIR\.lw-new\${ITEM}" "$INSTDIR\${ITEM}"
    ${If} ${Errors}
      StrCpy $SwapFailed 1
    ${EndIf}
  ${EndIf}
!macroend
; A new file that was moved in goes back to the side.
!macro LW_UNDO_IN ITEM
  ${IfNot} ${FileExists} "$INSTDIR\.lw-new\${ITEM}"
  ${AndIf} ${FileExists} "$INSTDIR\${ITEM}"
    Rename "$INSTDIR\${ITEM}" "$INSTDIR\.lw-new\${ITEM}"
  ${EndIf}
!macroend
; An old file that was moved out comes back.
!macro LW_BACK ITEM
  ${If} ${FileExists} "$INSTDIR\.lw-old\${ITEM}"
  ${AndIfNot} ${FileExists} "$INSTDIR\${ITEM}"
    Rename "$INSTDIR\.lw-old\${ITEM}" "$INSTDIR\${ITEM}"
  ${EndIf}
!macroend

; The launcher that was closed for the upgrade comes back, whatever the
; upgrade's outcome; it opens no browser (nobody asked for one).
Function LW_StartAgain
  ${If} $WasLauncher == 1
    Exec '"$INSTDIR\launcher.exe" --no-browser'
    StrCpy $WasLauncher 0
  ${EndIf}
FunctionEnd

; Removes a file; one that stays is counted.
!macro LW_DELETE PATH
  Delete "${PATH}"
  IfFileExists "${PATH}" 0 +2
    IntOp $Failed $Failed + 1
!macroend

Section "${APP}" SecMain
  SectionIn RO
  SetShellVarContext current
  close:
  Call LW_CloseRunning
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${APP}이 닫히지 않아 설치할 수 없습니다. ${APP} 창을 닫은 다음 [다시 시도]를 누르세요." /SD IDCANCEL IDRETRY close
    SetErrorLevel 2
    Abort "${APP}이 실행 중이라 설치하지 못했습니다."
  ${EndIf}
  CreateDirectory "$INSTDIR"
  ; What an interrupted earlier run left: its swapped-out files come back
  ; where they are missing, the rest goes.
  !insertmacro LW_ITEMS LW_BACK
  RMDir /r "$INSTDIR\.lw-old"
  RMDir /r "$INSTDIR\.lw-new"

  ; The new version, whole, beside the old one. A file that cannot be
  ; written here is a full or failing disk: nothing of the old one changed.
  SetOverwrite on
  StrCpy $Failed 0
  SetOutPath "$INSTDIR\.lw-new"
  !insertmacro LW_FILE '"${DIST}\launcher.exe"'
  !insertmacro LW_FILE '"${DIST}\ladlewheel.exe"'
  !insertmacro LW_FILE '"${DIST}\tcl86.dll"'
  !insertmacro LW_FILE '"${DIST}\tk86.dll"'
  !insertmacro LW_FILE '"${DIST}\zlib1.dll"'
  !insertmacro LW_FILE '/r "${DIST}\static"'
  !insertmacro LW_FILE '/r "${DIST}\lib"'
  SetOutPath "$INSTDIR"
  ${If} $Failed > 0
    RMDir /r "$INSTDIR\.lw-new"
    StrCpy $0 "${APP}의 새 파일을 풀지 못했습니다(디스크 공간이 부족한지 확인하세요): $INSTDIR"
    Goto failed
  ${EndIf}

  ; The swap: every old file out, then every new one in. A file may stay in
  ; use for a moment after its program ended: a few quiet tries before the
  ; user is asked.
  StrCpy $5 0
  swap:
  StrCpy $SwapFailed 0
  CreateDirectory "$INSTDIR\.lw-old"
  !insertmacro LW_ITEMS LW_OUT
  !insertmacro LW_ITEMS LW_IN
  ${If} $SwapFailed == 1
    ; Back as it was: the new files to the side, the old ones in place.
    !insertmacro LW_ITEMS LW_UNDO_IN
    !insertmacro LW_ITEMS LW_BACK
    IntOp $5 $5 + 1
    ${If} $5 < 8
      Sleep 500
      Goto swap
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "다른 프로그램이 ${APP}의 파일을 쓰고 있어 바꾸지 못했습니다: $INSTDIR$\r$\n그 프로그램을 닫은 다음 [다시 시도]를 누르세요." /SD IDCANCEL IDRETRY swap
    RMDir /r "$INSTDIR\.lw-new"
    ; Empty once every old file is back; else it keeps what could not move
    ; back, for the next run to restore.
    RMDir "$INSTDIR\.lw-old"
    StrCpy $0 "다른 프로그램이 ${APP}의 파일을 쓰고 있어 바꾸지 못했습니다: $INSTDIR"
    Goto failed
  ${EndIf}
  RMDir /r "$INSTDIR\.lw-old"
  RMDir /r "$INSTDIR\.lw-new"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\launcher.exe" "" "$INSTDIR\launcher.exe" 0
  CreateShortCut "$DESKTOP\${APP}.lnk" "$INSTDIR\launcher.exe" "" "$INSTDIR\launcher.exe" 0

  WriteRegStr HKCU "${APP_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Ladlewheel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\launcher.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  Return

  ; The old version stays whole; it serves again when it ran before.
  failed:
  StrCpy $1 $WasLauncher
  Call LW_StartAgain
  StrCpy $2 "${APP}을 새 버전으로 바꾸지 못했습니다. 이전 버전을 그대로 두었습니다."
  ${If} $1 == 1
    StrCpy $2 "$2 실행 중이던 ${APP}을 다시 시작했습니다."
  ${EndIf}
  DetailPrint "$0"
  DetailPrint "$2"
  MessageBox MB_OK|MB_ICONSTOP "$0$\r$\n$\r$\n$2" /SD IDOK
  SetErrorLevel 2
  Abort "$2"
SectionEnd

; Colleagues reach the server through the firewall. Adding the rule needs
; administrator rights, so netsh alone runs elevated (Windows asks once); the
; rest of the install stays the user's own. Private networks (home, a small
; office) and the domain network (an office PC joined to the company's
; domain) are opened, never public ones.
Section "Windows 방화벽에서 허용 (개인·도메인 네트워크, 관리자 권한 필요)" SecFirewall
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/FIREWALL" $1
    ${If} ${Errors}
      Return
    ${EndIf}
  ${EndIf}
  DetailPrint "방화벽 규칙을 추가합니다 (관리자 권한을 묻습니다)..."
  ExecShellWait "runas" "$SYSDIR\cmd.exe" '/c netsh advfirewall firewall delete rule name="${FIREWALL_RULE}" >nul & netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\launcher.exe" enable=yes profile=private,domain & netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\ladlewheel.exe" enable=yes profile=private,domain' SW_HIDE
  ${If} ${Errors}
    DetailPrint "방화벽 규칙을 추가하지 못했습니다. 설명서의 방법으로 직접 허용할 수 있습니다."
  ${Else}
    WriteRegDWORD HKCU "${APP_KEY}" "FirewallRule" 1
    DetailPrint "방화벽에서 개인 네트워크와 도메인 네트워크(회사 도메인에 가입한 PC)의 연결을 허용했습니다. 공용 네트워크는 열지 않았습니다."
  ${EndIf}
SectionEnd

; Starting with Windows: the launcher at log-on, for this user.
Section /o "Windows 시작 시 라들휠 실행" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Ladlewheel" '"$INSTDIR\launcher.exe"'
SectionEnd

Section "-Finish"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKCU "${RUN_KEY}" "Ladlewheel"
  ${EndIf}
  Call LW_StartAgain
SectionEnd

; An install that failed anywhere brings back the launcher it closed all
; the same (unless the failure path did already): the colleagues' server
; does not stay down.
Function .onInstFailed
  Call LW_StartAgain
FunctionEnd

Function .onInit
  ; A silent install takes the default folder unless /D= names another.
  SetShellVarContext current
  ; An upgrade keeps the choice made before; /AUTOSTART switches it on.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Ladlewheel"
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AUTOSTART" $2
  ${IfNot} ${Errors}
    StrCpy $0 "on"
  ${EndIf}
  ${If} $0 != ""
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  close:
  Call un.LW_CloseRunning
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${APP}이 닫히지 않아 제거할 수 없습니다. ${APP} 창을 닫은 다음 [다시 시도]를 누르세요." /SD IDCANCEL IDRETRY close
    SetErrorLevel 2
    Abort "${APP}이 실행 중이라 제거하지 못했습니다."
  ${EndIf}
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Ladlewheel"
  StrCpy $5 0
  remove:
  StrCpy $Failed 0
  !insertmacro LW_DELETE "$INSTDIR\launcher.exe"
  !insertmacro LW_DELETE "$INSTDIR\ladlewheel.exe"
  !insertmacro LW_DELETE "$INSTDIR\tcl86.dll"
  !insertmacro LW_DELETE "$INSTDIR\tk86.dll"
  !insertmacro LW_DELETE "$INSTDIR\zlib1.dll"
  RMDir /r "$INSTDIR\static"
  RMDir /r "$INSTDIR\lib"
  RMDir /r "$INSTDIR\.lw-old"
  RMDir /r "$INSTDIR\.lw-new"
  IfFileExists "$INSTDIR\static\*.*" 0 +2
    IntOp $Failed $Failed + 1
  IfFileExists "$INSTDIR\lib\*.*" 0 +2
    IntOp $Failed $Failed + 1
  ${If} $Failed > 0
    IntOp $5 $5 + 1
    ${If} $5 < 8
      Sleep 500
      Goto remove
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "다른 프로그램이 ${APP}의 파일을 쓰고 있어 지우지 못했습니다: $INSTDIR$\r$\n그 프로그램을 닫은 다음 [다시 시도]를 누르세요." /SD IDCANCEL IDRETRY remove
    SetErrorLevel 2
    Abort "${APP}의 파일을 모두 지우지 못했습니다."
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder is removed: whatever else the user put there stays.
  RMDir "$INSTDIR"

  ReadRegDWORD $0 HKCU "${APP_KEY}" "FirewallRule"
  ${If} $0 == 1
  ${AndIfNot} ${Silent}
    ExecShellWait "runas" "$SYSDIR\cmd.exe" '/c netsh advfirewall firewall delete rule name="${FIREWALL_RULE}"' SW_HIDE
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${APP_KEY}"
  ; The data (groups, lists, history) is the user's: it stays in place.
  DetailPrint "데이터 폴더 $LOCALAPPDATA\Ladlewheel은 그대로 남겨 두었습니다."
SectionEnd
