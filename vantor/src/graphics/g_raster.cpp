// draw_polygon: flag merge, clip, region test, table set-up, gradients,
// path choice, mask and pre-pass repair, fill.
#include <algorithm>
#include <cmath>

#include "g_bitmap.h"
#include "g_poly.h"
#include "g_raster_clip.h"
#include "g_raster_internal.h"
#include "g_raster_walk.h"
#include "raster_math.h"


namespace raster {
namespace {

// Turns one polygon into spans and has them filled on a raster target. draw_polygon merges the
// flags, rejects input it cannot draw, clips, prepares shading and translucency, and then lets one
// of the set-up routines fill the global gfx_span_list. Mask and depth pre-pass may alter that
// list before the filler, picked by table index, writes the pixels. The list, the clip pools and
// the scaled shades are static and shared, so draws must not overlap and nothing in them outlives
// the next draw. The small entry points at the end just preset colour and flag bits.
struct Gradients {
  float du = 0, dv = 0, dw = 0;
  std::int32_t dshade = 0, ddepth = 0;
};

// Plane-equation x-gradients of the caller's first three vertices.
Gradients x_gradients(const GFXPolygon& p, std::uint32_t flags) {
  Gradients g;
  const GFXPolyVertex& v0 = *p.vertices[0];
  const GFXPolyVertex& v1 = *p.vertices[1];
  const GFXPolyVertex& v2 = *p.vertices[2];
  const double dy1 = static_cast<double>(v1.y) - v0.y, dy2 = static_cast<double>(v2.y) - v0.y;
  const double dx1 = static_cast<double>(v1.x) - v0.x, dx2 = static_cast<double>(v2.x) - v0.x;
  // Twice the signed area of the triangle. It is zero when the three vertices lie on one line, and
  // all gradients then stay 0 instead of dividing by it.
  const double d = dx2 * dy1 - dx1 * dy2;
  if (std::fabs(static_cast<float>(d)) == 0.0f) return g;
  const double r = 1.0 / d;
  // Solves the plane through three values for its change per pixel in x. For corners (0,0),
  // (0,10), (10,0) with values 0, 0, 1: dy1 = 10, dy2 = 0, d = 100, and the result is 10 / 100 =
  // 0.1.
  auto grad = [&](double a0, double a1, double a2) { return ((a2 - a0) * dy1 - (a1 - a0) * dy2) * r; };
  if (flags & kPolyTextured) {
    const GFXTexCoord& t0 = *p.texCoords[0];
    const GFXTexCoord& t1 = *p.texCoords[1];
    const GFXTexCoord& t2 = *p.texCoords[2];
    g.du = static_cast<float>(grad(t0.u, t1.u, t2.u) * 65536.0);
    g.dv = static_cast<float>(grad(t0.v, t1.v, t2.v) * 65536.0);
  }
  if (flags & kPolyPerspective) g.dw = static_cast<float>(grad(v0.w, v1.w, v2.w));
  if (flags & kPolyShaded) g.dshade = round_i32(grad(p.shades[0], p.shades[1], p.shades[2]));
  // Depth and per-pixel haze share one gradient field, and depth takes it when both flags are set.
  if (flags & kPolyDepth) g.ddepth = round_i32(grad(v0.z, v1.z, v2.z));
  else if (flags & kPolyPixelHaze) g.ddepth = round_i32(grad(p.hazes[0], p.hazes[1], p.hazes[2]));
  return g;
}

// The 16.16 texel range of the caller's polygon: from the lowest coordinate
// to just below the highest (the texel there lies past the polygon).
TexelBounds texel_bounds(const GFXPolygon& p, std::uint32_t flags) {
  TexelBounds b;
  if (!(flags & kPolyTextured)) return b;
  const bool perspective = (flags & kPolyPerspective) != 0;
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  for (std::int32_t i = 0; i < p.count; ++i) {
    // Perspective coordinates are stored multiplied by w, so dividing by it recovers the texel
    // position.
    const double w = perspective ? static_cast<double>(p.vertices[i]->w) : 1.0;
    // Written as a negation so that a NaN w also leaves the bounds at their defaults.
    if (!(w > 0.0)) return b;
    const double c[2] = {p.texCoords[i]->u / w * 65536.0, p.texCoords[i]->v / w * 65536.0};
    for (int k = 0; k < 2; ++k) {
      if (!std::isfinite(c[k])) return b;
      lo[k] = i == 0 ? c[k] : std::min(lo[k], c[k]);
      hi[k] = i == 0 ? c[k] : std::max(hi[k], c[k]);
    }
  }
  constexpr double kLimit = 1 << 30;
  std::int32_t out[4];
  for (int k = 0; k < 2; ++k) {
    // A highest coordinate of 64 texels is 4194304 in 16.16; one less is 4194303, whose whole part
    // is 63. The max keeps the range from inverting when all corners share one coordinate.
    const double a = std::floor(lo[k]), z = std::max(std::ceil(hi[k]) - 1.0, a);
    // Limits the range to 16384 texels either way, so the casts below fit in 32 bits.
    if (a < -kLimit || z > kLimit) return b;
    out[2 * k] = static_cast<std::int32_t>(a);
    out[2 * k + 1] = static_cast<std::int32_t>(z);
  }
  b = {true, out[0], out[1], out[2], out[3]};
  return b;
}

// Per-pixel haze is only drawn with haze and one shade level on flat or
// perspective fills; elsewhere no filler can use it safely.
std::uint32_t sanitise_flags(std::uint32_t flags) {
  if (!(flags & kPolyPixelHaze)) return flags;
  const std::uint32_t kind = flags & 7;
  const bool usable = (flags & kPolyHaze) && (flags & kPolyOneShade) && (kind == 0 || kind == 6);
  return usable ? flags : flags & ~kPolyPixelHaze;
}

// Texels are addressed as v * 256 + u over 64 KiB.
bool is_texture_sheet(const GFXBitmap* t) {
  return t != nullptr && t->pixels != nullptr && t->width == 256 && t->stride == 256 && t->height >= 256;
}

// The arrays the flags will read must be there.
bool has_arrays(const GFXPolygon& p, std::uint32_t flags) {
  if (p.vertices == nullptr) return false;
  if ((flags & kPolyTextured) && (p.texCoords == nullptr || !is_texture_sheet(p.texture))) return false;
  if ((flags & (kPolyShaded | kPolyOneShade)) && p.shades == nullptr) return false;
  if ((flags & (kPolyHaze | kPolyPixelHaze)) && p.hazes == nullptr) return false;
  return true;
}

// Joins each vertex to the next and the last back to the first. Needs no texture, shade or haze
// arrays, which is why draw_polygon can take this path before has_arrays.
void draw_outline(const Target& s, const GFXPolygon& p) {
  if (p.count < 1 || p.vertices == nullptr || s.line == nullptr) return;
  const std::uint8_t colour = static_cast<std::uint8_t>(p.colour);
  for (std::int32_t i = 0; i < p.count; ++i) {
    const GFXPolyVertex& a = *p.vertices[i];
    const GFXPolyVertex& b = *p.vertices[(i + 1) % p.count];
    s.line(s.line_context, a.x, a.y, b.x, b.y, colour);
  }
}

// The clip rectangle is kept as it was set; a part of it past the surface
// must not be filled.
const GFXPolygon& clip_to_target(const Target& s, const GFXPolygon& p, std::uint32_t flags) {
  // Two pools, because the y pass reads the x pass's result while it writes its own. The returned
  // polygon lives in y_pool until the next call.
  static ClipPool x_pool, y_pool;
  // The clip rectangle is inclusive, while clip_pass takes an upper bound just past the last
  // pixel. On a surface 320 wide with clip_x1 = 400, x1 becomes 319 and the bound passed on is
  // 320.
  const std::int32_t x0 = std::max(s.clip_x0, 0), x1 = std::min(s.clip_x1, sub(s.width, 1));
  const std::int32_t y0 = std::max(s.clip_y0, 0), y1 = std::min(s.clip_y1, sub(s.height, 1));
  const GFXPolygon& xs = clip_pass(p, flags, false, x0, add(x1, 1), x_pool);
  return clip_pass(xs, flags, true, y0, add(y1, 1), y_pool);
}

// Advances a 16.16 edge from a to b per row.
struct RegionEdge {
  const GFXPolyVertex* a = nullptr;
  const GFXPolyVertex* b = nullptr;
  std::int32_t x = 0, dx = 0;
};

struct RegionRing {
  const GFXPolyVertex* const* v;
  std::int32_t n;
  [[nodiscard]] std::int32_t prev(std::int32_t i) const { return i == 0 ? n - 1 : i - 1; }
  [[nodiscard]] std::int32_t next(std::int32_t i) const { return i + 1 == n ? 0 : i + 1; }
};

// Sets the edge from vertex i onwards (skipping zero-height edges) along
// the chain; false when the chain has no lower vertex.
bool region_edge(const RegionRing& ring, std::int32_t& i, bool left, RegionEdge& e) {
  // At most one trip round the ring, so a polygon with all its corners on one row ends in false
  // rather than looping.
  for (std::int32_t guard = 0; guard < ring.n; ++guard) {
    const std::int32_t j = left ? ring.prev(i) : ring.next(i);
    const GFXPolyVertex& a = *ring.v[i];
    const GFXPolyVertex& b = *ring.v[j];
    if (b.y > a.y) {
      e.a = &a;
      e.b = &b;
      e.x = wrap::shl(a.x, 16);
      // An edge from (2,0) to (12,4) starts at x = 131072 and moves 163840 per row, which is 2.5
      // pixels. The height is above zero here because of the test on b.y.
      e.dx = scaled_step(sub(wrap::shl(b.x, 16), wrap::shl(a.x, 16)), recip_float(b.y - a.y));
      i = j;
      return true;
    }
    i = j;
  }
  return false;
}

// Walks the left and right chains down from the topmost vertex and stops at the first row whose
// pixels touch the mask. It draws nothing. Without a row callback the answer is false, and
// draw_polygon then skips the polygon.
bool region_touches(const Target& s, const GFXPolygon& w) {
  if (s.mask_row_touches == nullptr) return false;
  const RegionRing ring{w.vertices, w.count};
  std::int32_t top = 0, bottom = w.vertices[0]->y;
  for (std::int32_t i = 1; i < w.count; ++i) {
    if (w.vertices[i]->y < w.vertices[top]->y) top = i;
    if (w.vertices[i]->y > bottom) bottom = w.vertices[i]->y;
  }
  // Summed in 64 bits so that a large first row plus count cannot wrap.
  const std::int64_t mask_end = static_cast<std::int64_t>(s.mask_first_row) + s.mask_row_count;
  std::int32_t row = w.vertices[top]->y;
  if (row >= mask_end) return false;
  // The bottom row is exclusive: no pixels are covered on the row of the lowest vertex.
  const std::int32_t stop = static_cast<std::int32_t>(bottom < mask_end ? bottom : mask_end);
  std::int32_t li = top, ri = top;
  RegionEdge l, r;
  if (!region_edge(ring, li, true, l) || !region_edge(ring, ri, false, r)) return false;
  while (row < stop) {
    if (row == l.b->y && !region_edge(ring, li, true, l)) return false;
    if (row == r.b->y && !region_edge(ring, ri, false, r)) return false;
    // Rows above the mask are not tested but are still walked, since the edge positions build up
    // row by row.
    if (row >= s.mask_first_row) {
      // Here a is the exclusive right end and b the first pixel. Edges at 2.5 and 5.0 give b = 3
      // and a = 5, so pixels 3 and 4 are tested; a - b - 1 below zero means the row is empty.
      const std::int32_t a = ceil16(r.x), b = ceil16(l.x);
      if (sub(sub(a, b), 1) >= 0 && s.mask_row_touches(s.mask, row, b, a)) return true;
    }
    l.x = add(l.x, l.dx);
    r.x = add(r.x, r.dx);
    ++row;
  }
  return false;
}

// With clipping off the corners must lie on the surface, or the spans would
// be written outside it.
bool inside_surface(const Target& s, const GFXPolygon& p) {
  for (std::int32_t i = 0; i < p.count; ++i) {
    const GFXPolyVertex& v = *p.vertices[i];
    // A corner may lie exactly at the width or height, since the right and bottom edges are
    // exclusive: x = 320 fills up to pixel 319.
    if (v.x < 0 || v.y < 0 || v.x > s.width || v.y > s.height) return false;
  }
  return true;
}

void clamp_hazes(std::int32_t* hazes, std::int32_t n, std::int32_t haze_max) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (hazes[i] < 0x2000) hazes[i] = 0x2000;
    if (hazes[i] > haze_max) hazes[i] = haze_max;
  }
}

