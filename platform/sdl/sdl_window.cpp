/*
 * Owns the SDL window, draws palette-indexed frames into it and turns SDL events into InputEvents.
 * open_window settles on one of two drawing paths, a renderer with a streaming texture or the
 * plain window surface, and the rest of the code tells them apart by whether the renderer or
 * texture is null. present_frame clips the changed areas and sends them down that path, while
 * poll_events sets whole_next when the window may have lost its contents, so the next frame is
 * drawn in full. The surface path records where the picture landed, and the pointer functions use
 * that to convert between window and picture coordinates. All of this shares one Display object,
 * which close_window returns to its unopened state apart from the started video subsystem.
 */
#include "sdl_window.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/strings.h"

namespace platform::sdl {
namespace {

struct Display {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // null on the window surface path
  // Set together with the renderer on the texture path; present_frame chooses the path by it.
  SDL_Texture* texture = nullptr;
  SDL_Surface* staging = nullptr;    // the picture when the window is not 640x480
  SDL_Rect shown{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};  // where the picture is in the window
  // Belongs to the window, so it is compared and forgotten here but not freed.
  SDL_Surface* surface = nullptr;    // the window surface the last picture went to
  bool whole_next = true;            // the window may have lost its picture
  bool video_started = false;
};

Display& display() {
  static Display instance;
  return instance;
}

// Used by open_window and desktop_size, so the desktop can be measured before a window exists. A
// failed start leaves the flag unset, and the next call tries again.
[[nodiscard]] bool start_video() {
  Display& d = display();
  if (d.video_started) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  d.video_started = true;
  return true;
}

[[nodiscard]] bool held(SDL_Keymod mods, SDL_Keymod which) { return (mods & which) != 0; }

// Keys without a virtual key code are dropped. Held keys repeat as further key_down events, since
// SDL's repeat mark is not looked at. b carries the low eight bits of SDL's scancode, which
// follows SDL's own numbering.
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
  // One event goes out per converted byte. The unsigned cast keeps bytes above 127 positive: 0xE9
  // arrives as 233, not -23.
  for (const char c : utf8_to_cp1252(utf8)) {
    out.push_back({0, InputKind::text, static_cast<unsigned char>(c), 0});
  }
}

// The window position of a pointer in logical (640x480) coordinates.
[[nodiscard]] Point logical_from_window(std::int32_t x, std::int32_t y) {
  // Without a renderer this undoes the letterbox by hand. In a 1280x720 window the picture is at
  // {160, 0, 960, 720}, so x = 640 gives (640 - 160) * 640 / 960 = 320. Points on the black bars
  // fall outside the picture: x = 0 gives -106.
  Display& d = display();
  if (d.renderer == nullptr) {
    // A window one pixel wide letterboxes to height 0, which would divide by zero below.
    if (d.shown.w <= 0 || d.shown.h <= 0) return {x, y};
    return {static_cast<std::int32_t>((x - d.shown.x) * std::int64_t{CLIENT_WIDTH} / d.shown.w),
            static_cast<std::int32_t>((y - d.shown.y) * std::int64_t{CLIENT_HEIGHT} / d.shown.h)};
  }
  float lx = 0, ly = 0;
  SDL_RenderWindowToLogical(d.renderer, x, y, &lx, &ly);
  return {static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly)};
}

// A software OpenGL rasteriser behind the renderer costs milliseconds a
// frame; the window surface (shared memory on X11) costs a copy.
[[nodiscard]] bool software_gl() {
  using GetString = const unsigned char* (*)(unsigned int);
  // glGetString answers for the current context, so an OpenGL renderer must have been created
  // before this is called.
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = get_string != nullptr ? get_string(0x1F01 /* GL_RENDERER */) : nullptr;
  // A driver that cannot be named counts as software, which steers the automatic choice to the
  // window surface.
  if (text == nullptr) return true;
  const std::string_view name(reinterpret_cast<const char*>(text));
  // The search is by substring and case-sensitive, hence both spellings of the last word.
  for (const std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software", "software"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

[[nodiscard]] bool renderer_is_fast(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_ACCELERATED) == 0) return false;
  // The six-letter prefix also matches the OpenGL ES renderers, whose accelerated flag alone does
  // not rule out a software driver.
  if (std::strncmp(info.name, "opengl", 6) == 0) return !software_gl();
  return std::strcmp(info.name, "software") != 0;
}

// IRONVALE_PRESENT=surface or texture forces a path; otherwise the
// renderer is kept only where it is fast.
enum class PresentChoice { automatic, surface, texture };
[[nodiscard]] PresentChoice present_choice() {
  // An unset or unknown value means automatic. The match is exact, so "Surface" is unknown too.
  const char* text = std::getenv("IRONVALE_PRESENT");
  const std::string_view v = text != nullptr ? text : "";
  return v == "surface" ? PresentChoice::surface : v == "texture" ? PresentChoice::texture : PresentChoice::automatic;
}

