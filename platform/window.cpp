/*
 * Keeps a Win32-style window system with classes, handles, a message queue, focus and key state on
 * top of one SDL window, or of scripted input when headless. Backend events pass through
 * pump_backend and translate into the queue, and peek_message hands them out for dispatch_message
 * to give to the window's procedure. Pictures take a second path: present copies pixels into a
 * stored frame, and show_presented uploads what changed later, before a pump, a wait, a message
 * box, the main window's end or program exit. All state sits in the one WindowSystem behind sys(),
 * which has no lock, so calls belong on one thread.
 */
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "headless/headless_input.h"
#include "instances.h"
#include "platform/backend.h"
#include "platform/cdaudio.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "sdl/sdl_backend.h"
#include "sdl/sdl_window.h"
#include "wait_hook.h"

namespace platform {
namespace {

// A box blocks the program: the frame it presented before must show.
bool show_box_over_frame(const std::string& caption_utf8, const std::string& text_utf8, std::uint32_t flags,
                         std::int32_t& answer) {
  // The box runs its own loop and does not return to pump_backend, so a pending frame would stay
  // unseen until the box is answered.
  show_presented();
  return sdl::show_message_box(caption_utf8, text_utf8, flags, answer);
}

// Linked with the window code, so every program with an SDL window shows
// SDL message boxes, even before its first window opens, and every wait
// shows the frame presented before it.
const bool sdl_boxes_installed = (sdl::set_box_shower(&show_box_over_frame), true);
// The comma expression installs the hook during static initialisation; the constant exists only to
// make that happen.
const bool wait_hook_installed = (wait_hook::install(&show_presented), true);

// Fixed frame sizes shared by system_metric and outer_rect_for_client, so a program that computes
// its outer size from the metrics gets the same result.
constexpr std::int32_t kFrameWidth = 4;
constexpr std::int32_t kCaptionHeight = 19;

struct WindowClass {
  WindowProc procedure = nullptr;
  std::uint32_t style = 0;
};

struct Window {
  std::string class_name;
  std::string title;
  std::uint32_t style = 0;
  HWND parent = 0;
  WindowRect rect;  // child: in the parent's client area; top-level: outer, screen
  bool visible = false;
  bool minimised = false;
};

// Rectangles spread over the screen are converted one by one (in one update
// of the window) while they are few and cover less than half their union.
constexpr std::size_t kMaxUploadParts = 64;

// What the window showed last and what was presented since.
struct UploadState {
  bool pending = false;            // presented since the last upload
  WindowRect dirty{};              // the union of the rectangles presented since
  std::vector<WindowRect> parts;   // those rectangles, while there are few
  bool shown_once = false;         // the window has had a whole picture
  // A frame palette that differs from this one forces a whole upload, since the unchanged pixels
  // change colour too.
  Palette shown_palette{};
};

struct WindowSystem {
  std::map<std::string, WindowClass> classes;
  std::map<HWND, Window> windows;
  // Counts up and is never reused, so 0 can mean no window, and the map's key order is also the
  // order of creation.
  HWND next_handle = 1;
  HWND focus = 0;
  std::deque<Message> queue;
  // Kept apart from the queue so that WM_QUIT comes out only after the queued messages are gone.
  bool quit_posted = false;
  std::int32_t quit_code = 0;
  // Follows translated events, so it is only as fresh as the last pump; mouse buttons are held
  // here as well, under their virtual keys.
  std::array<bool, 256> keys_down{};
  Point pointer{};  // main client coordinates, headless
  // The pointer shows while this is 0 or more.
  std::int32_t cursor_counter = 0;
  bool fullscreen = false;
  PresentedFrame frame;
  UploadState upload;
  std::chrono::steady_clock::time_point next_raise_check{};
  std::uint64_t idle_frame = 0;
  std::uint32_t idle_polls = 0;
};

WindowSystem& sys() {
  static WindowSystem instance;
  return instance;
}

// The pointer stays valid while other windows come and go, but not once its own window is erased.
// A procedure may destroy its window, so do not use the pointer after send_message.
[[nodiscard]] Window* find(HWND hwnd) {
  auto& windows = sys().windows;
  const auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : &it->second;
}

[[nodiscard]] WindowProc procedure_of(HWND hwnd) {
  const Window* window = find(hwnd);
  if (window == nullptr) return nullptr;
  const auto it = sys().classes.find(window->class_name);
  return it == sys().classes.end() ? nullptr : it->second.procedure;
}

[[nodiscard]] bool class_has_double_clicks(HWND hwnd) {
  const Window* window = find(hwnd);
  if (window == nullptr) return false;
  const auto it = sys().classes.find(window->class_name);
  return it != sys().classes.end() && (it->second.style & CS_DBLCLKS) != 0;
}

// The client origin of a window in the main window's client coordinates.
[[nodiscard]] Point client_origin(HWND hwnd) {
  // Adds up the offsets of the child windows on the way to the main window, whose own screen
  // position does not count. A child at (10, 20) inside a child at (100, 50) gives (110, 70);
  // handle 0 gives (0, 0).
  Point origin{};
  for (const Window* window = find(hwnd); window != nullptr && window->parent != 0;
       window = find(window->parent)) {
    origin.x += window->rect.x;
    origin.y += window->rect.y;
  }
  return origin;
}

[[nodiscard]] bool key_held(std::uint16_t key) { return key < 256 && sys().keys_down[key]; }

void post(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  sys().queue.push_back({hwnd, message, wparam, lparam});
}

// A window that already has a WM_PAINT queued gets no second one, so repeated exposures do not
// pile up.
void post_paint(HWND hwnd) {
  for (const Message& queued : sys().queue) {
    if (queued.hwnd == hwnd && queued.message == WM_PAINT) return;
  }
  post(hwnd, WM_PAINT, 0, 0);
}

// Falls back to the main window when the focus is 0 or stale; the result is 0 when no window
// exists.
[[nodiscard]] HWND key_target() {
  const HWND focus = sys().focus;
  return is_window(focus) ? focus : main_window();
}

// Reads the current key state, so keys_down must be updated before the mouse message is built.
[[nodiscard]] WPARAM mouse_flags() {
  WPARAM flags = 0;
  if (key_held(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (key_held(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (key_held(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (key_held(VK_SHIFT)) flags |= MK_SHIFT;
  if (key_held(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// The deepest visible window under a point of the main client area.
[[nodiscard]] HWND window_at(Point p) {
  // The search starts at the main window without testing its bounds or visibility, so a point
  // outside its children, even outside the client area, goes to it.
  HWND hit = main_window();
  // Each round goes one level down; the break leaves before the loop's own step could set hit to
  // 0.
  for (HWND below = hit; below != 0; hit = below) {
    below = 0;
    const Point origin = client_origin(hit);
    for (const auto& [hwnd, window] : sys().windows) {
      if (window.parent != hit || !window.visible) continue;
      const std::int32_t x = p.x - origin.x - window.rect.x;
      const std::int32_t y = p.y - origin.y - window.rect.y;
      if (x >= 0 && y >= 0 && x < window.rect.width && y < window.rect.height) below = hwnd;  // later on top
    }
    if (below == 0) break;
  }
  return hit;
}

// The target is looked up for each message and there is no capture: a button pressed on one child
// and released over another sends the release to the second. Coordinates are relative to the
// target.
void post_mouse(std::uint32_t message) {
  const Point p = sys().pointer;
  const HWND target = window_at(p);
  if (target == 0) return;
  const Point origin = client_origin(target);
  post(target, message, mouse_flags(), make_lparam(p.x - origin.x, p.y - origin.y));
}

void translate_key(const InputEvent& event, bool down) {
  const auto key = static_cast<std::uint16_t>(event.a & 0xFF);
  if (key == 0) return;
  WindowSystem& s = sys();
  // Must be read before the update below; a key already down marks this message as a repeat.
  const bool was_down = s.keys_down[key];
  // Alt does not count as held for its own messages; they become system keys through the test
  // below.
  const bool alt = key_held(VK_MENU) && key != VK_MENU;
  s.keys_down[key] = down;
  const bool system_key = key == VK_MENU || alt || key == VK_F10;
  const std::uint32_t message =
      down ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system_key ? WM_SYSKEYUP : WM_KEYUP);
  // The low word is a repeat count of 1 and bits 16 to 23 take the low byte of event.b: 0x1C gives
  // 0x001C0001.
  LPARAM lparam = 1 | (static_cast<LPARAM>(event.b & 0xFF) << 16);
  if (alt || (down && key == VK_MENU)) lparam |= KEY_ALT_CONTEXT;
  if (was_down) lparam |= KEY_PREVIOUS_DOWN;
  if (!down) lparam |= KEY_PREVIOUS_DOWN | KEY_TRANSITION_UP;
  // The key state has been recorded by now, so it stays right even when there is no window to
  // receive the message.
  const HWND target = key_target();
  if (target == 0) return;
  post(target, message, key, lparam);
  // Keys whose characters the text source does not report.
  const bool control_character = key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE;
  if (down && control_character && !alt && !key_held(VK_CONTROL)) {
    // These four virtual keys have the same value as their characters (Return is 13), so the key
    // itself is sent.
    post(target, WM_CHAR, key, 1);
  }
}

void mark_minimised(HWND hwnd, bool minimised) {
  if (Window* window = find(hwnd)) window->minimised = minimised;
}

// Turns one backend event into queued messages and updates the key, pointer and minimised state at
// once. No procedure runs here, so a program may see state newer than the message it is handling.
void translate(const InputEvent& event) {
  WindowSystem& s = sys();
  const HWND main = main_window();
  switch (event.kind) {
    case InputKind::key_down: translate_key(event, true); break;
    case InputKind::key_up: translate_key(event, false); break;
    case InputKind::text:
      if (const HWND target = key_target()) post(target, WM_CHAR, static_cast<WPARAM>(event.a & 0xFF), 1);
      break;
    case InputKind::pointer:
      s.pointer = {event.a, event.b};
      post_mouse(WM_MOUSEMOVE);
      break;
    case InputKind::button_down:
    case InputKind::button_up: {
      static constexpr std::uint16_t kKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
      static constexpr std::uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
      // Button numbers above 2 count as the middle button and negative ones as the left, which
      // keeps the table index in range.
      const std::size_t button = static_cast<std::size_t>(std::clamp(event.a, 0, 2));
      const bool down = event.kind == InputKind::button_down;
      // Set before post_mouse, so the flags of a press include the button and those of a release
      // do not.
      s.keys_down[kKeys[button]] = down;
      // In the Win32 numbering a release is the press plus 1 and a double click the press plus 2:
      // 0x201, 0x202 and 0x203 for the left button. A class without CS_DBLCLKS gets a plain second
      // press.
      std::uint32_t message = down ? kDown[button] : kDown[button] + 1;
      if (down && event.b >= 2 && class_has_double_clicks(window_at(s.pointer))) message += 2;
      post_mouse(message);
      break;
    }
    case InputKind::focus_gained:
      if (main == 0) break;
      // Activation is queued before the focus message, so procedures see the two in that order.
      post(main, WM_ACTIVATE, WA_ACTIVE, 0);
      post(key_target(), WM_SETFOCUS, 0, 0);
      break;
    case InputKind::focus_lost:
      if (main == 0) break;
      post(main, WM_ACTIVATE, WA_INACTIVE, 0);
      post(key_target(), WM_KILLFOCUS, 0, 0);
      break;
    case InputKind::minimised:
      // Ignores the report of a minimise that def_window_proc carried out itself, as it sets the
      // mark before calling SDL. Without this the messages would come twice.
      if (main == 0 || is_minimised(main)) break;
      // The backend reports the fact afterwards; the procedures expect the
      // command first. DefWindowProc then finds the window minimised already.
      mark_minimised(main, true);
      post(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      // def_window_proc skips its own WM_SIZE for a window already marked, so it is posted here.
      post(main, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case InputKind::restored:
      // Only a window marked as minimised can be restored, which drops the echo of a restore
      // started by the program.
      if (main == 0 || !is_minimised(main)) break;
      mark_minimised(main, false);
      post(main, WM_SYSCOMMAND, SC_RESTORE, 0);
      post(main, WM_SIZE, SIZE_RESTORED, make_lparam(CLIENT_WIDTH, CLIENT_HEIGHT));
      post_paint(main);
      break;
    case InputKind::close:
      if (main != 0) post(main, WM_CLOSE, 0, 0);
      break;
    case InputKind::quit:
      post_quit_message(0);
      break;
    case InputKind::paint:
      if (main != 0) post_paint(main);
      break;
  }
}

// A minimise reported in the same batch as the focus loss it caused goes first.
void order_minimise_first(std::vector<InputEvent>& events) {
  // Moves the first minimise in front of the earliest focus loss before it and keeps the rest in
  // order: lost, pointer, minimised becomes minimised, lost, pointer.
  const auto minimise = std::find_if(events.begin(), events.end(),
                                     [](const InputEvent& e) { return e.kind == InputKind::minimised; });
  if (minimise == events.end()) return;
  const auto focus = std::find_if(events.begin(), minimise,
                                  [](const InputEvent& e) { return e.kind == InputKind::focus_lost; });
  if (focus != minimise) std::rotate(focus, minimise, minimise + 1);
}

void handle_raise_request() {
  const HWND main = main_window();
  if (main == 0) return;
  // Going through translate posts the same messages as a restore by the user and clears the mark,
  // so a later report from the backend is ignored.
  if (is_minimised(main)) translate({0, InputKind::restored, 0, 0});
  if (!is_headless()) {
    sdl::restore_window();
    sdl::raise_window();
  }
}

// Looks for a request at most once in 200 ms, however tightly the program polls peek_message.
void check_raise_requests() {
  WindowSystem& s = sys();
  const auto now = std::chrono::steady_clock::now();
  if (now < s.next_raise_check) return;
  s.next_raise_check = now + std::chrono::milliseconds(200);
  if (instances::take_raise_request()) handle_raise_request();
}

// Runs at every peek_message. The frame goes out first, and the whole batch of events is collected
// before any is translated, so that order_minimise_first can reorder it.
void pump_backend() {
  show_presented();
  std::vector<InputEvent> events;
  if (is_headless()) {
    headless::take_due_events(events);
  } else if (sdl::main_sdl_window() != nullptr) {
    sdl::poll_events(events);
  }
  order_minimise_first(events);
  for (const InputEvent& event : events) translate(event);
  // A finished CD play is announced like the system's own notification: with
  // the next look at the queue.
  cd_service();
  check_raise_requests();
}

// Only top-level windows are announced to other instances; children and unknown handles are
// ignored.
void publish(HWND hwnd) {
  const Window* window = find(hwnd);
  if (window != nullptr && window->parent == 0) instances::publish(hwnd, window->class_name, window->title);
}

// Removes a window without telling its procedure; destroy_window sends WM_DESTROY beforehand. Its
// queued messages go too, so none is handed out for a dead handle.
void forget_window(HWND hwnd) {
  WindowSystem& s = sys();
  auto& queue = s.queue;
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const Message& m) { return m.hwnd == hwnd; }),
              queue.end());
  const Window* window = find(hwnd);
  if (window != nullptr && window->parent == 0) {
    // Must come before the SDL window closes and before the erase below, because show_presented
    // does nothing once there is no main window.
    show_presented();
    instances::withdraw(hwnd);
    if (!is_headless()) sdl::close_window();
    s.fullscreen = false;
  }
  if (s.focus == hwnd) s.focus = 0;
  s.windows.erase(hwnd);
}

// Calls SDL only when the counter crosses between -1 and 0: 0 to -1 hides the pointer, -1 to -2
// changes nothing.
void apply_cursor_visibility(std::int32_t before, std::int32_t after) {
  if ((before >= 0) != (after >= 0) && !is_headless() && sdl::main_sdl_window() != nullptr) {
    sdl::set_cursor_visible(after >= 0);
  }
}

[[nodiscard]] WindowRect united(WindowRect a, WindowRect b) {
  // An empty first rectangle means nothing is collected yet; joining it would stretch the union to
  // the origin. Otherwise {10, 10, 20, 20} and {50, 0, 10, 10} give {10, 0, 50, 30}.
  if (a.width <= 0 || a.height <= 0) return b;
  const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const std::int32_t x1 = std::max(a.x + a.width, b.x + b.width);
  const std::int32_t y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Overlapping parts are counted more than once, as they would also be converted more than once.
[[nodiscard]] std::int64_t area_of(const std::vector<WindowRect>& rects) {
  std::int64_t sum = 0;
  for (const WindowRect& r : rects) sum += std::int64_t{r.width} * r.height;
  return sum;
}

// Registers the last upload once. The call comes from present, after sys() has built its state, so
// the exit handler runs before that state is destroyed.
void show_presented_at_exit() {
  static const bool registered = (std::atexit(&show_presented), true);
  (void)registered;
}

}  // namespace

// ---- classes and windows ------------------------------------------------------

bool register_window_class(std::string_view class_name, WindowProc procedure, std::uint32_t class_style) {
  if (class_name.empty() || procedure == nullptr) return false;
  // A name already registered keeps its first procedure and style, and the call returns false.
  return sys().classes.emplace(std::string(class_name), WindowClass{procedure, class_style}).second;
}

// Needs a registered class and, for a child, an existing parent; a second top-level window is
// refused. Returns 0 on failure and sends the procedure no creation message.
HWND create_window(std::string_view class_name, std::string_view title, std::uint32_t style,
                   WindowRect outer, HWND parent) {
  WindowSystem& s = sys();
  if (s.classes.find(std::string(class_name)) == s.classes.end()) return 0;
  if (parent != 0 && find(parent) == nullptr) return 0;
  if (parent == 0 && main_window() != 0) return 0;
  Window window;
  window.class_name = std::string(class_name);
  window.title = std::string(title);
  window.style = style;
  window.parent = parent;
  window.rect = outer;
  // A top-level window starts hidden whatever its style says; show_window reveals it.
  window.visible = parent != 0 ? (style & WS_VISIBLE) != 0 : false;
  if (parent == 0 && !is_headless()) {
    // Opened before a handle is given out, so a failure leaves no record behind.
    if (!sdl::open_window(cp1252_to_utf8(title), outer.x, outer.y, false)) return 0;
    // The counter may have changed while no SDL window existed, so its effect is applied now.
    sdl::set_cursor_visible(s.cursor_counter >= 0);
  }
  const HWND hwnd = s.next_handle++;
  s.windows.emplace(hwnd, std::move(window));
  if (parent == 0) {
    s.focus = hwnd;
    s.frame.pixels.assign(static_cast<std::size_t>(CLIENT_WIDTH * CLIENT_HEIGHT), 0);
    // Clears shown_once, so the first picture of the new window is uploaded whole.
    s.upload = {};
    publish(hwnd);
  }
  return hwnd;
}

bool destroy_window(HWND hwnd) {
  if (find(hwnd) == nullptr) return false;
  // The window still exists while its procedure handles this. Parents hear of the end before their
  // children do.
  send_message(hwnd, WM_DESTROY, 0, 0);
  // The handles are copied first because destroying a child erases it from the map being walked.
  std::vector<HWND> children;
  for (const auto& [child, window] : sys().windows) {
    if (window.parent == hwnd) children.push_back(child);
  }
  for (const HWND child : children) destroy_window(child);
  forget_window(hwnd);
  return true;
}

bool is_window(HWND hwnd) { return hwnd != 0 && find(hwnd) != nullptr; }

// create_window allows one window without a parent, so the first one found is the only one.
HWND main_window() {
  for (const auto& [hwnd, window] : sys().windows) {
    if (window.parent == 0) return hwnd;
  }
  return 0;
}

// Returns whether the window was visible before, not whether the command worked.
bool show_window(HWND hwnd, std::int32_t command) {
  Window* window = find(hwnd);
  if (window == nullptr) return false;
  const bool was_visible = window->visible;
  // Read up front, because the procedure called below may destroy the window and leave the pointer
  // dangling.
  const bool top = window->parent == 0;
  switch (command) {
    case SW_HIDE:
      window->visible = false;
      if (top && !is_headless()) sdl::set_visible(false);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      window->visible = true;
      if (top && !is_headless()) sdl::set_visible(true);
      // The minimising itself happens in def_window_proc, so a procedure that keeps this message
      // to itself prevents it.
      send_message(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case SW_RESTORE:
      window->visible = true;
      if (top && !is_headless()) sdl::set_visible(true);
      if (window->minimised) send_message(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      if (top && !is_headless()) sdl::raise_window();
      break;
    default:
      window->visible = true;
      if (top && !is_headless()) sdl::set_visible(true);
      // Only the change from hidden to shown asks for a paint.
      if (top && !was_visible) post_paint(hwnd);
      break;
  }
  return was_visible;
}

bool is_minimised(HWND hwnd) {
  const Window* window = find(hwnd);
  return window != nullptr && window->minimised;
}

bool set_window_text(HWND hwnd, std::string_view title) {
  Window* window = find(hwnd);
  if (window == nullptr) return false;
  window->title = std::string(title);
  if (window->parent == 0) {
    if (!is_headless()) sdl::set_title(cp1252_to_utf8(title));
    // Published again so that other instances can find the window by its new title.
    publish(hwnd);
  }
  return true;
}

std::string window_text(HWND hwnd) {
  const Window* window = find(hwnd);
  return window == nullptr ? std::string() : window->title;
}

std::string window_class(HWND hwnd) {
  const Window* window = find(hwnd);
  return window == nullptr ? std::string() : window->class_name;
}

HWND window_parent(HWND hwnd) {
  const Window* window = find(hwnd);
  return window == nullptr ? 0 : window->parent;
}

WindowRect window_rect(HWND hwnd) {
  const Window* window = find(hwnd);
  return window == nullptr ? WindowRect{} : window->rect;
}

bool set_window_rect(HWND hwnd, WindowRect rect, std::uint32_t swp_flags) {
  Window* window = find(hwnd);
  if (window == nullptr) return false;
  if ((swp_flags & SWP_NOMOVE) == 0) {
    window->rect.x = rect.x;
    window->rect.y = rect.y;
  }
  if ((swp_flags & SWP_NOSIZE) == 0) {
    window->rect.width = rect.width;
    window->rect.height = rect.height;
  }
  // A size is only recorded, since the SDL client area stays 640x480. In fullscreen a move is
  // recorded too, without moving the SDL window.
  if (window->parent == 0 && (swp_flags & SWP_NOMOVE) == 0 && !is_headless() && !sys().fullscreen) {
    sdl::move_window(rect.x, rect.y);
  }
  return true;
}

std::int32_t system_metric(std::int32_t index) {
  const Point screen = is_headless() ? headless::screen_size() : sdl::desktop_size();
  switch (index) {
    case SM_CXSCREEN: return screen.x;
    case SM_CYSCREEN: return screen.y;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrameWidth;
    default: return 0;
  }
}

WindowRect outer_rect_for_client(WindowRect client, std::uint32_t style) {
  WindowRect outer = client;
  // WS_CAPTION consists of two bits, so both must be set. With caption and thick frame, a client
  // of {100, 100, 640, 480} becomes {96, 77, 648, 507}.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    outer.y -= kCaptionHeight;
    outer.height += kCaptionHeight;
  }
  if ((style & WS_THICKFRAME) != 0) {
    outer.x -= kFrameWidth;
    outer.y -= kFrameWidth;
    outer.width += 2 * kFrameWidth;
    outer.height += 2 * kFrameWidth;
  }
  return outer;
}

bool set_fullscreen(bool on) {
  WindowSystem& s = sys();
  if (main_window() == 0) return false;
  // The flag changes only after SDL has agreed, so is_fullscreen keeps telling the real mode after
  // a failure.
  if (!is_headless() && !sdl::set_fullscreen(on)) return false;
  s.fullscreen = on;
  return true;
}

bool is_fullscreen() { return sys().fullscreen; }

// ---- the queue ----------------------------------------------------------------

// A headless program that waits for input without drawing would never reach
// the frame of its next scripted event: after this many empty polls in a row
// with no frame in between, the pump counts a frame itself.
constexpr std::uint32_t kIdlePollsPerFrame = 10000;

void count_idle_poll() {
  WindowSystem& s = sys();
  const std::uint64_t frame = clock_frame_number();
  // A frame counted since the last empty poll starts the count again, so a program that draws
  // regularly is left alone.
  if (frame != s.idle_frame) {
    s.idle_frame = frame;
    s.idle_polls = 0;
  }
  if (++s.idle_polls >= kIdlePollsPerFrame && headless::has_pending_events()) {
    s.idle_polls = 0;
    clock_frame_hook();
    s.idle_frame = clock_frame_number();
  }
}

// Queued messages come first, then the quit flag. With remove false the same message, or WM_QUIT,
// is returned again next time.
bool peek_message(Message& out, bool remove) {
  pump_backend();
  WindowSystem& s = sys();
  if (s.queue.empty() && !s.quit_posted && is_headless()) count_idle_poll();
  if (!s.queue.empty()) {
    out = s.queue.front();
    if (remove) s.queue.pop_front();
    return true;
  }
  if (s.quit_posted) {
    // Passing through 32 unsigned bits makes code -1 arrive as 0xFFFFFFFF, without sign extension
    // into a wider WPARAM.
    out = {0, WM_QUIT, static_cast<WPARAM>(static_cast<std::uint32_t>(s.quit_code)), 0};
    if (remove) s.quit_posted = false;
    return true;
  }
  return false;
}

void wait_message(std::uint32_t timeout_ms) {
  show_presented();
  // Does not sleep when peek_message already has something to return.
  if (!sys().queue.empty() || sys().quit_posted) return;
  if (is_headless() || sdl::main_sdl_window() == nullptr) {
    sleep_ms(timeout_ms);
    return;
  }
  // The event stays in SDL's queue; the next pump translates it.
  sdl::wait_event(timeout_ms);
}

bool post_message(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  // Handle 0 is accepted as a message for no window; dispatching it finds no procedure and returns
  // 0.
  if (hwnd != 0 && find(hwnd) == nullptr) return false;
  post(hwnd, message, wparam, lparam);
  return true;
}

// Calls the procedure directly, ahead of anything queued; an unknown window gives 0.
LRESULT send_message(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  const WindowProc procedure = procedure_of(hwnd);
  return procedure == nullptr ? 0 : procedure(hwnd, message, wparam, lparam);
}

LRESULT dispatch_message(const Message& message) {
  return send_message(message.hwnd, message.message, message.wparam, message.lparam);
}

// Only reports whether this is a keyboard message. The WM_CHAR messages were already queued by
// translate.
bool translate_message(const Message& message) {
  return message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
}

void post_quit_message(std::int32_t code) {
  sys().quit_posted = true;
  sys().quit_code = code;
}

LRESULT def_window_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  Window* window = find(hwnd);
  if (window == nullptr) return 0;
  if (message == WM_CLOSE) {
    // The window is gone after this, so the function must return without touching the pointer
    // again.
    destroy_window(hwnd);
    return 0;
  }
  if (message != WM_SYSCOMMAND) return 0;
  // The low four bits are not part of the command: 0xF023 is still SC_MINIMIZE, 0xF020.
  const WPARAM command = wparam & 0xFFF0;
  if (command == SC_MINIMIZE && !window->minimised) {
    // Marked before SDL is called, so the backend's report of this minimise is dropped in
    // translate.
    window->minimised = true;
    if (window->parent == 0 && !is_headless()) sdl::minimise_window();
    send_message(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  } else if (command == SC_RESTORE && window->minimised) {
    window->minimised = false;
    if (window->parent == 0 && !is_headless()) sdl::restore_window();
    send_message(hwnd, WM_SIZE, SIZE_RESTORED, make_lparam(CLIENT_WIDTH, CLIENT_HEIGHT));
    post_paint(hwnd);
  } else if (command == SC_CLOSE) {
    // Goes through the procedure, which can refuse to close by not passing WM_CLOSE on.
    send_message(hwnd, WM_CLOSE, 0, 0);
  }
  return 0;
}

HWND set_focus(HWND hwnd) {
  WindowSystem& s = sys();
  const HWND previous = s.focus;
  // An unknown handle leaves the focus alone; 0 clears it, and keys then go to the main window. No
  // focus messages are sent.
  if (hwnd == 0 || find(hwnd) != nullptr) s.focus = hwnd;
  return previous;
}

HWND focus_window() { return sys().focus; }

// ---- keyboard and pointer --------------------------------------------------------

std::int16_t async_key_state(std::uint16_t virtual_key) {
  // A held key sets the top bit, so the result is negative; nothing is reported in the low bit.
  return key_held(virtual_key) ? static_cast<std::int16_t>(-0x8000) : std::int16_t{0};
}

Point cursor_position(HWND hwnd) {
  // With an SDL window the position is read live and may be ahead of the last translated pointer
  // event.
  const Point main = is_headless() || sdl::main_sdl_window() == nullptr ? sys().pointer : sdl::pointer_in_client();
  const Point origin = client_origin(hwnd);
  return {main.x - origin.x, main.y - origin.y};
}

void set_cursor_position(HWND hwnd, std::int32_t x, std::int32_t y) {
  const Point origin = client_origin(hwnd);
  const Point main{x + origin.x, y + origin.y};
  // Stored as well, so a button event translated before the next pointer event already uses the
  // new place.
  sys().pointer = main;
  if (!is_headless() && sdl::main_sdl_window() != nullptr) sdl::warp_pointer(main.x, main.y);
}

std::int32_t show_cursor(bool show) {
  WindowSystem& s = sys();
  const std::int32_t before = s.cursor_counter;
  s.cursor_counter += show ? 1 : -1;
  apply_cursor_visibility(before, s.cursor_counter);
  return s.cursor_counter;
}

// ---- the picture ------------------------------------------------------------------

bool present(const std::uint8_t* pixels, std::int32_t stride, const Palette& palette, WindowRect rect) {
  WindowSystem& s = sys();
  if (main_window() == 0 || pixels == nullptr) return false;
  PresentedFrame& frame = s.frame;
  frame.pixels.resize(static_cast<std::size_t>(CLIENT_WIDTH * CLIENT_HEIGHT));
  // Clips to the picture. The pixels start at the corner of the unclipped rect, so the source
  // skips what was cut: with rect.x at -10, x0 is 0 and each row starts 10 bytes in.
  const std::int32_t x0 = std::max(rect.x, 0);
  const std::int32_t y0 = std::max(rect.y, 0);
  const std::int32_t x1 = std::min(rect.x + rect.width, CLIENT_WIDTH);
  const std::int32_t y1 = std::min(rect.y + rect.height, CLIENT_HEIGHT);
  for (std::int32_t y = y0; x1 > x0 && y < y1; ++y) {
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y - rect.y) * stride + (x0 - rect.x);
    std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y * CLIENT_WIDTH + x0), source,
                static_cast<std::size_t>(x1 - x0));
  }
  frame.palette = palette;
  ++frame.presents;
  if (x1 > x0 && y1 > y0) {
    const WindowRect part{x0, y0, x1 - x0, y1 - y0};
    s.upload.dirty = united(s.upload.dirty, part);
    // Lets the list reach 65 entries, one above the limit; that size tells show_presented that
    // parts may be missing and the union must be used.
    if (s.upload.parts.size() <= kMaxUploadParts) s.upload.parts.push_back(part);
  }
  // Set even when the rect lies wholly outside, because the palette alone may have changed.
  s.upload.pending = true;
  show_presented_at_exit();
  return true;
}

void show_presented() {
  WindowSystem& s = sys();
  UploadState& upload = s.upload;
  if (!upload.pending || main_window() == 0) return;
  upload.pending = false;
  // The first picture and a changed palette need every pixel converted again.
  const bool whole = !upload.shown_once || s.frame.palette != upload.shown_palette;
  const WindowRect area = whole ? WindowRect{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT} : upload.dirty;
  std::vector<WindowRect> parts = std::move(upload.parts);
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  upload.parts.clear();
  upload.dirty = {};
  if (area.width <= 0 || area.height <= 0) return;
  upload.shown_once = true;
  upload.shown_palette = s.frame.palette;
  // Counted before the headless return, so the upload figures can be checked without a window.
  ++s.frame.uploads;
  s.frame.uploaded = area;
  if (is_headless()) return;
  // Two 100x100 parts in opposite corners cover 20000 of 307200 pixels and go separately; once the
  // parts reach more than half the union, one rectangle replaces them.
  if (whole || parts.size() > kMaxUploadParts || area_of(parts) * 2 > std::int64_t{area.width} * area.height)
    parts = {area};
  sdl::present_frame(s.frame.pixels.data(), s.frame.palette, parts);
}

const PresentedFrame& presented_frame() { return sys().frame; }

// ---- other instances ---------------------------------------------------------------

std::optional<ForeignWindow> find_window(std::string_view class_name, const std::string* title) {
  // While publishing, the shared list is asked instead of the local windows. In both cases a null
  // title is meant as no condition on the title, as the loop below shows.
  if (instances::publishing()) return instances::find(class_name, title);
  for (const auto& [hwnd, window] : sys().windows) {
    if (window.parent == 0 && window.class_name == class_name && (title == nullptr || window.title == *title)) {
      return ForeignWindow{current_process_id(), hwnd, window.class_name, window.title};
    }
  }
  return std::nullopt;
}

bool bring_to_front(const ForeignWindow& window) {
  // A window of this process needs no request: its main window is restored and raised directly.
  if (window.pid == current_process_id()) {
    handle_raise_request();
    return true;
  }
  return instances::request_raise(window);
}

void reset_windows_for_tests() {
  WindowSystem& s = sys();
  std::vector<HWND> handles;
  for (const auto& [hwnd, window] : s.windows) handles.push_back(hwnd);
  // No WM_DESTROY is sent here. The frame must be cleared after this, since forgetting the main
  // window may still upload it; next_handle keeps counting, so old handles never match new
  // windows.
  for (const HWND hwnd : handles) forget_window(hwnd);
  s.classes.clear();
  s.queue.clear();
  s.quit_posted = false;
  s.quit_code = 0;
  s.keys_down.fill(false);
  s.pointer = {};
  s.cursor_counter = 0;
  s.fullscreen = false;
  s.frame = {};
  s.upload = {};
}

}  // namespace platform
