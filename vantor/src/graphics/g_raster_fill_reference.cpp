// The plain span fillers: one pixel at a time, exactly as the numeric rules
// read. The optimised fillers must write the same bytes (tests compare them).
#include <cstring>

#include "g_poly.h"
#include "g_raster_fills.h"

namespace raster::reference {
namespace {

// Draws spans one pixel at a time and gathers the fillers in a 128-entry table indexed by fill
// index. The fillers walk the list with for_each_span; the textured ones pass their pixels to
// texel_pixels, which applies the index's shade, transparency and translucency rules. PlainSet
// names the fillers for filler_for, which picks one for each index at compile time. Adding
// kFillFast to an index makes the shaded and textured fillers take their steps from the list
// instead of from each span.
void fill_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t colour = static_cast<std::uint8_t>(list.colour);
    // The haze is taken once, from the span's starting depth, so a hazed flat span still has a
    // single colour.
    const std::uint8_t c = list.haze_shift == 0 ? colour : span_shade_rows(list, s.interp.depth)[colour];
    for (std::int32_t i = 0; i <= s.count_m1; ++i) row[s.x + i] = c;
  });
}

void fill_translucent_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    std::uint8_t* p = row + s.x;
    const std::uint8_t* map = translucency_row(list, list.colour & 0xFF);
    for (std::int32_t i = 0; i <= s.count_m1; ++i)
      p[i] = map != nullptr ? map[p[i]] : static_cast<std::uint8_t>(list.colour);
  });
}

template <bool Fast>
void fill_shaded_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t* base = list.shade_map + list.shade_offset + (list.colour & 0xFF);
    const std::int32_t step = Fast ? list.dshade_dx : s.interp.d_shade;
    std::int32_t shade = s.interp.shade;
    // Each pixel's row is the whole part of its 16.16 shade, kept to eight bits: from 0x38000 with
    // a step of 0x8000, four pixels read rows 3, 4, 4 and 5.
    for (std::int32_t i = 0; i <= s.count_m1; ++i, shade = add(shade, step)) row[s.x + i] = base[byte16(shade) << 8];
  });
}

template <unsigned Index>
void fill_affine(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    std::int32_t shade = s.interp.shade, haze = s.interp.depth;
    // The zero haze step and the false flag keep every pixel on the shade rows of the span's
    // starting depth.
    texel_pixels<Index>(list, row + s.x, s.count_m1 + 1, s.interp.u.i, s.interp.v.i,
                        fast ? list.du_dx_fixed : s.interp.du.i, fast ? list.dv_dx_fixed : s.interp.dv.i, shade,
                        fast ? list.dshade_dx : s.interp.d_shade, haze, 0, span_shade_rows(list, s.interp.depth),
                        false);
  });
}

template <unsigned Index>
void fill_perspective(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  const std::int32_t sub = perspective_subdivision_length(list.dw_dx);
  const bool pixel_haze = (Index & 0x3F) == 23 && list.pixel_haze && list.haze_shift != 0;
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t* const rows = span_shade_rows(list, s.interp.depth);
    const std::int32_t dshade = fast ? list.dshade_dx : s.interp.d_shade;
    std::int32_t shade = s.interp.shade, haze = s.interp.depth;
    for_each_perspective_segment<fast>(
        list, s, row, sub,
        [&](std::uint8_t* p, std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t su, std::int32_t sv) {
          // shade and haze go in by reference and come back advanced by n steps, so each segment
          // carries on where the previous one ended.
          texel_pixels<Index>(list, p, n, u, v, su, sv, shade, dshade, haze, s.interp.d_depth, rows, pixel_haze);
        });
  });
}

void hole(std::uint8_t*, std::int32_t, GFXSpanList&) {}

struct PlainSet {
  static constexpr GFXSpanFiller flat = fill_flat;
  // Per-pixel haze has one form only.
  static constexpr GFXSpanFiller flat_pixel_haze = raster::fill_flat_pixel_haze;
  static constexpr GFXSpanFiller translucent_flat = fill_translucent_flat;
  // Qualified because the member's own name is already in scope in its initialiser and would be
  // found first.
  static constexpr GFXSpanFiller hole = reference::hole;
  template <bool Fast>
  static constexpr GFXSpanFiller shaded_flat = fill_shaded_flat<Fast>;
  template <unsigned I>
  static constexpr GFXSpanFiller affine = fill_affine<I>;
  template <unsigned I>
  static constexpr GFXSpanFiller perspective = fill_perspective<I>;
};

}  // namespace
}  // namespace raster::reference

// The position in the list is the fill index, so the blocks of eight must stay in order: entry 65
// is family 1 plus kFillFast and gets the fast shaded filler.
const GFXSpanFiller span_fill_reference_table[128] = {
#define E(i) raster::filler_for<i, raster::reference::PlainSet>()
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
    E8(0),  E8(8),  E8(16), E8(24), E8(32), E8(40), E8(48), E8(56),
    E8(64), E8(72), E8(80), E8(88), E8(96), E8(104), E8(112), E8(120),
#undef E8
#undef E
};
