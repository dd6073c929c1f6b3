// Flat, hazed flat, translucent flat and shaded flat fillers.
#include <cstring>

#include "g_raster_lookup.h"
#include "g_raster_runs.h"

namespace raster {
namespace {

void fill_flat_span(const GFXSpanList& list, const GFXSpan& s, std::uint8_t* row) {
  const std::uint8_t colour = static_cast<std::uint8_t>(list.colour);
  std::uint8_t* p = row + s.x;
  const std::size_t n = static_cast<std::size_t>(s.count_m1) + 1;
  if (list.haze_shift == 0) {
    std::memset(p, colour, n);
    return;
  }
  std::memset(p, span_shade_rows(list, s.interp.depth)[colour], n);
}

// Per-pixel haze: within address-aligned groups of four, the haze is sampled
// at the first and third pixel, each sample serving two pixels.
void fill_pixel_haze_span(const GFXSpanList& list, const GFXSpan& s, std::uint8_t* row) {
  const std::uint8_t colour = static_cast<std::uint8_t>(list.colour);
  const std::uint8_t* base = list.shade_map + list.shade_offset;
  const unsigned shift = static_cast<unsigned>(list.haze_shift);
  const std::int32_t step = s.interp.d_depth;
  const std::int32_t step2 = mul(step, 2);
  std::int32_t haze = s.interp.depth;
  std::uint8_t* p = row + s.x;
  std::uint8_t* const end = p + s.count_m1 + 1;
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end - 1);
  const std::uintptr_t group_limit = (last - 4) & ~std::uintptr_t{3};
  auto shaded = [&](std::int32_t h) {
    return base[(static_cast<std::ptrdiff_t>(h >> 16) << shift) + colour];
  };
  if (reinterpret_cast<std::uintptr_t>(p) <= group_limit) {
    for (; (reinterpret_cast<std::uintptr_t>(p) & 3) != 0; ++p, haze = add(haze, step)) *p = shaded(haze);
    for (; reinterpret_cast<std::uintptr_t>(p) <= group_limit; p += 4) {
      p[0] = p[1] = shaded(haze);
      haze = add(haze, step2);
      p[2] = p[3] = shaded(haze);
      haze = add(haze, step2);
    }
  }
  for (; p < end; ++p, haze = add(haze, step)) *p = shaded(haze);
}

// Eight pixels a word: the loads of a word's pixels do not wait for the
// stores of the one before. From pixel `from` on.
void translucent_pixels(std::uint8_t* p, std::size_t from, std::size_t n, const std::uint8_t* map) {
  std::size_t i = from;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    std::uint64_t out = 0;
    for (unsigned k = 0; k < 64; k += 8) out |= static_cast<std::uint64_t>(map[(w >> k) & 0xFF]) << k;
    std::memcpy(p + i, &out, 8);
  }
  for (; i < n; ++i) p[i] = map[p[i]];
}

// Spans this long take the wide lookups (the table is prepared once a list).
constexpr std::size_t kWideSpan = 32;

// The shade rows of one colour, gathered into one column as spans need
// them (entries 256.. repeat the first 16 so any 16 rows are contiguous).
class ShadeColumn {
 public:
  explicit ShadeColumn(const std::uint8_t* base) : base_(base) {}

  // The column holding rows r0..r1 (16.16 shades' whole parts, any order,
  // every row between them read by the span).
  const std::uint8_t* with_rows(std::int64_t r0, std::int64_t r1) {
    const std::int64_t low = r0 < r1 ? r0 : r1;
    const std::int64_t count = (r0 < r1 ? r1 - r0 : r0 - r1) + 1;
    const unsigned first = static_cast<unsigned>(low & 0xFF);
    if (count >= 256) {
      add_rows(0, 256);
    } else {
      const unsigned end = first + static_cast<unsigned>(count);
      add_rows(first, end < 256 ? end : 256);
      if (end > 256) add_rows(0, end - 256);
    }
    return column_;
  }

 private:
  void add_rows(unsigned lo, unsigned hi) {
    for (unsigned w = lo / 64; w * 64 < hi; ++w) {
      const unsigned a = lo > w * 64 ? lo - w * 64 : 0, b = hi - w * 64 < 64 ? hi - w * 64 : 64;
      const std::uint64_t want = (b - a == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (b - a)) - 1)) << a;
      for (std::uint64_t missing = want & ~have_[w]; missing != 0; missing &= missing - 1) {
        const unsigned r = w * 64 + static_cast<unsigned>(__builtin_ctzll(missing));
        column_[r] = base_[static_cast<std::size_t>(r) << 8];
        if (r < 16) column_[256 + r] = column_[r];
      }
      have_[w] |= want;
    }
  }

  const std::uint8_t* base_;
  std::uint8_t column_[256 + 16] = {};
  std::uint64_t have_[4] = {};
};

