// The control window, built by a Tcl script in a Tk interpreter. Every text
// that comes from outside the program (addresses, the data directory) reaches
// the script as a Tcl variable, never as script text, so a data path holding
// brackets or dollar signs is shown as it is and never runs as Tcl.
#include "host/window.hpp"

#include <tcl.h>
#include <tk.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "base/kinds.hpp"
#include "host/platform.hpp"

namespace lw {
namespace {

// Layout, from top to bottom: name, two lines of explanation, one read-only
// field per address, the button row, the data line. The window keeps its
// size; what does not fit is cut off at the bottom.
constexpr const char* WINDOW_SCRIPT = R"TCL(
proc lw_pick_family {wanted fallback} {
    set have [font families]
    foreach family $wanted {
        if {[lsearch -exact -nocase $have $family] >= 0} { return $family }
    }
    return $fallback
}
# Korean Windows may list the Korean font under its Korean name; older ones
# have Gulim and Dotum only.
set lw_ui [lw_pick_family {{Malgun Gothic} {맑은 고딕} Gulim 굴림 Dotum 돋움 {Noto Sans CJK KR} \
        {Noto Sans KR} {NanumGothic} {Noto Sans CJK JP} {Noto Sans CJK SC}} \
        [font actual TkDefaultFont -family]]
set lw_mono [lw_pick_family {Consolas {Cascadia Mono} {Lucida Console} {Courier New} \
        {DejaVu Sans Mono}} [font actual TkFixedFont -family]]

# Sizes below are pixels at 100 % display scaling. Fonts, given in points,
# grow with the display's scaling by themselves; on Windows the pixel sizes
# grow with them, so that at 150 % everything still fits the window. Tk's
# scaling comes from the screen's measured size and is a little off the
# setting the user chose (1.4986 for 150 %): it is taken to the nearest 5 %.
set lw_k 1.0
if {[tk windowingsystem] eq "win32"} {
    set lw_k [expr {max(1.0, round([tk scaling] * 72.0 / 96.0 * 20) / 20.0)}]
}
proc lw_px {n} { return [expr {round($n * $::lw_k)}] }
font create LwTitle -family $lw_ui -size 15 -weight bold
font create LwText -family $lw_ui -size 9
font create LwSmall -family $lw_ui -size 8
font create LwAddress -family $lw_mono -size 12

wm title . $lw_app
wm geometry . [lw_px 420]x[lw_px 300]
wm resizable . 0 0
wm protocol . WM_DELETE_WINDOW {destroy .}

label .name -text $lw_app -font LwTitle -foreground #e8590c
pack .name -pady [list [lw_px 14] [lw_px 4]]
label .running -text "서버가 실행 중입니다. 이 창을 닫으면 종료됩니다." -font LwText
pack .running
label .hint -text "같은 네트워크의 다른 사람은 아래 주소로 접속하세요" -font LwText -foreground #666
pack .hint -pady [list [lw_px 10] [lw_px 2]]

if {[llength $lw_addresses] == 0} {
    set lw_fields [list "(네트워크 연결 없음)"]
} else {
    set lw_fields $lw_addresses
}
set lw_i 0
foreach lw_text $lw_fields {
    set w .address$lw_i
    entry $w -justify center -font LwAddress -width 30
    $w insert 0 $lw_text
    $w configure -state readonly
    pack $w -pady [list [lw_px 1] [lw_px 1]]
    incr lw_i
}

frame .buttons
button .buttons.open -text "브라우저로 열기" -width 14 -command lw_open_browser
button .buttons.quit -text "종료" -width 10 -command {destroy .}
pack .buttons.open -side left -padx [lw_px 6]
pack .buttons.quit -side left -padx [lw_px 6]
pack .buttons -pady [list [lw_px 14] [lw_px 14]]

label .data -text "데이터 위치: $lw_data" -font LwSmall -foreground #888 -wraplength [lw_px 400]
pack .data

# The program's own picture in the title bar and the taskbar, not Tk's; a
# picture that cannot be read leaves Tk's.
set lw_images {}
foreach lw_file $lw_icons {
    if {![catch {image create photo -file $lw_file} lw_image]} { lappend lw_images $lw_image }
}
if {[llength $lw_images] > 0} { wm iconphoto . -default {*}$lw_images }

# The warning comes once the window is on screen and the browser was opened.
proc lw_warn {} {
    tk_messageBox -parent . -icon warning -title "$::lw_app 경고" -message $::lw_warning
}

proc lw_watch_raise {} {
    if {[lw_raise_wanted]} {
        wm deiconify .
        raise .
        focus -force .
    }
    after 250 lw_watch_raise
}
if {[llength [info commands lw_raise_wanted]] > 0} { lw_watch_raise }
)TCL";

// A packaged build may carry its own Tcl and Tk script libraries in lib/
// beside the executable (the Windows package does); those then win over the
// places compiled into the libraries.
constexpr const char* LIBRARY_SCRIPT = R"TCL(
set lw_lib [file join [file dirname [info nameofexecutable]] lib]
if {[file exists [file join $lw_lib tcl[info tclversion] init.tcl]]} {
    set tcl_library [file join $lw_lib tcl[info tclversion]]
}
if {[file exists [file join $lw_lib tk8.6 tk.tcl]]} {
    set tk_library [file join $lw_lib tk8.6]
}
unset lw_lib
)TCL";

