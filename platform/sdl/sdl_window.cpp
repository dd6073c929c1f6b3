#include "sdl_window.h"

#include "platform/strings.h"

namespace platform::sdl {
namespace {

struct Display {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool video_started = false;
};

Display& display() {
  static Display instance;
  return instance;
}

[[nodiscard]] bool start_video() {
  Display& d = display();
  if (d.video_started) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  d.video_started = true;
  return true;
}

[[nodiscard]] bool held(SDL_Keymod mods, SDL_Keymod which) { return (mods & which) != 0; }

void append_key(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out) {
  const std::uint16_t vk = virtual_key_of(key.keysym.sym);
  if (vk == 0) return;
  InputEvent event;
  event.kind = key.type == SDL_KEYDOWN ? InputKind::key_down : InputKind::key_up;
  event.a = vk;
  event.b = static_cast<std::int32_t>(key.keysym.scancode & 0xFF);
  out.push_back(event);
}

void append_text(const char* utf8, std::vector<InputEvent>& out) {
  for (const char c : utf8_to_cp1252(utf8)) {
    out.push_back({0, InputKind::text, static_cast<unsigned char>(c), 0});
  }
}

// The window position of a pointer in logical (640x480) coordinates.
[[nodiscard]] Point logical_from_window(std::int32_t x, std::int32_t y) {
  Display& d = display();
  if (d.renderer == nullptr) return {x, y};
  float lx = 0, ly = 0;
  SDL_RenderWindowToLogical(d.renderer, x, y, &lx, &ly);
  return {static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly)};
}

void append_window_event(const SDL_WindowEvent& window, std::vector<InputEvent>& out) {
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({0, InputKind::focus_gained, 0, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({0, InputKind::focus_lost, 0, 0}); break;
    case SDL_WINDOWEVENT_MINIMIZED: out.push_back({0, InputKind::minimised, 0, 0}); break;
    case SDL_WINDOWEVENT_RESTORED: out.push_back({0, InputKind::restored, 0, 0}); break;
    case SDL_WINDOWEVENT_EXPOSED: out.push_back({0, InputKind::paint, 0, 0}); break;
    case SDL_WINDOWEVENT_CLOSE: out.push_back({0, InputKind::close, 0, 0}); break;
    default: break;
  }
}

[[nodiscard]] std::int32_t button_index(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

SDL_Window* main_sdl_window() { return display().window; }

bool open_window(const std::string& title_utf8, std::int32_t x, std::int32_t y, bool visible) {
  Display& d = display();
  if (d.window != nullptr || !start_video()) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  d.window = SDL_CreateWindow(title_utf8.c_str(), x, y, CLIENT_WIDTH, CLIENT_HEIGHT, flags);
  if (d.window == nullptr) return false;
  d.renderer = SDL_CreateRenderer(d.window, -1, 0);
  if (d.renderer == nullptr) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  if (d.renderer != nullptr) {
    SDL_RenderSetLogicalSize(d.renderer, CLIENT_WIDTH, CLIENT_HEIGHT);
    d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  CLIENT_WIDTH, CLIENT_HEIGHT);
  }
  if (d.renderer == nullptr || d.texture == nullptr) {
    close_window();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

void close_window() {
  Display& d = display();
  if (d.texture != nullptr) SDL_DestroyTexture(d.texture);
  if (d.renderer != nullptr) SDL_DestroyRenderer(d.renderer);
  if (d.window != nullptr) SDL_DestroyWindow(d.window);
  d.texture = nullptr;
  d.renderer = nullptr;
  d.window = nullptr;
}

void set_title(const std::string& title_utf8) {
  if (SDL_Window* window = main_sdl_window()) SDL_SetWindowTitle(window, title_utf8.c_str());
}

void move_window(std::int32_t x, std::int32_t y) {
  if (SDL_Window* window = main_sdl_window()) SDL_SetWindowPosition(window, x, y);
}

void minimise_window() {
  if (SDL_Window* window = main_sdl_window()) SDL_MinimizeWindow(window);
}

void restore_window() {
  if (SDL_Window* window = main_sdl_window()) SDL_RestoreWindow(window);
}

void set_visible(bool visible) {
  SDL_Window* window = main_sdl_window();
  if (window == nullptr) return;
  if (visible) {
    SDL_ShowWindow(window);
  } else {
    SDL_HideWindow(window);
  }
}

void raise_window() {
  if (SDL_Window* window = main_sdl_window()) SDL_RaiseWindow(window);
}

bool set_fullscreen(bool on) {
  SDL_Window* window = main_sdl_window();
  if (window == nullptr) return false;
  return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void poll_events(std::vector<InputEvent>& out) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: append_key(event.key, out); break;
      case SDL_TEXTINPUT:
        // Alt combinations are keys, not text.
        if (!held(SDL_GetModState(), KMOD_ALT)) append_text(event.text.text, out);
        break;
      case SDL_MOUSEMOTION: {
        const Point p = logical_from_window(event.motion.x, event.motion.y);
        out.push_back({0, InputKind::pointer, p.x, p.y});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::int32_t button = button_index(event.button.button);
        if (button < 0) break;
        const Point p = logical_from_window(event.button.x, event.button.y);
        out.push_back({0, InputKind::pointer, p.x, p.y});
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        out.push_back({0, down ? InputKind::button_down : InputKind::button_up, button, event.button.clicks});
        break;
      }
      case SDL_WINDOWEVENT: append_window_event(event.window, out); break;
      case SDL_QUIT: out.push_back({0, InputKind::close, 0, 0}); break;
      default: break;
    }
  }
}

bool wait_event(std::uint32_t ms) {
  if (SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 0) return false;
  return true;
}

Point pointer_in_client() {
  SDL_Window* window = main_sdl_window();
  if (window == nullptr) return {};
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  return logical_from_window(gx - wx, gy - wy);
}

void warp_pointer(std::int32_t x, std::int32_t y) {
  Display& d = display();
  if (d.window == nullptr) return;
  int wx = x, wy = y;
  if (d.renderer != nullptr) SDL_RenderLogicalToWindow(d.renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
  SDL_WarpMouseInWindow(d.window, wx, wy);
}

void set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void present_frame(const std::uint8_t* pixels, const Palette& palette) {
  Display& d = display();
  if (d.texture == nullptr) return;
  Uint32 colours[256];
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i] = 0xFF000000u | (Uint32{palette[i * 3]} << 16) | (Uint32{palette[i * 3 + 1]} << 8) |
                 Uint32{palette[i * 3 + 2]};
  }
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(d.texture, nullptr, &target, &pitch) != 0) return;
  for (std::int32_t y = 0; y < CLIENT_HEIGHT; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(target) + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * CLIENT_WIDTH;
    for (std::int32_t x = 0; x < CLIENT_WIDTH; ++x) row[x] = colours[source[x]];
  }
  SDL_UnlockTexture(d.texture);
  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  SDL_RenderClear(d.renderer);
  SDL_RenderCopy(d.renderer, d.texture, nullptr, nullptr);
  SDL_RenderPresent(d.renderer);
}

Point desktop_size() {
  SDL_DisplayMode mode{};
  if (!start_video() || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
    return {1024, 768};
  }
  return {mode.w, mode.h};
}

std::uint16_t virtual_key_of(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint16_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint16_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (key - SDLK_F1));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<std::uint16_t>(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

}  // namespace platform::sdl
