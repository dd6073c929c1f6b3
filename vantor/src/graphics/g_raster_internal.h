#pragma once
// Internal to the rasterizer: pieces shared between its source files.

#include <cstdint>

#include "g_poly.h"

namespace raster {

// The fast path's per-pixel depth step: the polygon's whole-unit gradient
// scaled to the 16.16 depth channel.
[[nodiscard]] std::int32_t fast_depth_step(const GFXSpanList& list);

// Depth pre-pass: cuts the spans to the pixels nearer than the buffer's
// cells and writes their keys. `fast` takes the step from the polygon.
void depth_prepass(GFXSpanList& list, const PrePassBuffer& buffer, bool fast);

// Clip pools hold this many vertices per pass (each edge adds at most two).
inline constexpr std::int32_t kPoolVertices = 4 * kMaxVertices;

}  // namespace raster
