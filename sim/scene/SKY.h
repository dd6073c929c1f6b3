#pragma once
// The sky behind the terrain of a 3-D view.

#include <cstdint>

#include "m_base.h"

inline constexpr std::uint8_t SKY_COLOUR = 112;

// Fills the current camera's screen viewport with the sky colour (the far
// ground, the horizon band and the clouds are not drawn yet).
void sky_draw(const IntPoint3& eye);
