#pragma once
// Windows, the message queue, keyboard and pointer state, and the picture.
//
// Windows are small integer handles. A top-level window always has a 640x480
// client area (both programs' windows are that size); a child window is a
// rectangle inside its parent's client area (the simulator's render window
// at render_origin). Every window belongs to a registered class whose window
// procedure receives its messages.
//
// One queue of {hwnd, message, wParam, lParam} per process, in the form the
// window procedures expect: Windows message ids and virtual-key codes. The
// backend's events (SDL's, or the headless script's) become messages when
// peek_message runs. Everything here runs on the program's one thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using HWND = std::uint32_t;  // 0 = none
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WindowProc = LRESULT (*)(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// ---- message ids ------------------------------------------------------------------
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
inline constexpr std::uint32_t WM_KEYFIRST = 0x0100;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_KEYLAST = 0x0108;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSELAST = 0x0209;
inline constexpr std::uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr std::uint32_t WM_QUERYNEWPALETTE = 0x030F;
inline constexpr std::uint32_t WM_PALETTECHANGED = 0x0311;
inline constexpr std::uint32_t MM_MCINOTIFY = 0x03B9;
inline constexpr std::uint32_t WM_USER = 0x0400;

// WM_SYSCOMMAND wParam (low four bits masked off by the receiver).
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_SCREENSAVE = 0xF140;
// WM_ACTIVATE low word of wParam.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;
// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
// WM_POWERBROADCAST wParam (no source on this system; listed for the procedures).
inline constexpr WPARAM PBT_APMSUSPEND = 4;
inline constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
// Mouse message wParam flags.
inline constexpr WPARAM MK_LBUTTON = 0x01;
inline constexpr WPARAM MK_RBUTTON = 0x02;
inline constexpr WPARAM MK_SHIFT = 0x04;
inline constexpr WPARAM MK_CONTROL = 0x08;
inline constexpr WPARAM MK_MBUTTON = 0x10;
// Key message lParam bits.
inline constexpr LPARAM KEY_ALT_CONTEXT = LPARAM{1} << 29;
inline constexpr LPARAM KEY_PREVIOUS_DOWN = LPARAM{1} << 30;
inline constexpr LPARAM KEY_TRANSITION_UP = LPARAM{1} << 31;

// ---- virtual-key codes ------------------------------------------------------------
// Digits and letters are their upper-case ASCII codes ('0'..'9', 'A'..'Z').
inline constexpr std::uint16_t VK_LBUTTON = 0x01;
inline constexpr std::uint16_t VK_RBUTTON = 0x02;
inline constexpr std::uint16_t VK_MBUTTON = 0x04;
inline constexpr std::uint16_t VK_BACK = 0x08;
inline constexpr std::uint16_t VK_TAB = 0x09;
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_SHIFT = 0x10;
inline constexpr std::uint16_t VK_CONTROL = 0x11;
inline constexpr std::uint16_t VK_MENU = 0x12;  // Alt
inline constexpr std::uint16_t VK_PAUSE = 0x13;
inline constexpr std::uint16_t VK_CAPITAL = 0x14;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_SPACE = 0x20;
inline constexpr std::uint16_t VK_PRIOR = 0x21;  // Page Up
inline constexpr std::uint16_t VK_NEXT = 0x22;   // Page Down
inline constexpr std::uint16_t VK_END = 0x23;
inline constexpr std::uint16_t VK_HOME = 0x24;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_UP = 0x26;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
inline constexpr std::uint16_t VK_DOWN = 0x28;
inline constexpr std::uint16_t VK_INSERT = 0x2D;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
inline constexpr std::uint16_t VK_NUMPAD0 = 0x60;  // ..VK_NUMPAD9 0x69
inline constexpr std::uint16_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint16_t VK_ADD = 0x6B;
inline constexpr std::uint16_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint16_t VK_DECIMAL = 0x6E;
inline constexpr std::uint16_t VK_DIVIDE = 0x6F;
inline constexpr std::uint16_t VK_F1 = 0x70;  // ..VK_F12 0x7B
inline constexpr std::uint16_t VK_F2 = 0x71;
inline constexpr std::uint16_t VK_F3 = 0x72;
inline constexpr std::uint16_t VK_F4 = 0x73;
inline constexpr std::uint16_t VK_F5 = 0x74;
inline constexpr std::uint16_t VK_F6 = 0x75;
inline constexpr std::uint16_t VK_F7 = 0x76;
inline constexpr std::uint16_t VK_F8 = 0x77;
inline constexpr std::uint16_t VK_F9 = 0x78;
inline constexpr std::uint16_t VK_F10 = 0x79;
inline constexpr std::uint16_t VK_F11 = 0x7A;
inline constexpr std::uint16_t VK_F12 = 0x7B;
inline constexpr std::uint16_t VK_NUMLOCK = 0x90;
inline constexpr std::uint16_t VK_SCROLL = 0x91;
inline constexpr std::uint16_t VK_OEM_1 = 0xBA;       // ';'
inline constexpr std::uint16_t VK_OEM_PLUS = 0xBB;    // '='
inline constexpr std::uint16_t VK_OEM_COMMA = 0xBC;   // ','
inline constexpr std::uint16_t VK_OEM_MINUS = 0xBD;   // '-'
inline constexpr std::uint16_t VK_OEM_PERIOD = 0xBE;  // '.'
inline constexpr std::uint16_t VK_OEM_2 = 0xBF;       // '/'
inline constexpr std::uint16_t VK_OEM_3 = 0xC0;       // '`'
inline constexpr std::uint16_t VK_OEM_4 = 0xDB;       // '['
inline constexpr std::uint16_t VK_OEM_5 = 0xDC;       // '\'
inline constexpr std::uint16_t VK_OEM_6 = 0xDD;       // ']'
inline constexpr std::uint16_t VK_OEM_7 = 0xDE;       // '\''

// ---- window styles and placement flags (stored, for the procedures' arithmetic) ----
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_NOCOPYBITS = 0x0100;
inline constexpr std::int32_t SW_HIDE = 0;
inline constexpr std::int32_t SW_SHOWNORMAL = 1;
inline constexpr std::int32_t SW_SHOWMINIMIZED = 2;
inline constexpr std::int32_t SW_SHOW = 5;
inline constexpr std::int32_t SW_MINIMIZE = 6;
inline constexpr std::int32_t SW_RESTORE = 9;

// GetSystemMetrics indices.
inline constexpr std::int32_t SM_CXSCREEN = 0;
inline constexpr std::int32_t SM_CYSCREEN = 1;
inline constexpr std::int32_t SM_CYCAPTION = 4;
inline constexpr std::int32_t SM_CXFRAME = 32;
inline constexpr std::int32_t SM_CYFRAME = 33;

inline constexpr std::int32_t CLIENT_WIDTH = 640;
inline constexpr std::int32_t CLIENT_HEIGHT = 480;

struct Message {
  HWND hwnd = 0;
  std::uint32_t message = WM_NULL;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

struct WindowRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  std::int32_t x = 0, y = 0;
};

// Packs two 16-bit values into an lParam as Windows does (x low, y high).
[[nodiscard]] constexpr LPARAM make_lparam(std::int32_t low, std::int32_t high) {
  return static_cast<LPARAM>(static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(low) & 0xFFFFu) | (static_cast<std::uint32_t>(high) << 16)));
}
[[nodiscard]] constexpr std::int16_t lparam_x(LPARAM l) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(l) & 0xFFFFu);
}
[[nodiscard]] constexpr std::int16_t lparam_y(LPARAM l) {
  return static_cast<std::int16_t>((static_cast<std::uint32_t>(l) >> 16) & 0xFFFFu);
}

