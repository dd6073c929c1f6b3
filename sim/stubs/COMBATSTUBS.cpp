// Flat-ground stand-ins for the terrain queries of the combat modules.

#include "COMBATSTUBS.h"

#include <utility>

namespace standin {
namespace {

std::function<std::int32_t(const IntPoint3&)>& ground() {
  static std::function<std::int32_t(const IntPoint3&)> height;
  return height;
}

}  // namespace

// Waits for the scene renderer's ground queries.
std::int32_t ground_height(const IntPoint3& point) { return ground() ? ground()(point) : 0; }
void set_ground(std::function<std::int32_t(const IntPoint3&)> height) { ground() = std::move(height); }
void ground_slope(IntEulerAngles& angles, const IntPoint3&) {
  angles.pitch = 0;
  angles.roll = 0;
}
bool terrain_line_clear(const IntPoint3& from, const IntPoint3& to) {
  const IntPoint3 middle{(from.x / 2) + (to.x / 2), (from.y / 2) + (to.y / 2), (from.z / 2) + (to.z / 2)};
  return ground_height(middle) < middle.z;
}

}  // namespace standin