// Shade rows and scaled shades; returns the shades the set-up reads.
const std::int32_t* prepare_shades(const Target& s, const GFXPolygon& p, const GFXPolygon& w,
                                   std::uint32_t flags, unsigned fill, GFXSpanList& list) {
  static std::int32_t scaled[kPoolVertices];
  const std::int32_t levels = std::int32_t{1} << s.shade_bits;
  // Each haze level owns a block of 2^shade_bits rows of 256 bytes. With shade_bits = 5 and
  // haze_index = 2 the block starts at 16384.
  const std::ptrdiff_t block = static_cast<std::ptrdiff_t>(s.haze_index) << (s.shade_bits + 8);
  list.shade_map = s.shade_map;
  list.shade_offset = block;
  if (flags & kPolyShaded) {
    // Scales 16.16 shades so that 1.0 lands on the top level. The x-gradient needs the same
    // factor, which draw_polygon applies for the fast path.
    const std::int32_t k = (levels - 1) & 0xFF;
    for (std::int32_t i = 0; i < w.count; ++i) scaled[i] = mul(k, w.shades[i]);
    return scaled;
  }
  if (fill & 0x10) {
    // One level for the whole polygon, taken from the caller's first vertex because the clip pass
    // does not carry single shades. With 32 levels a shade of 0x8000 gives 31 * 32768 >> 16 = 15,
    // so the offset is block + 3840.
    const std::int32_t level = wrap::sar(mul(levels - 1, p.shades[0]), 16);
    list.shade_offset = block + static_cast<std::ptrdiff_t>(level) * 256;
  }
  return nullptr;
}