// Falls back to SDL's software renderer when the default cannot be made. On false a renderer may
// still be left in d, so the caller must run close_texture_path.
[[nodiscard]] bool open_texture_path(Display& d) {
  d.renderer = SDL_CreateRenderer(d.window, -1, 0);
  if (d.renderer == nullptr) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  if (d.renderer == nullptr) return false;
  // From here SDL does the scaling and centring that letterbox does for the surface path.
  SDL_RenderSetLogicalSize(d.renderer, CLIENT_WIDTH, CLIENT_HEIGHT);
  d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, CLIENT_WIDTH,
                                CLIENT_HEIGHT);
  return d.texture != nullptr;
}

// The texture goes first, because destroying the renderer frees its textures and would leave the
// pointer stale. The nulls make a second call harmless and mark the surface path as the one in
// use.
void close_texture_path(Display& d) {
  if (d.texture != nullptr) SDL_DestroyTexture(d.texture);
  if (d.renderer != nullptr) SDL_DestroyRenderer(d.renderer);
  d.texture = nullptr;
  d.renderer = nullptr;
}

// The picture's place in a window of w x h: scaled to fit, centred.
[[nodiscard]] SDL_Rect letterbox(int w, int h) {
  // Compares the aspect ratios by cross-multiplying in 64 bits, which avoids both rounding and
  // overflow. A wide 1280x720 window gives {160, 0, 960, 720}, with bars at the sides; a tall
  // 600x800 one gives {0, 175, 600, 450}, with bars above and below.
  if (std::int64_t{w} * CLIENT_HEIGHT > std::int64_t{h} * CLIENT_WIDTH) {
    const int shown_w = static_cast<int>(std::int64_t{h} * CLIENT_WIDTH / CLIENT_HEIGHT);
    return {(w - shown_w) / 2, 0, shown_w, h};
  }
  const int shown_h = static_cast<int>(std::int64_t{w} * CLIENT_HEIGHT / CLIENT_WIDTH);
  return {0, (h - shown_h) / 2, w, shown_h};
}

constexpr SDL_Rect kWhole{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};

// Index rows of area to 32-bit pixels through the palette in the target's
// format; target is the area's first pixel.
void convert_rows(const std::uint8_t* pixels, const Uint32* colours, const SDL_Rect& area, void* target, int pitch) {
  for (int y = 0; y < area.h; ++y) {
    // The pitch is in bytes and may exceed the row's pixels, so the step is taken before the cast
    // to Uint32.
    auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(target) + static_cast<std::ptrdiff_t>(y) * pitch);
    // The source is the full frame, so the area's offset applies here but not to target. An area
    // at (10, 20) starts at index 20 * 640 + 10 = 12810.
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(area.y + y) * CLIENT_WIDTH + area.x;
    for (int x = 0; x < area.w; ++x) row[x] = colours[source[x]];
  }
}

// Assumes four bytes per pixel, which holds for the staging surface and for a window surface drawn
// to directly. A surface that needs locking must be locked first.
[[nodiscard]] void* pixel_at(SDL_Surface* surface, const SDL_Rect& area) {
  return static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
         static_cast<std::ptrdiff_t>(area.x) * 4;
}

