#pragma once
// Internal to the rasterizer: edge state shared by the set-ups and walkers.

#include <cstdint>

#include "g_poly.h"

namespace raster {

struct EdgeSide {
  std::int32_t x = 0, dx = 0;          // 16.16 position and step per row
  std::int32_t shade = 0, dshade = 0;  // 16.16
  float u = 0, du = 0, v = 0, dv = 0, w = 0, dw = 0;
  std::int32_t depth = 0, ddepth = 0;  // depth channel, 16.16
  std::int32_t haze = 0, dhaze = 0;    // 16.16
};

// The polygon's texel coordinates lie within these (16.16, inclusive): a
// pixel on a left or top edge samples the edge's own coordinate, which at the
// far end of the range would be a texel the polygon does not cover.
struct TexelBounds {
  bool on = false;
  std::int32_t u_lo = 0, u_hi = 0, v_lo = 0, v_hi = 0;
};

struct EdgeState {
  EdgeSide left, right;
  std::int32_t row = 0;      // next row to emit
  std::int32_t end_row = 0;  // exclusive
  std::int32_t haze_mean = 0, haze_mean_step = 0;
  float du_dx = 0, dv_dx = 0, dw_dx = 0;  // polygon gradients (fast texture walkers)
  TexelBounds bounds;
};

// Walker index (0..23) for merged fill flags. Haze and depth share one span
// word; with both (and no per-pixel haze) the haze wins.
[[nodiscard]] constexpr unsigned walker_index(std::uint32_t flags) {
  const bool pixel_haze = (flags & kPolyPixelHaze) != 0;
  const bool haze = (flags & kPolyHaze) != 0 && !pixel_haze;
  const bool depth = !haze && (flags & (kPolyDepth | kPolyPixelHaze)) != 0;
  return (flags & 7) + (depth ? 8u : 0u) + (haze ? 16u : 0u);
}

// The three set-ups: walk the (clipped) polygon into the span list. False
// when there is nothing to draw or the polygon is taller than the buffer.
// `flags` are the merged fill flags; `shades` the pre-scaled shade levels.
struct SetupInput {
  const GFXPolygon* poly = nullptr;   // vertices, texCoords, hazes, count
  const std::int32_t* shades = nullptr;
  std::uint32_t flags = 0;
  float du_dx = 0, dv_dx = 0, dw_dx = 0;
  TexelBounds bounds;
};
[[nodiscard]] bool triangle_setup(const SetupInput& in, GFXSpanList& list);
[[nodiscard]] bool fast_polygon_setup(const SetupInput& in, GFXSpanList& list);
[[nodiscard]] bool generic_setup(const SetupInput& in, GFXSpanList& list);

}  // namespace raster