// The polygon's own translucency map; false for a level that has none.
bool prepare_translucency(const Target& s, const GFXPolygon& p, GFXSpanList& list) {
  const std::int32_t level = p.translucency;
  if (s.translucency_table == nullptr || level < 1 || level > s.translucency_levels - 2) return false;
  list.translucency_table = s.translucency_table;
  // With first = 16, count = 32 and level 2 this is 8192. The later subtraction of 16 * 256 leaves
  // 4096, and colour 16 then adds its own 4096 to reach the level's first row.
  list.translucency_offset = (static_cast<std::ptrdiff_t>(level - 1) * s.translucent_count) * 256;
  list.translucent_first = s.translucent_first;
  list.translucent_count = s.translucent_count;
  // Rows are indexed by colour - first.
  list.translucency_offset -= static_cast<std::ptrdiff_t>(s.translucent_first) * 256;
  return true;
}

}  // namespace
}  // namespace raster

void draw_polygon(const raster::Target& s, GFXPolygon& p) {
  using namespace raster;
  GFXSpanList& list = gfx_span_list;
  // The AND comes last, so the target can suppress a flag even if the polygon or poly_or sets it.
  // The merged result is stored back and stays in the caller's polygon.
  const std::uint32_t merged = (p.flags | s.poly_or) & s.poly_and;
  p.flags = merged;
  if (merged & kPolyOutline) {
    draw_outline(s, p);
    return;
  }
  const std::uint32_t flags = sanitise_flags(merged);
  if (p.count < 3 || p.count > kMaxVertices || !has_arrays(p, flags) || list.base == nullptr) return;
  const bool pixel_haze = (flags & kPolyPixelHaze) != 0;
  // Both numbers are table indices. A fast affine polygon with one shade has flags 0x12: fill is
  // 18 and becomes 82, step is 2 and becomes 18.
  unsigned fill = (flags & 0x3F) | (pixel_haze ? 1u : 0u);
  unsigned step = (flags & 7) + (pixel_haze ? 8u : 0u);
  // With haze_bits = 3 this is 7 * 65536 + 53248 = 512000, or 7.8125 in 16.16. Together with the
  // floor of 0x2000 it keeps hazes an eighth or more inside the range.
  const std::int32_t haze_max = add(wrap::shl((std::int32_t{1} << s.haze_bits) - 1, 16), 0xD000);

  GFXPolygon copy = p;
  const bool clipping = (s.surface_flags & 1) != 0;
  if (!clipping && !inside_surface(s, p)) return;
  const GFXPolygon& w = clipping ? clip_to_target(s, p, flags) : copy;
  if (w.count < 3) return;
  if ((flags & kPolyRegionTest) && !region_touches(s, w)) return;
  // After clipping these are pool values; without clipping w shares the caller's array, and the
  // clamped hazes remain there.
  if (flags & kPolyHaze) clamp_hazes(w.hazes, w.count, haze_max);

  const std::int32_t* shades = prepare_shades(s, p, w, flags, fill, list);
  if ((fill & 0x20) && !prepare_translucency(s, p, list)) return;
  if (fill & 0x02) list.texture = w.texture->pixels;
  else list.colour = p.colour;
  // Haze and depth share the span's depth word; the haze wins.
  const bool haze_wins = (flags & kPolyHaze) && !pixel_haze;
  const bool prepass = (s.surface_flags & 0x10) && (flags & kPolyDepth) && !haze_wins && s.prepass != nullptr;
  list.haze_shift = (flags & kPolyHaze) ? s.shade_bits + 8 : 0;
  list.pixel_haze = pixel_haze;

  SetupInput in{&w, shades, flags, 0, 0, 0, texel_bounds(p, flags)};
  // Tests the caller's corner count, not the clipped one. A triangle stays planar when clipping
  // gives it more corners, so one set of gradients still holds; w.count then picks the set-up
  // routine. Flat polygons of any size qualify unless the pre-pass needs their depth.
  const bool fast = !pixel_haze && (p.count == 3 || (step == 0 && !prepass));
  if (fast) {
    Gradients g;
    if (step != 0 || (flags & kPolyDepth)) {
      g = x_gradients(p, flags);
      g.dshade = mul(g.dshade, (std::int32_t{1} << s.shade_bits) - 1);
    }
    list.du_dx = g.du, list.dv_dx = g.dv, list.dw_dx = g.dw;
    list.dshade_dx = g.dshade, list.ddepth_dx = g.ddepth;
    in.du_dx = g.du, in.dv_dx = g.dv, in.dw_dx = g.dw;
    const bool walked = w.count == 3 ? triangle_setup(in, list) : fast_polygon_setup(in, list);
    if (!walked) return;
    if ((flags & kPolyTextured) && !(flags & kPolyPerspective)) {
      list.du_dx_fixed = round_i32(list.du_dx);
      list.dv_dx_fixed = round_i32(list.dv_dx);
    }
    step += 16;
    fill += 64;
  } else {
    if (flags & kPolyPerspective) {
      const Gradients g = x_gradients(p, flags);
      list.du_dx = g.du, list.dv_dx = g.dv, list.dw_dx = g.dw;
    }
    if (!generic_setup(in, list)) return;
  }

  const bool masked = (s.surface_flags & 2) != 0;
  // Mask and pre-pass work on finished spans, so they come after set-up, and the step table runs
  // after them and before the fill. An untouched list goes straight to the filler.
  if (masked || prepass) {
    if (masked) {
      // Either callback may be null, and the spans then stay unmasked.
      const auto clip = (flags & kPolyConsumeMask) ? s.mask_consume : s.mask_clip;
      if (clip != nullptr) clip(list, s.mask);
    }
    if (prepass) depth_prepass(list, *s.prepass, fast);
    span_step_table[step](list);
  }
  span_fill_table[fill](s.pixels, s.stride, list);
}

