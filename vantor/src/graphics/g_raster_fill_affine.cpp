// Affine textured fillers, generic (span steps) and fast (polygon gradients),
// and the translucency rows the textured fillers share.
#include <array>

#include "g_raster_runs.h"

namespace raster {
namespace {

// Draws affine textured spans and supplies the lookup rows for translucent texels. fill_affine is
// compiled once per table index, so choices such as fast or translucent cost nothing per pixel; it
// gathers each span's start and steps and leaves the pixels to texel_run. translucent_rows keeps a
// per-thread set of 256 row pointers, falling back on the constant rows built here.
struct FixedRows {
  std::array<std::uint8_t, 256> identity;
  std::array<std::array<std::uint8_t, 256>, 256> colour;  // row c is all c
};

const FixedRows& fixed_rows() {
  static const FixedRows rows = [] {
    FixedRows r{};
    for (unsigned i = 0; i < 256; ++i) {
      r.identity[i] = static_cast<std::uint8_t>(i);
      r.colour[i].fill(static_cast<std::uint8_t>(i));
    }
    return r;
  }();
  return rows;
}

}  // namespace

const TranslucentRows& translucent_rows(const GFXSpanList& list) {
  struct Cache {
    TranslucentRows rows;
    const std::uint8_t* table = nullptr;
    std::ptrdiff_t offset = 0;
    std::int32_t first = 0, count = -1;
  };
  static thread_local Cache cache;
  // The rows are rebuilt when table, offset or colour range differ. Changing the table's bytes in
  // place needs no rebuild, as the rows are pointers. The returned reference shows the new rows
  // after a later call on the same thread.
  if (cache.table != list.translucency_table || cache.offset != list.translucency_offset ||
      cache.first != list.translucent_first || cache.count != list.translucent_count) {
    const FixedRows& fixed = fixed_rows();
    for (std::uint32_t c = 0; c < 256; ++c) {
      // Colour 0 gets the identity row, which leaves the looked-up value as it was. A colour
      // without a map gets a row filled with itself, so colour 7 yields 7 whatever lies beneath.
      const std::uint8_t* map = c == 0 ? fixed.identity.data() : translucency_row(list, c);
      cache.rows.row[c] = map != nullptr ? map : fixed.colour[c].data();
    }
    cache.table = list.translucency_table;
    cache.offset = list.translucency_offset;
    cache.first = list.translucent_first;
    cache.count = list.translucent_count;
  }
  return cache.rows;
}

template <unsigned Index>
void fill_affine(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  const TranslucentRows* trans = (Index & 0x20) != 0 ? &translucent_rows(list) : nullptr;
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    // Fast spans take their steps from the list, since these are constant across the polygon;
    // generic spans carry their own.
    const AffineRun run{s.interp.u.i,
                        s.interp.v.i,
                        fast ? list.du_dx_fixed : s.interp.du.i,
                        fast ? list.dv_dx_fixed : s.interp.dv.i,
                        s.interp.shade,
                        fast ? list.dshade_dx : s.interp.d_shade};
    texel_run<Index>(list, row + s.x, s.count_m1 + 1, run, span_shade_rows(list, s.interp.depth), trans);
  });
}

#define RASTER_AFFINE(i) \
  template void fill_affine<i>(std::uint8_t*, std::int32_t, GFXSpanList&); \
  template void fill_affine<i + 64>(std::uint8_t*, std::int32_t, GFXSpanList&);
// Each line instantiates an index and its fast twin, so 18 also provides 82. An index used
// elsewhere must be listed here, as the template body is visible in this source alone.
RASTER_AFFINE(2)
RASTER_AFFINE(3)
RASTER_AFFINE(10)
RASTER_AFFINE(18)
RASTER_AFFINE(26)
RASTER_AFFINE(34)
RASTER_AFFINE(42)
#undef RASTER_AFFINE

}  // namespace raster
