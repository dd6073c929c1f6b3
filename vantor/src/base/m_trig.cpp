#include "m_trig.h"

std::int32_t fixed_cos(std::int32_t angle) {
  const std::int32_t s = static_cast<std::int16_t>(static_cast<std::uint16_t>(angle));
  const std::int32_t index = (s >> 4) + ((s >> 3) & 1);
  const std::int32_t i = index < 0 ? -index : index;
  const std::int32_t quarter = i < 1024 ? trig_cos_table[i] : -trig_cos_table[2048 - i];
  return quarter * 4;
}

std::int32_t fixed_sin(std::int32_t angle) {
  return fixed_cos(static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) - 0x4000u));
}

namespace {

// Angle (1/16384 turn) of the ratio small / large, 0 <= small <= large, large > 0.
std::uint32_t octant_angle(std::uint32_t small, std::uint32_t large) {
  const std::uint64_t r = (std::uint64_t{small} * 512 + large / 2) / large;
  return r == 0 ? 0u : static_cast<std::uint32_t>(4 * r + trig_atan_table[r]);
}

std::uint32_t magnitude(std::int32_t v) {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

}  // namespace

std::int32_t fixed_atan2(std::int32_t x, std::int32_t y) {
  const std::uint32_t ax = magnitude(x);
  const std::uint32_t ay = magnitude(y);
  std::uint32_t base = 0;
  if (ay != 0) base = ay <= ax ? octant_angle(ay, ax) : 0x1000u - octant_angle(ax, ay);
  if (x < 0) base = 0x2000u - base;
  if (y < 0) base = 0x4000u - base;
  return static_cast<std::int32_t>((base * 4) & 0xFFFFu);
}

std::int32_t fixed_asin(std::int32_t value) {
  // Rotation entries can be a few units past +-1 after rounding; clamping keeps
  // such inputs on the table's last entry instead of reading past it.
  std::uint32_t u = (magnitude(value) + 8) >> 4;
  if (u > 4096) u = 4096;
  const std::int32_t angle =
      u < static_cast<std::uint32_t>(trig_asin_fine_first)
          ? trig_asin_table[(u + 4) >> 3]
          : trig_asin_table[trig_asin_coarse_size + u - trig_asin_fine_first];
  return value < 0 ? -angle : angle;
}
