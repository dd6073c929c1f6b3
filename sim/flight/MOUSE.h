#pragma once
// The mouse as the alert boxes and full-screen modes see it.

#include <cstdint>

[[nodiscard]] bool mouse_present();
// Nothing to set up; returns 1.
std::int32_t mouse_init();
// The pointer in the render window's client coordinates; returns 1.
std::int32_t mouse_position(std::int32_t& x, std::int32_t& y);
// Left (0) or right (other) button held.
[[nodiscard]] bool mouse_button_state(std::int32_t which);
// Moves the pointer when a mouse is present: 1, else 0.
std::int32_t mouse_move_to(std::int32_t x, std::int32_t y);
