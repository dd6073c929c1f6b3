#pragma once
// Internal to the rasterizer: the span walk every filler shares and the
// per-span lookups, as templates over the fill index bits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "g_span.h"
#include "raster_math.h"

namespace raster {

inline constexpr unsigned kFillFast = 64;

// Fill index families (index & 0x3F) that have a filler.
constexpr bool is_flat_fill(unsigned f) { return f == 0 || f == 16 || f == 17; }
constexpr bool is_affine_fill(unsigned f) {
  return f == 2 || f == 3 || f == 10 || f == 18 || f == 26 || f == 34 || f == 42;
}
constexpr bool is_perspective_fill(unsigned f) {
  return f == 6 || f == 7 || f == 14 || f == 15 || f == 22 || f == 23 || f == 30 || f == 38 || f == 46;
}

// Visits every drawable span with its row address.
template <typename SpanFn>
inline void for_each_span(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list, SpanFn&& fn) {
  std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(list.first_row) * stride;
  for (GFXSpan* s = list.first; s != nullptr; s = s->next) {
    if (s->flags & kSpanNewRow) row += stride;
    if (s->flags & kSpanEmpty) continue;
    fn(*s, row);
  }
}

// Shade row base of a span: the list's base plus the span's haze block.
[[nodiscard]] inline const std::uint8_t* span_shade_rows(const GFXSpanList& list, std::int32_t haze) {
  const std::uint8_t* base = list.shade_map + list.shade_offset;
  if (list.haze_shift != 0) base += static_cast<std::ptrdiff_t>(haze >> 16) << list.haze_shift;
  return base;
}

// The translucency row of a source colour, or null for a colour the map has
// no row for (the source is then drawn as it is).
[[nodiscard]] inline const std::uint8_t* translucency_row(const GFXSpanList& list, std::uint32_t c) {
  if (c - static_cast<std::uint32_t>(list.translucent_first) >=
      static_cast<std::uint32_t>(list.translucent_count))
    return nullptr;
  // The offset alone may point before the table; only offset + row is inside it.
  return list.translucency_table + (list.translucency_offset + static_cast<std::ptrdiff_t>(c) * 256);
}

}  // namespace raster

namespace raster {

// Filler families (each takes pixels, stride, span list).
void fill_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
void fill_flat_pixel_haze(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
void fill_translucent_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
template <bool Fast>
void fill_shaded_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
template <unsigned Index>
void fill_affine(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
template <unsigned Index>
void fill_perspective(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);

// Writes one textured pixel under the fill index's rules (shade, one shade
// level, transparent, translucent). rows is the span's shade row base.
template <unsigned Index>
inline void put_texel(const GFXSpanList& list, std::uint8_t* dst, std::uint8_t t,
                      const std::uint8_t* rows, std::int32_t shade) {
  constexpr unsigned f = Index & 0x3F;
  if constexpr ((f & 0x20) != 0) {
    if (t == 0) return;
    const std::uint8_t* map = translucency_row(list, t);
    *dst = map != nullptr ? map[*dst] : t;
  } else {
    if constexpr ((f & 0x08) != 0) {
      if (t == 0) return;
    }
    if constexpr ((f & 0x10) != 0) {
      *dst = rows[t];
    } else if constexpr ((f & 0x01) != 0) {
      *dst = rows[(byte16(shade) << 8) + t];
    } else {
      *dst = t;
    }
  }
}

}  // namespace raster