// "브라우저로 열기": opens the local address again; the opener is not waited for.
int open_browser_command(ClientData data, Tcl_Interp*, int, Tcl_Obj* const[]) {
  open_url(*static_cast<const std::string*>(data));
  return TCL_OK;
}

// True once for each request to come forward.
int raise_wanted_command(ClientData data, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
  bool wanted = static_cast<std::atomic<bool>*>(data)->exchange(false);
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(wanted));
  return TCL_OK;
}

Tcl_Obj* text_list(const std::vector<std::string>& texts) {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const auto& text : texts)
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
  return list;
}

void set_text(Tcl_Interp* interp, const char* name, const std::string& value) {
  Tcl_Obj* obj = Tcl_NewStringObj(value.data(), static_cast<int>(value.size()));
  if (!Tcl_SetVar2Ex(interp, name, nullptr, obj, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw std::runtime_error(Tcl_GetStringResult(interp));
}

[[noreturn]] void fail(Tcl_Interp* interp) {
  std::string message = Tcl_GetStringResult(interp);
  if (message.empty()) message = "창을 만들지 못했습니다";
  Tcl_DeleteInterp(interp);
  throw std::runtime_error(message);
}

}  // namespace

std::vector<std::string> address_texts(const std::vector<std::string>& ips, int port) {
  std::vector<std::string> out;
  out.reserve(ips.size());
  for (const auto& ip : ips) out.push_back("http://" + ip + ":" + std::to_string(port));
  return out;
}

void run_window(const char* argv0, const WindowContent& content, const std::function<void()>& on_shown) {
  Tcl_FindExecutable(argv0);
  Tcl_Interp* interp = Tcl_CreateInterp();
  // Tk names the application and its window class after argv0.
  set_text(interp, "argv0", "ladlewheel");
  if (Tcl_EvalEx(interp, LIBRARY_SCRIPT, -1, TCL_EVAL_GLOBAL) != TCL_OK) fail(interp);
  if (Tcl_Init(interp) != TCL_OK) fail(interp);
  if (Tk_Init(interp) != TCL_OK) fail(interp);

  set_text(interp, "lw_app", std::string(APP_NAME));
  set_text(interp, "lw_data", content.data_dir);
  set_text(interp, "lw_warning", content.warning);
  Tcl_SetVar2Ex(interp, "lw_addresses", nullptr, text_list(content.addresses), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp, "lw_icons", nullptr, text_list(content.icons), TCL_GLOBAL_ONLY);
  Tcl_CreateObjCommand(interp, "lw_open_browser", open_browser_command, const_cast<std::string*>(&content.local_url),
                       nullptr);
  if (content.raise_wanted)
    Tcl_CreateObjCommand(interp, "lw_raise_wanted", raise_wanted_command, content.raise_wanted, nullptr);

  if (Tcl_EvalEx(interp, WINDOW_SCRIPT, -1, TCL_EVAL_GLOBAL) != TCL_OK) fail(interp);
  // The window is drawn before anything else happens, so that the browser
  // never opens for a program that could not show its window.
  if (Tcl_EvalEx(interp, "update", -1, TCL_EVAL_GLOBAL) != TCL_OK) fail(interp);
  if (on_shown) on_shown();
  if (!content.warning.empty()) Tcl_EvalEx(interp, "after 300 lw_warn", -1, TCL_EVAL_GLOBAL);
  Tk_MainLoop();
}

}  // namespace lw
