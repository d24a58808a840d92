; The Windows installer of 라들휠: installs for the current user without
; administrator rights, adds Start-menu and desktop shortcuts, registers an
; uninstaller, and offers to let colleagues through Windows Defender Firewall
; on private networks. That one step asks for elevation, and only it.
;
; Built by scripts/windows/make-installer:
;   makensis -DDIST=<dist/windows> -DOUTFILE=<Setup.exe> -DVERSION=1.0 -DICON=<.ico> ladlewheel.nsi
; Silent install: Ladlewheel-Setup.exe /S [/FIREWALL] [/D=C:\folder]
;   (the firewall step runs silently only when /FIREWALL is given).

; A 64-bit installer for the 64-bit programs, with Unicode texts.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define APP "라들휠"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ladlewheel"
!define APP_KEY "Software\Ladlewheel"
!define FIREWALL_RULE "라들휠"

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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "이 프로그램은 점심 메뉴를 함께 정하는 ${APP}을(를) 이 PC에 설치합니다.$\r$\n$\r$\n관리자 권한 없이 현재 사용자에게만 설치됩니다.$\r$\n$\r$\n계속하려면 [다음]을 누르세요."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\launcher.exe"
!define MUI_FINISHPAGE_RUN_TEXT "${APP} 실행"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Korean"

; Fails the install when the program is running from the chosen folder: its
; files could not be replaced.
!macro LW_CHECK_NOT_RUNNING
  ClearErrors
  ${If} ${FileExists} "$INSTDIR\launcher.exe"
    FileOpen $0 "$INSTDIR\launcher.exe" a
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONEXCLAMATION "${APP}이(가) 실행 중입니다. 창을 닫은 다음 다시 시도하세요." /SD IDOK
      Abort
    ${EndIf}
    FileClose $0
  ${EndIf}
!macroend

Section "${APP}" SecMain
  SectionIn RO
  SetShellVarContext current
  !insertmacro LW_CHECK_NOT_RUNNING
  SetOutPath "$INSTDIR"
  ; A new version replaces the old one whole; nothing of it stays behind.
  RMDir /r "$INSTDIR\lib"
  RMDir /r "$INSTDIR\static"
  File "${DIST}\launcher.exe"
  File "${DIST}\ladlewheel.exe"
  File "${DIST}\tcl86.dll"
  File "${DIST}\tk86.dll"
  File "${DIST}\zlib1.dll"
  File /r "${DIST}\static"
  File /r "${DIST}\lib"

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
SectionEnd

; Colleagues reach the server through the firewall. Adding the rule needs
; administrator rights, so netsh alone runs elevated (Windows asks once); the
; rest of the install stays the user's own. Only private networks (home,
; office) are opened, never public ones.
Section "Windows 방화벽에서 허용 (개인 네트워크, 관리자 권한 필요)" SecFirewall
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/FIREWALL" $1
    ${If} ${Errors}
      Return
    ${EndIf}
  ${EndIf}
  DetailPrint "방화벽 규칙을 추가합니다 (관리자 권한을 묻습니다)..."
  ExecShellWait "runas" "$SYSDIR\cmd.exe" '/c netsh advfirewall firewall delete rule name="${FIREWALL_RULE}" >nul & netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\launcher.exe" enable=yes profile=private & netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\ladlewheel.exe" enable=yes profile=private' SW_HIDE
  ${If} ${Errors}
    DetailPrint "방화벽 규칙을 추가하지 못했습니다. 설명서의 방법으로 직접 허용할 수 있습니다."
  ${Else}
    WriteRegDWORD HKCU "${APP_KEY}" "FirewallRule" 1
  ${EndIf}
SectionEnd

Function .onInit
  ; A silent install takes the default folder unless /D= names another.
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro LW_CHECK_NOT_RUNNING
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
  Delete "$INSTDIR\launcher.exe"
  Delete "$INSTDIR\ladlewheel.exe"
  Delete "$INSTDIR\tcl86.dll"
  Delete "$INSTDIR\tk86.dll"
  Delete "$INSTDIR\zlib1.dll"
  RMDir /r "$INSTDIR\static"
  RMDir /r "$INSTDIR\lib"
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
  DetailPrint "데이터 폴더 $LOCALAPPDATA\Ladlewheel 는 그대로 남겨 두었습니다."
SectionEnd
