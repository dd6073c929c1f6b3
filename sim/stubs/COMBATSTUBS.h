#pragma once
// The terrain queries the combat modules make before the scene's ground
// queries exist: flat ground unless a test installs a shape. When the
// terrain lands its queries replace these and this file goes.

#include "m_base.h"

#include <cstdint>
#include <functional>

namespace standin {

// Height of the ground under a point; flat 0 unless a test installs a shape.
[[nodiscard]] std::int32_t ground_height(const IntPoint3& point);
void set_ground(std::function<std::int32_t(const IntPoint3&)> height);
// Pitch and roll of the slope under point for the heading of angles.
void ground_slope(IntEulerAngles& angles, const IntPoint3& point);
// True when the terrain leaves the straight line between the points free.
[[nodiscard]] bool terrain_line_clear(const IntPoint3& from, const IntPoint3& to);

}  // namespace standin
