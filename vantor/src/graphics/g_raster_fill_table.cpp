// The filler table: one specialised routine per fill index; every index
// that no flag combination should form draws nothing.
#include "g_raster_fills.h"
#include "v_assert.h"

namespace raster {
namespace {

// Binds each of the 128 fill indices to an optimised filler at compile time, through filler_for
// and FastSet. The low six bits choose the family, and kFillFast selects the fast form where the
// family has one. Indices without a filler share one routine that leaves the pixels untouched and
// reports a warning on its first call only.
void hole(std::uint8_t*, std::int32_t, GFXSpanList&) {
  static bool warned = false;
  if (!warned) {
    warned = true;
    vantor_assert().report(ASSERT_WARNING, "g_raster_fill_table", "fill combination without a filler; nothing drawn",
                           __LINE__);
  }
}

struct FastSet {
  static constexpr GFXSpanFiller flat = fill_flat;
  static constexpr GFXSpanFiller flat_pixel_haze = fill_flat_pixel_haze;
  static constexpr GFXSpanFiller translucent_flat = fill_translucent_flat;
  static constexpr GFXSpanFiller hole = raster::hole;
  template <bool Fast>
  static constexpr GFXSpanFiller shaded_flat = fill_shaded_flat<Fast>;
  template <unsigned I>
  static constexpr GFXSpanFiller affine = fill_affine<I>;
  template <unsigned I>
  static constexpr GFXSpanFiller perspective = fill_perspective<I>;
};

}  // namespace

}  // namespace raster

// Entry 23 is a perspective filler, but its fast twin 87 is a hole.
const GFXSpanFiller span_fill_table[128] = {
#define E(i) raster::filler_for<i, raster::FastSet>()
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
    E8(0),  E8(8),  E8(16), E8(24), E8(32), E8(40), E8(48), E8(56),
    E8(64), E8(72), E8(80), E8(88), E8(96), E8(104), E8(112), E8(120),
#undef E8
#undef E
};
