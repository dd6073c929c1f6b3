#pragma once
// The sdl backend's window (private to platform/). Positions are in the main
// window's 640x480 client coordinates unless said otherwise.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::sdl {

// The open SDL window, null when none.
[[nodiscard]] SDL_Window* main_sdl_window();

// Opens the one window (client 640x480) at the given screen position.
[[nodiscard]] bool open_window(const std::string& title_utf8, std::int32_t x, std::int32_t y,
                               bool visible);
void close_window();
void set_title(const std::string& title_utf8);
void move_window(std::int32_t x, std::int32_t y);
void minimise_window();
void restore_window();
void set_visible(bool visible);
void raise_window();
[[nodiscard]] bool set_fullscreen(bool on);

// Takes every pending SDL event and appends the input events they stand for.
void poll_events(std::vector<InputEvent>& out);
// Waits up to ms for an SDL event (leaves it queued). True when one came.
bool wait_event(std::uint32_t ms);

// The pointer now, from the global mouse position (unclamped).
[[nodiscard]] Point pointer_in_client();
void warp_pointer(std::int32_t x, std::int32_t y);
void set_cursor_visible(bool visible);

// Shows areas of a 640x480 index picture through the palette, in one update
// of the window: on the window surface, or through a streaming texture where
// the renderer is fast. The whole picture goes when the window may have lost
// what it showed (a new surface, a size change, an exposure).
void present_frame(const std::uint8_t* pixels, const Palette& palette, std::span<const WindowRect> areas);
// True when the open window shows its pictures on the window surface.
[[nodiscard]] bool uses_window_surface();

// The desktop size, {1024, 768} when unknown.
[[nodiscard]] Point desktop_size();

// The virtual key of an SDL key, 0 when it has none.
[[nodiscard]] std::uint16_t virtual_key_of(SDL_Keycode key);

}  // namespace platform::sdl