// ---- classes and windows ----------------------------------------------------------

// Class styles (only CS_DBLCLKS changes anything: double clicks arrive as
// WM_xBUTTONDBLCLK instead of a second WM_xBUTTONDOWN).
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;
inline constexpr std::uint32_t CS_OWNDC = 0x0020;
inline constexpr std::uint32_t CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr std::uint32_t CS_BYTEALIGNWINDOW = 0x2000;

// RegisterClass: a class name, its procedure and styles. False for an empty
// name, a null procedure or a name already registered.
bool register_window_class(std::string_view class_name, WindowProc procedure,
                           std::uint32_t class_style = 0);

// CreateWindow. A window without parent is top-level: its client area is
// 640x480 and it opens the backend's real window (one at most; a second
// top-level window fails). A child's rectangle is in its parent's client
// coordinates. Returns 0 when the class is unknown or the window cannot be made.
// No WM_CREATE is sent: the programs set their state up before.
HWND create_window(std::string_view class_name, std::string_view title, std::uint32_t style,
                   WindowRect outer, HWND parent = 0);

// DestroyWindow: sends WM_DESTROY to the window, then to its children, and
// forgets them. Messages still queued for them are dropped. False when unknown.
bool destroy_window(HWND window);

// True while the window exists.
[[nodiscard]] bool is_window(HWND window);

