// Perspective textured fillers: exact coordinates at segment ends, affine
// steps between them; and the subdivision length switch.
#include <cmath>

#include "g_poly.h"
#include "g_raster_runs.h"

namespace {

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
  g_thresholds = rows;
  g_threshold_count = count;
}

std::int32_t perspective_subdivision_length(float dw_dx) {
  if (!g_subdivision_on) return raster::kDefaultSubdivision;
  const std::int32_t m = raster::round_i32(std::fabs(static_cast<double>(dw_dx) * 16777216.0));
  if (m == INT32_MIN) return raster::kDefaultSubdivision;  // too steep for any row
  for (std::int32_t i = 0; i < g_threshold_count; ++i)
    if (m < g_thresholds[i].threshold) return clamp_length(g_thresholds[i].length);
  return raster::kDefaultSubdivision;
}

namespace raster {

template <unsigned Index>
void fill_perspective(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  constexpr bool may_pixel_haze = (Index & 0x3F) == 23;
  const std::uint8_t* const tex = list.texture;
  const std::int32_t sub = perspective_subdivision_length(list.dw_dx);
  const bool pixel_haze = may_pixel_haze && list.pixel_haze && list.haze_shift != 0;
  const unsigned haze_shift = static_cast<unsigned>(list.haze_shift);
  const TranslucentRows* trans = (Index & 0x20) != 0 ? &translucent_rows(list) : nullptr;
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const double du = fast ? list.du_dx : s.interp.du.f;
    const double dv = fast ? list.dv_dx : s.interp.dv.f;
    const double dw = fast ? list.dw_dx : s.interp.dw.f;
    const std::int32_t dshade = fast ? list.dshade_dx : s.interp.d_shade;
    const std::uint8_t* const span_rows = span_shade_rows(list, s.interp.depth);
    const std::uint8_t* const haze_base = list.shade_map + list.shade_offset;
    std::int32_t haze = s.interp.depth;
    std::int32_t shade = s.interp.shade;
    float U = s.interp.u.f, V = s.interp.v.f, W = s.interp.w.f;
    double z = 1.0 / static_cast<double>(W);
    double ua = static_cast<double>(U) * z, va = static_cast<double>(V) * z;
    const std::int32_t count = s.count_m1 + 1;
    std::int32_t n = count <= sub ? count : sub - (static_cast<std::int32_t>(wrap::neg(s.x)) & 3);
    std::uint8_t* p = row + s.x;
    for (std::int32_t left = count; left > 0; left -= n, n = left < sub ? left : sub) {
      const float U2 = static_cast<float>(U + n * du);
      const float V2 = static_cast<float>(V + n * dv);
      const float W2 = static_cast<float>(W + n * dw);
      const double z2 = 1.0 / static_cast<double>(W2);
      const double ub = static_cast<double>(U2) * z2, vb = static_cast<double>(V2) * z2;
      const double rn = recip_float(n);
      std::int32_t u = round_i32(ua), v = round_i32(va);
      const std::int32_t su = round_i32((ub - ua) * rn), sv = round_i32((vb - va) * rn);
      if (pixel_haze) {
        for (std::int32_t i = 0; i < n; ++i, ++p) {
          const std::uint8_t* rows = haze_base + (static_cast<std::ptrdiff_t>(haze >> 16) << haze_shift);
          put_texel<Index>(list, p, tex[texel_offset(u, v)], rows, shade);
          u = add(u, su);
          v = add(v, sv);
          shade = add(shade, dshade);
          haze = add(haze, s.interp.d_depth);
        }
      } else {
        texel_run<Index>(list, p, n, AffineRun{u, v, su, sv, shade, dshade}, span_rows, trans);
        p += n;
        shade = add(shade, mul(dshade, n));
      }
      U = U2, V = V2, W = W2;
      ua = ub, va = vb;
    }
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
