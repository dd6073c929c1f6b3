// Perspective textured fillers: exact coordinates at segment ends, affine
// steps between them; and the subdivision length switch.
#include <cmath>

#include "g_poly.h"
#include "g_raster_runs.h"

namespace {

// Draws textured spans in perspective by cutting each one into segments and stepping texel
// coordinates in straight lines inside a segment. The segment length is chosen once per span list
// from the gradient of w: either the default or a row of the active threshold table. The switch
// and the table are shared state that fill_perspective reads at the start of a call, so a change
// takes effect from the next list drawn.
constexpr raster::SubdivisionRow kDefaultThresholds[] = {{4, 512}, {5, 64}, {6, 32}, {100, 28}};

bool g_subdivision_on = false;
const raster::SubdivisionRow* g_thresholds = kDefaultThresholds;
std::int32_t g_threshold_count = 4;

// Lengths outside 1..512 would overrun the reciprocal table or never end.
std::int32_t clamp_length(std::int32_t n) {
  return n < 1 ? 1 : (n > raster::kMaxSubdivision ? raster::kMaxSubdivision : n);
}

}  // namespace

bool set_perspective_subdivision(bool on) {
  const bool previous = g_subdivision_on;
  g_subdivision_on = on;
  return previous;
}

bool perspective_subdivision() { return g_subdivision_on; }

void set_perspective_thresholds(const raster::SubdivisionRow* rows, std::int32_t count) {
  if (rows == nullptr || count < 1) {
    g_thresholds = kDefaultThresholds;
    g_threshold_count = 4;
    return;
  }
  // The pointer is kept and the rows are not copied, so the array must stay alive until another
  // table or the defaults replace it.
  g_thresholds = rows;
  g_threshold_count = count;
}

std::int32_t perspective_subdivision_length(float dw_dx) {
  if (!g_subdivision_on) return raster::kDefaultSubdivision;
  const std::int32_t m = raster::round_i32(std::fabs(static_cast<double>(dw_dx) * 16777216.0));
  // INT32_MIN would compare below a positive threshold and pick the first row's length, so it is
  // caught before the search.
  if (m == INT32_MIN) return raster::kDefaultSubdivision;  // too steep for any row
  // The first row whose threshold exceeds m wins, so rows belong in ascending order: with the
  // defaults, m = 4 fails the first row and gives 64, and m = 100 matches none.
  for (std::int32_t i = 0; i < g_threshold_count; ++i)
    if (m < g_thresholds[i].threshold) return clamp_length(g_thresholds[i].length);
  return raster::kDefaultSubdivision;
}

namespace raster {

template <unsigned Index>
void fill_perspective(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  const std::int32_t sub = perspective_subdivision_length(list.dw_dx);
  const bool pixel_haze = (Index & 0x3F) == 23 && list.pixel_haze && list.haze_shift != 0;
  const TranslucentRows* trans = (Index & 0x20) != 0 ? &translucent_rows(list) : nullptr;
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t* const rows = span_shade_rows(list, s.interp.depth);
    const std::int32_t dshade = fast ? list.dshade_dx : s.interp.d_shade;
    std::int32_t shade = s.interp.shade, haze = s.interp.depth;
    for_each_perspective_segment<fast>(
        list, s, row, sub,
        [&](std::uint8_t* p, std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t su, std::int32_t sv) {
          if (pixel_haze) {
            texel_pixels<Index>(list, p, n, u, v, su, sv, shade, dshade, haze, s.interp.d_depth, rows, true);
            return;
          }
          texel_run<Index>(list, p, n, AffineRun{u, v, su, sv, shade, dshade}, rows, trans);
          // texel_run gets the shade by value, so it is advanced here; texel_pixels moves shade
          // and haze itself through references.
          shade = add(shade, mul(dshade, n));
        });
  });
}

#define RASTER_PERSP(i) template void fill_perspective<i>(std::uint8_t*, std::int32_t, GFXSpanList&);
#define RASTER_PERSP2(i) RASTER_PERSP(i) RASTER_PERSP(i + 64)
RASTER_PERSP2(6)
RASTER_PERSP2(7)
RASTER_PERSP2(14)
RASTER_PERSP2(15)
RASTER_PERSP2(22)
RASTER_PERSP(23)
RASTER_PERSP2(30)
RASTER_PERSP2(38)
RASTER_PERSP2(46)
#undef RASTER_PERSP2
#undef RASTER_PERSP

}  // namespace raster
