#pragma once
// The sdl backend's read-back of the window (private to platform/).

#include <cstdint>
#include <vector>

namespace platform::sdl {

// What the renderer shows now, 0x00RRGGBB per pixel at its output size;
// false without a window or when the renderer cannot be read.
bool read_window_pixels(std::vector<std::uint32_t>& out, std::int32_t& width, std::int32_t& height);

}  // namespace platform::sdl
