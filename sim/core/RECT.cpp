/*
 * Computes overlaps, point hits and corner spans in 32 bits, narrowing only the stored result.
 */
#include "RECT.h"

#include "m_wrap.h"

#include <algorithm>

namespace {
Rect16 g_intersection;
Rect16 g_corners;
}  // namespace

const Rect16* rect_intersect(const Rect16& a, const Rect16& b) {
  const std::int32_t x = std::max(a.x, b.x);
  // Right edge minus left edge: x 0, w 10 against x 8, w 10 gives min(10, 18) - 8 = 2.
  const std::int32_t w = std::min(a.x + a.w, b.x + b.w) - x;
  if (w < 1) return nullptr;
  const std::int32_t y = std::max(a.y, b.y);
  const std::int32_t h = std::min(a.y + a.h, b.y + b.h) - y;
  if (h < 1) return nullptr;
  g_intersection = {wrap::low16(x), wrap::low16(y), wrap::low16(w), wrap::low16(h)};
  return &g_intersection;
}

bool rect_point_inside(const Rect16& r, std::int32_t x, std::int32_t y) {
  return r.x <= x && x <= r.x + r.w && r.y <= y && y <= r.y + r.h;
}

const Rect16& rect_from_corners(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
  const std::int32_t w = (x1 > x0 ? x1 - x0 : x0 - x1) + 1;
  // The + 1 counts both corners: 3 and 7 give a width of 5.
  const std::int32_t h = (y1 > y0 ? y1 - y0 : y0 - y1) + 1;
  g_corners = {std::min(x0, x1), std::min(y0, y1), wrap::low16(w), wrap::low16(h)};
  return g_corners;
}