// The first top-level window still open, 0 when none.
[[nodiscard]] HWND main_window();

// ShowWindow: SW_HIDE, SW_SHOW*, SW_MINIMIZE, SW_RESTORE. Returns whether the
// window was visible before.
bool show_window(HWND window, std::int32_t command);
[[nodiscard]] bool is_minimised(HWND window);

// SetWindowText / GetWindowText (titles are CP1252 bytes). A top-level
// window's title is also published for find_window.
bool set_window_text(HWND window, std::string_view title);
[[nodiscard]] std::string window_text(HWND window);
[[nodiscard]] std::string window_class(HWND window);
[[nodiscard]] HWND window_parent(HWND window);

// The window's rectangle: a child's in its parent's client coordinates, a
// top-level window's as last placed (screen coordinates, outer size).
[[nodiscard]] WindowRect window_rect(HWND window);
// SetWindowPos without z-order: moves (and for a child, resizes) the window.
// A top-level window's client area stays 640x480.
bool set_window_rect(HWND window, WindowRect rect, std::uint32_t swp_flags = 0);

// GetSystemMetrics for the indices above. Frame and caption are fixed sizes;
// the screen is the desktop (headless: 1024x768 unless set).
[[nodiscard]] std::int32_t system_metric(std::int32_t index);
// AdjustWindowRect: the outer rectangle around a client rectangle for a
// top-level style (frame and caption from system_metric).
[[nodiscard]] WindowRect outer_rect_for_client(WindowRect client, std::uint32_t style);

// Full screen on the desktop, the 640x480 client scaled to fit, or back to a
// window. False when the backend refuses (then nothing changed).
bool set_fullscreen(bool on);
[[nodiscard]] bool is_fullscreen();

// ---- the queue ----------------------------------------------------------------------

// PeekMessage (all windows): turns pending backend events into messages, then
// takes (remove) or copies the first one. When the queue is empty and a quit
// was posted, gives WM_QUIT (hwnd 0, wParam the code) once. False when nothing
// is waiting. Headless: 10,000 empty polls in a row with scripted input still
// waiting and no frame counted meanwhile count one frame (clock_frame_hook),
// so a program idling in its loop still reaches its next scripted event.
bool peek_message(Message& out, bool remove = true);

// Waits up to timeout_ms for a backend event (headless: advances virtual time
// by timeout_ms). Returns at once when a message is queued.
void wait_message(std::uint32_t timeout_ms);

