#pragma once
// 16-bit screen rectangles {x, y, w, h}: the right edge is x + w, the bottom y + h.

#include <cstdint>

struct Rect16 {
  std::int16_t x = 0, y = 0, w = 0, h = 0;
};

// The overlap of a and b in a static rectangle (overwritten by the next
// call); null when it is empty (width or height below 1).
[[nodiscard]] const Rect16* rect_intersect(const Rect16& a, const Rect16& b);
// rx <= x <= rx + w and ry <= y <= ry + h: both edges count.
[[nodiscard]] bool rect_point_inside(const Rect16& r, std::int32_t x, std::int32_t y);
// The rectangle spanning two corners, both included, in a static rectangle.
[[nodiscard]] const Rect16& rect_from_corners(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