// Draws straight into a window surface of matching size and depth; otherwise it draws into staging
// and scales that up or down. The areas come by value because they may be widened to the whole
// picture.
bool present_to_surface(Display& d, const std::uint8_t* pixels, const Palette& palette, std::vector<SDL_Rect> areas) {
  // Fetched for each frame, since a resize makes SDL replace the surface and the old pointer
  // becomes invalid.
  SDL_Surface* const surface = SDL_GetWindowSurface(d.window);
  if (surface == nullptr) return false;
  const bool direct = surface->w == CLIENT_WIDTH && surface->h == CLIENT_HEIGHT && surface->format->BytesPerPixel == 4;
  if (!direct && d.staging == nullptr) {
    d.staging = SDL_CreateRGBSurfaceWithFormat(0, CLIENT_WIDTH, CLIENT_HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
    if (d.staging == nullptr) return false;
    // A new staging surface holds no earlier picture, so a partial update would leave the rest
    // blank.
    areas = {kWhole};
  }
  // A replaced surface does not hold the last picture either.
  if (surface != d.surface) areas = {kWhole};
  SDL_Surface* const into = direct ? surface : d.staging;
  // Each palette entry is three bytes in red, green, blue order, so index 2 reads bytes 6 to 8.
  // Mapping the 256 entries once spares a format conversion per pixel.
  Uint32 colours[256];
  for (std::size_t i = 0; i < 256; ++i)
    colours[i] = SDL_MapRGB(into->format, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
  if (SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) return false;
  for (const SDL_Rect& area : areas) convert_rows(pixels, colours, area, pixel_at(into, area), into->pitch);
  if (SDL_MUSTLOCK(into)) SDL_UnlockSurface(into);
  d.surface = surface;
  d.shown = direct ? kWhole : letterbox(surface->w, surface->h);
  if (direct) {
    return SDL_UpdateWindowSurfaceRects(d.window, areas.data(), static_cast<int>(areas.size())) == 0;
  }
  // The whole window is rebuilt even for a small change, which also keeps the bars black.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  // SDL_BlitScaled writes the clipped rectangle back, so it gets a copy and d.shown stays intact
  // for pointer conversion.
  SDL_Rect to = d.shown;
  SDL_BlitScaled(d.staging, nullptr, surface, &to);
  return SDL_UpdateWindowSurface(d.window) == 0;
}

bool present_to_texture(Display& d, const std::uint8_t* pixels, const Palette& palette,
                        const std::vector<SDL_Rect>& areas) {
  Uint32 colours[256];
  for (std::size_t i = 0; i < 256; ++i) {
    // Packs opaque ARGB to match the texture's format: 16, 32, 48 becomes 0xFF102030.
    colours[i] = 0xFF000000u | (Uint32{palette[i * 3]} << 16) | (Uint32{palette[i * 3 + 1]} << 8) |
                 Uint32{palette[i * 3 + 2]};
  }
  for (const SDL_Rect& area : areas) {
    void* target = nullptr;
    int pitch = 0;
    // A streaming texture keeps the pixels outside the locked area.
    if (SDL_LockTexture(d.texture, &area, &target, &pitch) != 0) return false;
    convert_rows(pixels, colours, area, target, pitch);
    SDL_UnlockTexture(d.texture);
  }
  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  // The back buffer's contents are undefined after a present, so each frame clears it and copies
  // the full texture, however small the changed areas were.
  SDL_RenderClear(d.renderer);
  SDL_RenderCopy(d.renderer, d.texture, nullptr, nullptr);
  SDL_RenderPresent(d.renderer);
  return true;
}

// Changes that may cost the window its picture set whole_next. Shown, resized and maximised stop
// there, while restored and exposed also reach the caller as events.
void append_window_event(const SDL_WindowEvent& window, std::vector<InputEvent>& out) {
  switch (window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED: display().whole_next = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({0, InputKind::focus_gained, 0, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({0, InputKind::focus_lost, 0, 0}); break;
    case SDL_WINDOWEVENT_MINIMIZED: out.push_back({0, InputKind::minimised, 0, 0}); break;
    case SDL_WINDOWEVENT_RESTORED:
      display().whole_next = true;
      out.push_back({0, InputKind::restored, 0, 0});
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      display().whole_next = true;
      out.push_back({0, InputKind::paint, 0, 0});
      break;
    case SDL_WINDOWEVENT_CLOSE: out.push_back({0, InputKind::close, 0, 0}); break;
    default: break;
  }
}

[[nodiscard]] std::int32_t button_index(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    // poll_events drops such buttons entirely, including their pointer event.
    default: return -1;
  }
}

}  // namespace

SDL_Window* main_sdl_window() { return display().window; }

// Fails without touching anything when a window is already open. The texture path is tried first
// unless the surface is forced; under the automatic choice a slow renderer is given up for the
// surface. A forced texture has no fallback.
bool open_window(const std::string& title_utf8, std::int32_t x, std::int32_t y, bool visible) {
  Display& d = display();
  if (d.window != nullptr || !start_video()) return false;
  // The scale quality is read when a texture is created, so it must be set before
  // open_texture_path.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // The window surface must be the window system's own framebuffer, never
  // a renderer's texture in disguise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  d.window = SDL_CreateWindow(title_utf8.c_str(), x, y, CLIENT_WIDTH, CLIENT_HEIGHT, flags);
  if (d.window == nullptr) return false;
  const PresentChoice choice = present_choice();
  bool ready = false;
  if (choice != PresentChoice::surface) {
    ready = open_texture_path(d);
    if (ready && choice == PresentChoice::automatic && !renderer_is_fast(d.renderer)) ready = false;
    if (!ready) close_texture_path(d);
  }
  // SDL does not allow a window surface beside a renderer, so the failed texture path has to be
  // closed by now.
  if (!ready && choice != PresentChoice::texture) ready = SDL_GetWindowSurface(d.window) != nullptr;
  if (!ready) {
    close_window();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

// Releases what hangs on the window before the window itself. It also cleans up after a failed
// open_window, so each handle is checked, and the reset fields let open_window run again. Video
// stays started.
void close_window() {
  Display& d = display();
  close_texture_path(d);
  if (d.staging != nullptr) SDL_FreeSurface(d.staging);
  if (d.window != nullptr) SDL_DestroyWindow(d.window);
  d.staging = nullptr;
  d.window = nullptr;
  d.surface = nullptr;
  d.whole_next = true;
  d.shown = {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
}

bool uses_window_surface() {
  // A null renderer alone would also be true with no window open.
  const Display& d = display();
  return d.window != nullptr && d.renderer == nullptr;
}

// Like the other small window setters below, this does nothing while no window is open.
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
  // The desktop mode keeps the desktop's resolution, so the picture gets a new size and place. If
  // the switch fails, the mark costs just one full redraw.
  display().whole_next = true;
  return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

// Empties SDL's queue and appends to out in arrival order, without clearing what out already
// holds.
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
        // The position goes ahead of the button event, so a reader that tracks the pointer knows
        // where the click fell. The click count follows in the last field, 2 for a double click.
        out.push_back({0, InputKind::pointer, p.x, p.y});
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        out.push_back({0, down ? InputKind::button_down : InputKind::button_up, button, event.button.clicks});
        break;
      }
      case SDL_WINDOWEVENT: append_window_event(event.window, out); break;
      case SDL_RENDER_TARGETS_RESET:
      // A reset can wipe the texture's pixels, so partial updates would no longer be enough.
      case SDL_RENDER_DEVICE_RESET: display().whole_next = true; break;
      // By default SDL also sends this after the last window's close event, so one click on the
      // close button can yield two close events.
      case SDL_QUIT: out.push_back({0, InputKind::close, 0, 0}); break;
      default: break;
    }
  }
}

bool wait_event(std::uint32_t ms) {
  // Passing null leaves the event queued for poll_events. False covers both timeout and error. An
  // ms of 0xFFFFFFFF becomes -1, which SDL takes as no time limit.
  if (SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 0) return false;
  return true;
}

Point pointer_in_client() {
  SDL_Window* window = main_sdl_window();
  if (window == nullptr) return {};
  int gx = 0, gy = 0, wx = 0, wy = 0;
  // Uses desktop coordinates, so it also works with the pointer outside the window; the result can
  // then be negative or beyond the picture.
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  return logical_from_window(gx - wx, gy - wy);
}

void warp_pointer(std::int32_t x, std::int32_t y) {
  Display& d = display();
  if (d.window == nullptr) return;
  // The reverse of logical_from_window: with the picture at {160, 0, 960, 720}, x = 320 gives 160
  // + 320 * 960 / 640 = 640. With a renderer, SDL's own conversion replaces both values.
  int wx = d.shown.x + static_cast<int>(x * std::int64_t{d.shown.w} / CLIENT_WIDTH);
  int wy = d.shown.y + static_cast<int>(y * std::int64_t{d.shown.h} / CLIENT_HEIGHT);
  if (d.renderer != nullptr) SDL_RenderLogicalToWindow(d.renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
  SDL_WarpMouseInWindow(d.window, wx, wy);
}

void set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

// pixels must be the complete 640x480 frame at one byte per pixel, even when areas is small,
// because a pending full redraw reads all of it.
void present_frame(const std::uint8_t* pixels, const Palette& palette, std::span<const WindowRect> areas) {
  Display& d = display();
  if (d.window == nullptr) return;
  std::vector<SDL_Rect> parts;
  for (const WindowRect& area : areas) {
    const SDL_Rect asked{area.x, area.y, area.width, area.height};
    SDL_Rect part{};
    // Clipping keeps convert_rows inside the frame; areas wholly outside are dropped.
    if (SDL_IntersectRect(&asked, &kWhole, &part) == SDL_TRUE) parts.push_back(part);
  }
  // Applies even when no areas were passed, so a lost picture comes back on the next call.
  if (d.whole_next) parts = {kWhole};
  if (parts.empty()) return;
  const bool shown = d.texture == nullptr ? present_to_surface(d, pixels, palette, std::move(parts))
                                          : present_to_texture(d, pixels, palette, parts);
  // Cleared after success alone, so a failed full redraw is tried again with the next frame.
  if (shown) d.whole_next = false;
}

Point desktop_size() {
  SDL_DisplayMode mode{};
  if (!start_video() || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
    return {1024, 768};
  }
  return {mode.w, mode.h};
}

// Returns 0 for keys without a counterpart, which append_key takes as a sign to skip them. Letters
// map to their capitals, so SDLK_a gives 'A' whatever the Shift state.
std::uint16_t virtual_key_of(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint16_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint16_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (key - SDLK_F1));
  // SDL numbers keypad 0 after keypad 9, so it lies outside this range and has its own case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<std::uint16_t>(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    // Left and right modifiers share one code, so the code alone does not tell them apart.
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
    // SDL keycodes follow the keyboard layout, so these cases match the character a key stands
    // for, not its position.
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