// PostMessage: queues the message. False for an unknown window (hwnd 0 is
// allowed: the message is delivered to no procedure).
bool post_message(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// SendMessage: calls the window's procedure now and returns its result
// (0 for an unknown window).
LRESULT send_message(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// DispatchMessage: calls the procedure of the message's window.
LRESULT dispatch_message(const Message& message);

// TranslateMessage: characters come from the backend already (WM_CHAR), so
// this only reports whether message is a key message.
bool translate_message(const Message& message);

// PostQuitMessage: WM_QUIT with wParam code comes out once the queue is empty.
void post_quit_message(std::int32_t code);

// DefWindowProc: SC_MINIMIZE minimises, SC_RESTORE restores, SC_CLOSE sends
// WM_CLOSE, WM_CLOSE destroys the window; everything else gives 0.
LRESULT def_window_proc(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// The window key messages go to (SetFocus); defaults to the main window.
HWND set_focus(HWND window);
[[nodiscard]] HWND focus_window();

// ---- keyboard and pointer -------------------------------------------------------------

// GetAsyncKeyState / GetKeyState: bit 0x8000 set while the key (or mouse
// button VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) is held, as the translated
// messages so far left it.
[[nodiscard]] std::int16_t async_key_state(std::uint16_t virtual_key);

// The pointer in window's client coordinates (unclamped: outside the window
// gives values outside its client area).
[[nodiscard]] Point cursor_position(HWND window);

// Warps the pointer to (x, y) in window's client coordinates.
void set_cursor_position(HWND window, std::int32_t x, std::int32_t y);

// ShowCursor: counter up (true) or down; the system cursor is visible while
// the counter is >= 0. Returns the new counter (starts at 0).
std::int32_t show_cursor(bool show);

// ---- the picture --------------------------------------------------------------------

using Palette = std::array<std::uint8_t, 256 * 3>;  // r, g, b per entry, 0..255

// Shows an 8-bit picture: pixels (rows of stride bytes) cover rect of the
// main window's client area (clipped to it); the rest of the client area
// keeps what was there. The palette applies to the whole picture. Does not
// move the clock (call clock_frame_hook once per frame). False without a
// main window.
//
// The picture is kept at once (presented_frame); the window is brought up to
// date once a pump turn, with the union of the rectangles presented since:
// when the program next looks at its queue (peek_message) or waits
// (wait_message, sleep_ms, wait_until_counter, a message box), when the
// window is read back or closed, and at exit. A palette other than the one
// last shown updates the whole client area.
bool present(const std::uint8_t* pixels, std::int32_t stride, const Palette& palette,
             WindowRect rect);

// Brings the window up to date with what was presented since the last
// upload; does nothing when nothing was. A program that presents and then
// works long without pumping or waiting (a loading picture) calls it itself.
void show_presented();

// The last presented client area (640x480 indices) and palette, kept in
// both backends; presents counts calls of present, uploads the times the
// window was brought up to date (headless: counted only), uploaded the area
// the last upload covered.
struct PresentedFrame {
  std::vector<std::uint8_t> pixels;
  Palette palette{};
  std::uint64_t presents = 0;
  std::uint64_t uploads = 0;
  WindowRect uploaded{};
};
[[nodiscard]] const PresentedFrame& presented_frame();

// ---- other instances (the single-instance test) -----------------------------------------

struct ForeignWindow {
  std::int32_t pid = 0;
  HWND hwnd = 0;
  std::string class_name;
  std::string title;
};

// FindWindow: a top-level window of that class (and, when given, exactly that
// title) in any running program of the system, this one included. The
// programs publish their windows in $IRONVALE_INSTANCE_DIR, else
// $XDG_RUNTIME_DIR/ironvale, else /tmp/ironvale-<uid>; in the headless
// backend only when $IRONVALE_INSTANCE_DIR is set (parallel test runs must
// not see each other), else only this process's windows are found.
[[nodiscard]] std::optional<ForeignWindow> find_window(std::string_view class_name,
                                                       const std::string* title = nullptr);

// Asks the owner of a found window to restore it and bring it to the front
// (SetForegroundWindow); the owner does so in its next pump.
bool bring_to_front(const ForeignWindow& window);

// ---- headless input script ------------------------------------------------------------

enum class InputKind : std::uint8_t {
  key_down,     // a = virtual key
  key_up,       // a = virtual key
  text,         // a = one CP1252 character
  pointer,      // a, b = position in the main window's client area
  button_down,  // a = 0 left, 1 right, 2 middle; b = clicks (2 = double click)
  button_up,    // a = button
  focus_gained,
  focus_lost,
  minimised,
  restored,
  close,  // the window's close button
  paint,  // exposed
  quit,   // a quit message, as when the session ends the program
};

struct InputEvent {
  std::uint64_t frame = 0;  // delivered once clock_frame_number() >= frame
  InputKind kind = InputKind::paint;
  std::int32_t a = 0;
  std::int32_t b = 0;
};

// Queues scripted input for the headless backend; events stay in order of
// arrival. At start the file named by $IRONVALE_INPUT_SCRIPT is read
// (parse_input_script).
void script_input(const InputEvent& event);
void script_input(const std::vector<InputEvent>& events);
void clear_input_script();

// Parses a script text, one event per line ('#' starts a comment):
//   <frame> key <name> down|up      names: F1..F12, ESC, ENTER, SPACE, TAB,
//                                   BACKSPACE, SHIFT, CTRL, ALT, UP, DOWN, LEFT,
//                                   RIGHT, a letter or digit, or a decimal code
//   <frame> char <c>                one character
//   <frame> move <x> <y>
//   <frame> button left|right|middle down|up [double]
//   <frame> focus on|off
//   <frame> minimise | restore | close | paint | quit
// Bad lines are skipped; *bad_lines (may be null) counts them.
[[nodiscard]] std::vector<InputEvent> parse_input_script(std::string_view text,
                                                         std::int32_t* bad_lines = nullptr);

// Headless: the desktop size system_metric reports (default 1024x768).
void headless_set_screen_size(std::int32_t width, std::int32_t height);

// Tests: destroys every window without sending messages, empties the queue,
// the quit flag, key state, the cursor counter and the picture; forgets the
// classes.
void reset_windows_for_tests();

}  // namespace platform