// Skips the target's flag merge and leaves the given colour in the polygon.
void draw_polygon_outline(const raster::Target& s, GFXPolygon& p, std::uint32_t colour) {
  p.colour = colour;
  raster::draw_outline(s, p);
}

namespace {
// The bits are added to p.flags and not taken out afterwards. A caller that reuses a polygon for
// another kind of fill has to reset the flags first.
void draw_with(const raster::Target& s, GFXPolygon& p, std::uint32_t bits) {
  p.flags |= bits;
  draw_polygon(s, p);
}
}  // namespace

void draw_polygon_flat(const raster::Target& s, GFXPolygon& p, std::uint32_t colour) {
  p.colour = colour;
  draw_with(s, p, 0x00);
}
void draw_polygon_shaded(const raster::Target& s, GFXPolygon& p, std::uint32_t colour) {
  p.colour = colour;
  draw_with(s, p, 0x01);
}
void draw_polygon_textured(const raster::Target& s, GFXPolygon& p) { draw_with(s, p, 0x02); }
void draw_polygon_textured_one_shade(const raster::Target& s, GFXPolygon& p) { draw_with(s, p, 0x12); }
void draw_polygon_textured_shaded(const raster::Target& s, GFXPolygon& p) { draw_with(s, p, 0x03); }
void draw_polygon_perspective(const raster::Target& s, GFXPolygon& p) { draw_with(s, p, 0x06); }
void draw_polygon_perspective_one_shade(const raster::Target& s, GFXPolygon& p) { draw_with(s, p, 0x16); }
void draw_polygon_perspective_shaded(const raster::Target& s, GFXPolygon& p) { draw_with(s, p, 0x07); }
