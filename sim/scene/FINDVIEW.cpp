/*
 * Frames two objects from the side by fixing a midpoint and distance, then tilting the eye until
 * terrain clears.
 */
#include "FINDVIEW.h"

#include "AMATH.h"
#include "SCENE.h"
#include "m_wrap.h"

#include <algorithm>
#include <cstdlib>

bool find_view_point(const IntPoint3& a, const IntPoint3& b, std::int32_t& distance, IntPoint3& point,
                     IntEulerAngles& angles, bool reverse) {
  point = {wrap::sar(wrap::add(a.x, b.x), 1), wrap::sar(wrap::add(a.y, b.y), 1), wrap::sar(wrap::add(a.z, b.z), 1)};
  // The product is formed in 64 bits and capped, because five times a long distance can exceed 32
  // bits.
  distance = std::max(5000, static_cast<std::int32_t>(std::min<std::int64_t>(5ll * approx_dist(a, b), INT32_MAX)));
  (void)angles_to_point(angles, a, b);
  angles.pitch = 0;
  angles.roll = 0;
  angles.heading = (angles.heading + (reverse ? 49152 : 16384)) & 0xFFFF;
  // The eye backs away from the point; pitch it down until it sees the point.
  for (;;) {
    IntPoint3 eye = point;
    move_along_angles(eye, angles, -distance);
    const std::int32_t ground = ground_height(eye);
    // Raising the point also raises the eye computed from it on the next pass.
    if (ground + 300 > eye.z) point.z = ground + 300;
    angles.pitch = (angles.pitch - 1024) & 0xFFFF;
    IntPoint3 hit;
    if (!terrain_line_blocked(eye, point, hit)) break;
    // After 16 steps the signed pitch is -16384, straight down, which ends the loop even if still
    // blocked.
    if (std::abs(wrap::low16(angles.pitch)) >= 16384) break;
  }
  return distance >= 32000;
}
