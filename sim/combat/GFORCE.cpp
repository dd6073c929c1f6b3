/*
 * Derives the g reading from the change in world velocity between two steps. The previous velocity
 * and reading are carried in one state object, so the update must run once in each step. The first
 * two updates after gforce_init just store the velocity, as there is no earlier one to compare
 * with.
 */
#include "GFORCE.h"

#include "ENHANCE.h"
#include "SIM.h"
#include "TIME.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct GState {
  std::int16_t g = 0;
  std::int16_t last_g = 0;
  IntPoint3 previous{0, 0, 0};
  std::int16_t settle = 0;
};

GState& state() {
  static GState s;
  return s;
}

[[nodiscard]] IntPoint3 world_speed() {
  const FlightState& f = player_flight();
  return {f.worldSpeedScaled[0], f.worldSpeedScaled[1], f.worldSpeedScaled[2]};
}

// The 16-bit argument of the unscale: the reading is a short value.
[[nodiscard]] std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

void gforce_init() { state() = GState{0, 0, {0, 0, 0}, 2}; }

std::int16_t gforce_value() { return state().g; }

void gforce_update() {
  GState& s = state();
  const IntPoint3 now = world_speed();
  if (s.settle > 0) {
    --s.settle;
    if (s.settle <= 1) s.previous = now;
    return;
  }
  std::int64_t dv[3] = {(std::int64_t{s.previous.x} - now.x) * 256, (std::int64_t{s.previous.y} - now.y) * 256,
                        (std::int64_t{s.previous.z} - now.z) * 256};
  dv[2] += frame_scale_trunc(-1024);
  // The largest single component stands for the load, not the length of the vector. The cap at
  // 32767 keeps the narrowing from wrapping.
  const std::int64_t largest = std::max({std::llabs(dv[0]), std::llabs(dv[1]), std::llabs(dv[2])});
  std::int32_t g = frame_unscale(low16(std::min<std::int64_t>(largest, 32767))) >> 2;
  const IntPoint3 up = player_body_to_world({0, 0, 1024});
  // The difference is previous minus now, so a load along the aircraft's up axis gives a negative
  // product and a positive reading.
  if (dv[0] * up.x + dv[1] * up.y + dv[2] * up.z > 0) g = -g;
  s.previous = now;
  // A jump from 0 to 256 is shown as 64, 128, 192 and 256 over four steps.
  if (std::abs(g - s.last_g) > 64) g = s.last_g + (g > s.last_g ? 64 : -64);
  s.g = static_cast<std::int16_t>(std::clamp(g, -32768, 32767));
  s.last_g = s.g;
}
