#pragma once
// The software polygon rasterizer: convex screen polygons into 8-bit
// palettised pixels, through an edge walk into the span list and a span
// filler chosen by the polygon's fill flags.

#include <cstddef>
#include <cstdint>

#include "g_span.h"

class GFXBitmap;

// Fill flags.
inline constexpr std::uint32_t kPolyShaded = 0x001;
inline constexpr std::uint32_t kPolyTextured = 0x002;
inline constexpr std::uint32_t kPolyPerspective = 0x004;
inline constexpr std::uint32_t kPolyTransparent = 0x008;
inline constexpr std::uint32_t kPolyOneShade = 0x010;
inline constexpr std::uint32_t kPolyTranslucent = 0x020;
inline constexpr std::uint32_t kPolyHaze = 0x040;
inline constexpr std::uint32_t kPolyDepth = 0x100;
inline constexpr std::uint32_t kPolyPixelHaze = 0x200;
inline constexpr std::uint32_t kPolyRegionTest = 0x20000000;
inline constexpr std::uint32_t kPolyConsumeMask = 0x40000000;
inline constexpr std::uint32_t kPolyOutline = 0x80000000;

// The first four fields of a caller's projected point.
struct GFXPolyVertex {
  std::int32_t x;  // screen column
  std::int32_t y;  // screen row
  std::int32_t z;  // integer depth (kPolyDepth)
  float w;         // 1/depth (kPolyPerspective)
};
static_assert(sizeof(GFXPolyVertex) == 16);
static_assert(offsetof(GFXPolyVertex, y) == 4 && offsetof(GFXPolyVertex, z) == 8 &&
              offsetof(GFXPolyVertex, w) == 12);

// Texel coordinates; perspective callers pass u*w and v*w.
struct GFXTexCoord {
  float u;
  float v;
};
static_assert(sizeof(GFXTexCoord) == 8);

struct GFXPolygon {
  GFXPolyVertex** vertices = nullptr;   // count corners, in order
  GFXTexCoord** texCoords = nullptr;    // kPolyTextured
  std::int32_t* shades = nullptr;       // 16.16, 0x10000 = full (kPolyShaded, kPolyOneShade)
  std::int32_t count = 0;
  std::uint32_t flags = 0;              // draw_polygon writes the merged flags back
  const GFXBitmap* texture = nullptr;   // a 256x256 sheet (kPolyTextured)
  std::uint32_t colour = 0;
  std::int32_t* hazes = nullptr;        // 16.16 haze levels (kPolyHaze); clamped in place
  std::int32_t translucency = 0;        // 1-based level (kPolyTranslucent)
};

namespace raster {

// Most vertices a polygon may have, before and after clipping.
inline constexpr std::int32_t kMaxVertices = 32;

// The depth pre-pass buffer: cells hold (row stamp << 16) | depth.
struct PrePassBuffer {
  std::int32_t pitch = 0;            // cells per row
  std::uint32_t reserved = 0;
  const std::uint32_t* row_stamps = nullptr;  // one per screen row
  std::uint32_t* cells = nullptr;    // pitch * rows
};

// What draw_polygon needs from a locked surface and its palette. Kept as a
// plain view so the rasterizer depends on no surface type.
struct Target {
  std::uint8_t* pixels = nullptr;
  std::int32_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t surface_flags = 0;  // bit 0 clip, bit 1 edge-list mask, bit 4 pre-pass
  std::int32_t clip_x0 = 0, clip_y0 = 0, clip_x1 = -1, clip_y1 = -1;  // inclusive
  std::uint32_t poly_or = 0;
  std::uint32_t poly_and = 0xFFFFFFFFu;

  // Palette.
  const std::uint8_t* shade_map = nullptr;  // haze blocks of (1 << shade_bits) rows of 256
  std::int32_t shade_bits = 0;
  std::int32_t haze_bits = 0;
  std::int32_t haze_index = 0;
  const std::uint8_t* translucency_table = nullptr;
  std::int32_t translucent_first = 0;
  std::int32_t translucent_count = 0;
  std::int32_t translucency_levels = 0;  // L: levels 1 .. L-2 have maps

  PrePassBuffer* prepass = nullptr;

