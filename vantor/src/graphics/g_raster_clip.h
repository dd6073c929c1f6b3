#pragma once
// Internal to the rasterizer: the clip pass and its pools.

#include <cstdint>

#include "g_raster_internal.h"

namespace raster {

struct ClipPool {
  GFXPolyVertex vertices[kPoolVertices];
  GFXPolyVertex* vertex_ptrs[kPoolVertices];
  GFXTexCoord coords[kPoolVertices];
  GFXTexCoord* coord_ptrs[kPoolVertices];
  std::int32_t shades[kPoolVertices];
  std::int32_t hazes[kPoolVertices];
  GFXPolygon poly;
};

// Clips src (at most kPoolVertices / 2 corners) to low < c < high on one
// axis, carrying the attributes `flags` names; the result lives in out.
const GFXPolygon& clip_pass(const GFXPolygon& src, std::uint32_t flags, bool y_axis, std::int32_t low,
                            std::int32_t high, ClipPool& out);

}  // namespace raster