// A small step keeps each shade row for a run of pixels: those are filled
// whole. Larger steps look each pixel's row up: in the colour's gathered
// shade column where the span is long and every row between its ends is
// read, else in the map.
template <bool Fast>
void fill_shaded_span(const GFXSpanList& list, const GFXSpan& s, std::uint8_t* row, ShadeColumn* column) {
  // Runs of 64 pixels or more where the wide lookups run, else of 8 or more.
  const std::int32_t run_step = column != nullptr ? 0x400 : 0x2000;
  const std::uint8_t* base = list.shade_map + list.shade_offset + (list.colour & 0xFF);
  const std::int32_t step = Fast ? list.dshade_dx : s.interp.d_shade;
  std::int32_t shade = s.interp.shade;
  std::uint8_t* p = row + s.x;
  std::int32_t left = s.count_m1 + 1;
  if (step >= -run_step && step <= run_step) {
    while (left > 0) {
      const std::int32_t frac = shade & 0xFFFF;
      std::int32_t k = left;
      if (step > 0) k = (0x10000 - frac + step - 1) / step;
      else if (step < 0) k = frac / -step + 1;
      if (k > left) k = left;
      std::memset(p, base[byte16(shade) << 8], static_cast<std::size_t>(k));
      shade = add(shade, mul(step, k));
      p += k;
      left -= k;
    }
    return;
  }
  std::int32_t i = 0;
  if (column != nullptr && left >= static_cast<std::int32_t>(kWideSpan) && step >= -0x10000 && step <= 0x10000) {
    const std::int64_t last = static_cast<std::int64_t>(shade) + static_cast<std::int64_t>(step) * (left - 1);
    i = wide_lookup_shades(p, left, column->with_rows(shade >> 16, last >> 16), shade, step);
    shade = add(shade, mul(step, i));
  }
#if defined(__SSE2__)
  __m128i ss = _mm_setr_epi32(shade, add(shade, step), add(shade, mul(step, 2)), add(shade, mul(step, 3)));
  const __m128i step4 = _mm_set1_epi32(mul(step, 4)), high = _mm_set1_epi32(0xFF00);
  const std::int32_t from = i;
  for (; i + 4 <= left; i += 4) {
    const __m128i rows = _mm_and_si128(_mm_srli_epi32(ss, 8), high);
    const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(rows));
    const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(rows, rows)));
    const std::uint32_t word = std::uint32_t{base[lo & 0xFFFF]} | std::uint32_t{base[lo >> 32]} << 8 |
                               std::uint32_t{base[hi & 0xFFFF]} << 16 | std::uint32_t{base[hi >> 32]} << 24;
    std::memcpy(p + i, &word, 4);
    ss = _mm_add_epi32(ss, step4);
  }
  shade = add(shade, mul(step, i - from));
#endif
  for (; i < left; ++i, shade = add(shade, step)) p[i] = base[byte16(shade) << 8];
}

}  // namespace

void fill_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list,
                [&](const GFXSpan& s, std::uint8_t* row) { fill_flat_span(list, s, row); });
}

void fill_flat_pixel_haze(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  if (!list.pixel_haze || list.haze_shift == 0) {
    fill_flat(pixels, stride, list);
    return;
  }
  for_each_span(pixels, stride, list,
                [&](const GFXSpan& s, std::uint8_t* row) { fill_pixel_haze_span(list, s, row); });
}

void fill_translucent_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  const std::uint8_t* map = translucency_row(list, list.colour & 0xFF);
  if (map == nullptr) {
    for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
      std::memset(row + s.x, static_cast<std::uint8_t>(list.colour), static_cast<std::size_t>(s.count_m1) + 1);
    });
    return;
  }
  WideTable table;
  bool prepared = false;
  const bool wide = wide_lookup_available();
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    std::uint8_t* p = row + s.x;
    const std::size_t n = static_cast<std::size_t>(s.count_m1) + 1;
    std::size_t done = 0;
    if (wide && n >= kWideSpan) {
      if (!prepared) prepare_wide_table(table, map);
      prepared = true;
      done = wide_lookup_in_place(p, n, table);
    }
    translucent_pixels(p, done, n, map);
  });
}

template <bool Fast>
void fill_shaded_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  ShadeColumn column(list.shade_map + list.shade_offset + (list.colour & 0xFF));
  ShadeColumn* const wide = wide_lookup_available() ? &column : nullptr;
  for_each_span(pixels, stride, list,
                [&](const GFXSpan& s, std::uint8_t* row) { fill_shaded_span<Fast>(list, s, row, wide); });
}
template void fill_shaded_flat<false>(std::uint8_t*, std::int32_t, GFXSpanList&);
template void fill_shaded_flat<true>(std::uint8_t*, std::int32_t, GFXSpanList&);

}  // namespace raster