  // Edge-list mask, reached through the mask's owner.
  void* mask = nullptr;
  std::int32_t mask_first_row = 0;
  std::int32_t mask_row_count = 0;
  // True when row `row` of the mask has, at the first run ending at or right
  // of column b, a run starting at or left of column a.
  bool (*mask_row_touches)(const void* mask, std::int32_t row, std::int32_t b, std::int32_t a) = nullptr;
  void (*mask_clip)(GFXSpanList& list, void* mask) = nullptr;
  void (*mask_consume)(GFXSpanList& list, void* mask) = nullptr;

  // Line primitive for outlines (clips itself, honours the mask).
  void* line_context = nullptr;
  void (*line)(void* context, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::uint8_t colour) = nullptr;
};

// One row of the perspective threshold table.
struct SubdivisionRow {
  std::int32_t threshold;
  std::int32_t length;
};

}  // namespace raster

// Fills polygon p into the target: merges and writes back the flags, clips,
// walks and fills. Needs a span buffer (span_buffer_alloc). Not re-entrant.
void draw_polygon(const raster::Target& s, GFXPolygon& p);

// Function-table entries: store the colour where given, OR the entry's fill
// bits into p.flags, then draw_polygon (the outline draws lines only).
void draw_polygon_outline(const raster::Target& s, GFXPolygon& p, std::uint32_t colour);
void draw_polygon_flat(const raster::Target& s, GFXPolygon& p, std::uint32_t colour);
void draw_polygon_shaded(const raster::Target& s, GFXPolygon& p, std::uint32_t colour);
void draw_polygon_textured(const raster::Target& s, GFXPolygon& p);
void draw_polygon_textured_one_shade(const raster::Target& s, GFXPolygon& p);
void draw_polygon_textured_shaded(const raster::Target& s, GFXPolygon& p);
void draw_polygon_perspective(const raster::Target& s, GFXPolygon& p);
void draw_polygon_perspective_one_shade(const raster::Target& s, GFXPolygon& p);
void draw_polygon_perspective_shaded(const raster::Target& s, GFXPolygon& p);

// Switches the perspective fillers between the fixed 24-pixel subdivision
// and the threshold table; returns the previous setting.
bool set_perspective_subdivision(bool on);
[[nodiscard]] bool perspective_subdivision();
// Lets the fillers use the processor's wide byte lookups where it has them
// (on by default); off, every processor takes the narrow forms. Returns the
// previous setting.
bool set_wide_span_lookups(bool on);
// Replaces the threshold table (rows tried in order: first m < threshold
// wins). Null or count < 1 restores the default. The rows must outlive use.
void set_perspective_thresholds(const raster::SubdivisionRow* rows, std::int32_t count);
// The subdivision length for a polygon's dW/dx under the current settings.
[[nodiscard]] std::int32_t perspective_subdivision_length(float dw_dx);

// Edge walker state and routine table (used by the set-ups).
namespace raster {
struct EdgeState;
}
using GFXEdgeWalker = GFXSpan* (*)(GFXSpan* out, raster::EdgeState& e);
extern const GFXEdgeWalker span_gen_table[48];

// Entries over a locked surface with its palette set; they fit the surface
// function table's polygon slots. Null surface, polygon or pixels: nothing.
class GFXSurface;
void draw_polygon(GFXSurface* s, GFXPolygon* p);
void gfx_poly_outline(GFXSurface* s, GFXPolygon* p, std::uint32_t colour);
void gfx_poly_flat(GFXSurface* s, GFXPolygon* p, std::uint32_t colour);
void gfx_poly_shaded(GFXSurface* s, GFXPolygon* p, std::uint32_t colour);
void gfx_poly_textured(GFXSurface* s, GFXPolygon* p);
void gfx_poly_textured_one_shade(GFXSurface* s, GFXPolygon* p);
void gfx_poly_textured_shaded(GFXSurface* s, GFXPolygon* p);
void gfx_poly_perspective(GFXSurface* s, GFXPolygon* p);
void gfx_poly_perspective_one_shade(GFXSurface* s, GFXPolygon* p);
void gfx_poly_perspective_shaded(GFXSurface* s, GFXPolygon* p);
