// Span fillers on hand-made span lists: generic and fast forms agree, probe
// fixtures show what each pixel computed, and nothing outside the spans moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "g_poly.h"
#include "raster_math.h"

namespace {

// The guard rows above and below hold kGuardByte, so a write that strays up to four rows off the
// canvas lands in memory the test owns and can compare.
constexpr std::int32_t kStride = 320, kRows = 40, kGuardRows = 4;
constexpr std::uint8_t kGuardByte = 0xEE;

struct Canvas {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>((kRows + 2 * kGuardRows) * kStride, kGuardByte);
  // Row 0 starts after the upper guard, so at() takes canvas coordinates while a direct index into
  // bytes must add kGuardRows to the row.
  [[nodiscard]] std::uint8_t* pixels() { return bytes.data() + kGuardRows * kStride; }
  [[nodiscard]] std::uint8_t at(std::int32_t x, std::int32_t y) { return pixels()[y * kStride + x]; }
};

// Shade map whose bytes are their own rows (4 haze blocks of 16 rows, padded).
std::vector<std::uint8_t> row_probe_shades() {
  // 320 rows leave room for a shade byte of 255 on top of 64 rows of haze. The row number wraps in
  // its byte, so row 256 reads back as 0.
  std::vector<std::uint8_t> m((64 + 256) * 256);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i >> 8);
  return m;
}

// Texture whose texels are their own u coordinate, except a hole of zeros.
std::vector<std::uint8_t> u_probe_texture() {
  std::vector<std::uint8_t> t(256 * 256);
  // The low eight bits of the index are u, so the only transparent texels are those in the column
  // at u = 0.
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i & 0xFF);
  return t;
}

// Links hand-made records into the list the fillers walk. The next pointers and list.base point
// into this object's own records, so records must not grow after construction and the object must
// not be copied.
struct Spans {
  std::vector<GFXSpan> records;
  GFXSpanList list;
  explicit Spans(std::vector<GFXSpan> rs) : records(std::move(rs)) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
      // Each record after the first moves down a row, so record i belongs to row first_row + i.
      // The flag is OR-ed in to keep a kSpanEmpty the test has set.
      if (i > 0) records[i].flags |= kSpanNewRow;
    }
    list.base = list.first = records.data();
    list.capacity = static_cast<std::int32_t>(records.size()) + 1;
    list.row_count = static_cast<std::int32_t>(records.size());
  }
};

// The record holds the count less one, so the last pixel is x + count_m1 and count must be at
// least 1.
GFXSpan span(std::int32_t x, std::int32_t count) {
  GFXSpan s{};
  s.x = x;
  s.count_m1 = count - 1;
  return s;
}

// ---- generic and fast forms ------------------------------------------------

class FillForms : public ::testing::TestWithParam<unsigned> {};

// Runs the generic form at index and the fast form at index + 64 on the same data. Fast forms take
// their steps from the list and generic ones from each span, so the test gives both the same
// steps; unequal steps would make them differ.
TEST_P(FillForms, GenericAndFastWriteTheSameBytes) {
  const unsigned index = GetParam();
  const std::vector<std::uint8_t> shades = row_probe_shades();
  std::vector<std::uint8_t> texture(256 * 256), trans(3 * 64 * 256);
  std::mt19937 rng(index);
  for (auto& b : texture) b = static_cast<std::uint8_t>(rng() % 7 == 0 ? 0 : rng());
  for (auto& b : trans) b = static_cast<std::uint8_t>(rng());
  const bool persp = (index & 4) != 0;
  const float du = persp ? 0.0021f : 0.0f, dv = persp ? -0.0017f : 0.0f, dw = persp ? 1.0e-5f : 0.0f;
  const std::int32_t idu = 0x13A71, idv = -0x9C40, dshade = 0x0C00;

  std::vector<GFXSpan> rs;
  for (std::int32_t row = 0; row < kRows; ++row) {
    // Starts of 0 to 99 and counts of 1 to 200 keep the last pixel at column 299 or less, inside
    // the row.
    GFXSpan s = span(static_cast<std::int32_t>(rng() % 100), 1 + static_cast<std::int32_t>(rng() % 200));
    if (row % 9 == 4) s.flags = kSpanEmpty;
    // The start is below 4.0 in 16.16 and 199 steps of 0x0C00 add about 9.3, so the shade reaches
    // row 13 at most.
    s.interp.shade = static_cast<std::int32_t>(rng() % 0x40000);
    s.interp.d_shade = dshade;
    s.interp.depth = static_cast<std::int32_t>(rng() % 0x40000);
    if (persp) {
      s.interp.w.f = 0.5f + static_cast<float>(rng() % 100) / 100.0f;
      // u and v are stored multiplied by w because the filler divides by w again; the quotient is
      // a texel position below 256 in 16.16.
      s.interp.u.f = static_cast<float>(rng() % (256 << 16)) * s.interp.w.f;
      s.interp.v.f = static_cast<float>(rng() % (256 << 16)) * s.interp.w.f;
      s.interp.du.f = du * 65536.0f, s.interp.dv.f = dv * 65536.0f, s.interp.dw.f = dw;
    } else {
      s.interp.u.i = static_cast<std::int32_t>(rng());
      s.interp.v.i = static_cast<std::int32_t>(rng());
      s.interp.du.i = idu, s.interp.dv.i = idv;
    }
    rs.push_back(s);
  }
  Spans spans(rs);
  GFXSpanList& l = spans.list;
  l.first_row = 0;
  l.colour = 40;
  l.texture = texture.data();
  l.shade_map = shades.data();
  // The base lies 16 rows into the map. With a haze_shift of 12 one whole haze step is 4096 bytes,
  // or 16 rows, so the deepest haze here, just under 4.0, reads row 16 + 3 * 16 = 64.
  l.shade_offset = 16 * 256;
  l.haze_shift = (index & 0x10) ? 12 : 0;
  l.translucency_table = trans.data();
  // The offset cancels the first translucent colour: colour 32 gives -32 * 256 + 32 * 256 = 0, the
  // table's first row, and colour 95 gives row 63.
  l.translucency_offset = -32 * 256;
  l.translucent_first = 32, l.translucent_count = 64;
  l.du_dx = du * 65536.0f, l.dv_dx = dv * 65536.0f, l.dw_dx = dw;
  l.du_dx_fixed = idu, l.dv_dx_fixed = idv, l.dshade_dx = dshade;

  Canvas generic, fast;
  // Both canvases must start alike for the later comparison. Since 7 is odd, the pattern runs
  // through all 256 byte values, which gives the translucent fills varied bytes to mix with.
  for (std::int32_t i = 0; i < kRows * kStride; ++i)
    generic.pixels()[i] = fast.pixels()[i] = static_cast<std::uint8_t>(i * 7);
  // The copy is taken after the pattern is in place and includes the guard rows, which is why the
  // lookup further down adds kGuardRows.
  const std::vector<std::uint8_t> before = generic.bytes;
  span_fill_table[index](generic.pixels(), kStride, l);
  span_fill_table[index + 64](fast.pixels(), kStride, l);
  EXPECT_EQ(generic.bytes, fast.bytes);
  EXPECT_NE(generic.bytes, before) << "filler drew nothing";
  for (std::int32_t i = 0; i < kGuardRows * kStride; ++i) {
    ASSERT_EQ(generic.bytes[i], kGuardByte);
    ASSERT_EQ(generic.bytes[generic.bytes.size() - 1 - i], kGuardByte);
  }
  // Outside the spans nothing changes.
  for (std::int32_t row = 0; row < kRows; ++row) {
    const GFXSpan& s = spans.records[row];
    for (std::int32_t x = 0; x < kStride; ++x) {
      const bool inside = !(s.flags & kSpanEmpty) && x >= s.x && x <= s.x + s.count_m1;
      if (!inside) {
        ASSERT_EQ(generic.at(x, row), before[(kGuardRows + row) * kStride + x]) << x << "," << row;
      }
    }
  }
}

// These are generic indices below 64, and the test adds 64 itself. A table hole can't be listed,
// because a filler that draws nothing fails the EXPECT_NE.
INSTANTIATE_TEST_SUITE_P(Families, FillForms,
                         ::testing::Values(0u, 1u, 2u, 3u, 6u, 7u, 10u, 14u, 15u, 16u, 17u, 18u, 22u, 26u, 30u,
                                           32u, 34u, 38u, 42u, 46u));

// ---- optimised and plain forms ---------------------------------------------

// Random shade map (padded to 256 rows past any haze block), texture with
// transparent texels, and translucency map.
struct RandomMaps {
  // The same generator fills the maps and then feeds the test's own draws, so the seed fixes the
  // whole run; an added or moved draw changes the values after it.
  std::mt19937 rng;
  std::vector<std::uint8_t> shades = std::vector<std::uint8_t>((64 + 256) * 256);
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(256 * 256);
  std::vector<std::uint8_t> trans = std::vector<std::uint8_t>(3 * 64 * 256);
  explicit RandomMaps(unsigned seed) : rng(seed) {
    for (auto& b : shades) b = static_cast<std::uint8_t>(rng());
    for (auto& b : texture) b = static_cast<std::uint8_t>(rng() % 5 == 0 ? 0 : rng());
    for (auto& b : trans) b = static_cast<std::uint8_t>(rng());
  }
};

// Every filler writes the bytes of its plain one-pixel-at-a-time form, over
// random spans: long and short, any alignment, steps small, large, negative
// and zero, with and without haze, destination bytes in and out of the
// translucency map's colours.
TEST(FillReference, EveryFillerWritesThePlainFormsBytes) {
  RandomMaps maps(27);
  std::mt19937& rng = maps.rng;
  // The steps include both sides of 0x2000, an eighth of a row per pixel, then one row per pixel,
  // and 0x7FFFFFFF, which overflows 32 bits within a few pixels so that both forms must wrap
  // alike.
  const std::int32_t shade_steps[] = {0, 1, -1, 0x80, -0x80, 0x1FFF, -0x2000, 0x2001, 0x0C00, -0x9000, 0x10000, 0x7FFFFFFF};
  // Both ends are included, so pick(0, 300) can return 300. hi must not be below lo: hi = lo - 1
  // would make the divisor zero.
  auto pick = [&](std::int32_t lo, std::int32_t hi) { return lo + static_cast<std::int32_t>(rng() % (hi - lo + 1)); };
  const bool previous = set_perspective_subdivision(true);
  for (unsigned index = 0; index < 128; ++index) {
    // Entry 4 is a hole, and an entry that holds the same function is skipped as one too.
    if (span_fill_table[index] == span_fill_table[4]) continue;  // a hole
    for (std::int32_t round = 0; round < 6; ++round) {
      std::vector<GFXSpan> rs;
      for (std::int32_t row = 0; row < kRows; ++row) {
        const std::int32_t x = pick(0, 300);
        // Even rounds draw 1 to 12 pixels and odd rounds anything up to the right edge. With x at
        // most 300, a short span ends by column 311.
        GFXSpan s = span(x, pick(1, round % 2 == 0 ? 12 : kStride - x));
        if (row % 11 == 5) s.flags = kSpanEmpty;
        GFXSpanInterp& v = s.interp;
        // A full random word is allowed because the row comes from one byte of the shade, and the
        // map's 256 rows of padding cover any byte.
        v.shade = static_cast<std::int32_t>(rng());
        v.d_shade = shade_steps[rng() % std::size(shade_steps)];
        // Hazes stay inside the map's four blocks along any span.
        v.depth = pick(0x10000, 0x2FFFF);
        // A span has at most 319 steps, and 319 * 0x60 = 0x77A0. The haze therefore stays between
        // 0x10000 - 0x77A0 = 0x8860, in block 0, and 0x2FFFF + 0x77A0 = 0x3779F, in block 3.
        v.d_depth = pick(-0x60, 0x60);
        if ((index & 4) != 0) {
          // w starts between 0.25 and 2.25 and can lose 0.001 a pixel, so on a long span it can
          // fall through zero (0.25 - 0.319). The two forms must agree there as well.
          v.w.f = 0.25f + static_cast<float>(pick(0, 100)) / 50.0f;
          v.u.f = static_cast<float>(pick(-(1 << 24), 1 << 24)) * v.w.f;
          v.v.f = static_cast<float>(pick(-(1 << 24), 1 << 24)) * v.w.f;
          v.du.f = static_cast<float>(pick(-400000, 400000));
          v.dv.f = static_cast<float>(pick(-400000, 400000));
          v.dw.f = static_cast<float>(pick(-100, 100)) * 1.0e-5f;
        } else {
          v.u.i = static_cast<std::int32_t>(rng());
          v.v.i = static_cast<std::int32_t>(rng());
          // Shifting a signed random word right by 8 to 20 keeps its sign and gives steps from as
          // much as 128 texels a pixel down to small fractions of one.
          v.du.i = static_cast<std::int32_t>(rng()) >> pick(8, 20);
          v.dv.i = static_cast<std::int32_t>(rng()) >> pick(8, 20);
        }
        rs.push_back(s);
      }
      Spans spans(rs);
      GFXSpanList& l = spans.list;
      const GFXSpanInterp& first = rs[0].interp;
      l.colour = static_cast<std::uint32_t>(pick(0, 255));
      l.texture = maps.texture.data();
      l.shade_map = maps.shades.data();
      l.shade_offset = 16 * 256;
      l.haze_shift = round % 3 == 0 ? 0 : 12;
      // Rounds 0 and 3 have no haze shift, rounds 2 and 4 haze each span as a whole, and rounds 1
      // and 5 turn on per-pixel haze with a shift.
      l.pixel_haze = round % 2 != 0;
      l.translucency_table = maps.trans.data();
      // The byte offset makes table rows start off alignment, while the colour range shrinks at
      // both ends. In round 5 it is 37 to 90, which keeps every lookup inside the table.
      l.translucency_offset = -32 * 256 + round;
      l.translucent_first = 32 + round, l.translucent_count = 64 - 2 * round;
      // The list carries the first span's steps, while the other spans have their own. Generic and
      // fast forms thus draw different pictures here, so each index is compared with the plain
      // form of that same index.
      l.du_dx = first.du.f, l.dv_dx = first.dv.f, l.dw_dx = first.dw.f;
      l.du_dx_fixed = first.du.i, l.dv_dx_fixed = first.dv.i, l.dshade_dx = first.d_shade;
      Canvas fast, plain;
      // The random bytes cover the guard rows too, and whole buffers are compared, so a stray
      // write into a guard shows up as a difference.
      for (auto& b : plain.bytes) b = static_cast<std::uint8_t>(rng());
      fast.bytes = plain.bytes;
      span_fill_table[index](fast.pixels(), kStride, l);
      span_fill_reference_table[index](plain.pixels(), kStride, l);
      ASSERT_EQ(fast.bytes, plain.bytes) << "index " << index << " round " << round;
    }
  }
  set_perspective_subdivision(previous);
}

// Runs a test with the wide lookups on, then again with them off, so the
// narrow forms a processor without them takes are checked here too.
class WideAndNarrow : public ::testing::TestWithParam<bool> {
 protected:
  // The switch is global state. TearDown runs even after a fatal assertion has left the test body,
  // so the earlier setting comes back for the tests that follow.
  void SetUp() override { previous_ = set_wide_span_lookups(GetParam()); }
  void TearDown() override { set_wide_span_lookups(previous_); }

 private:
  bool previous_ = true;
};

INSTANTIATE_TEST_SUITE_P(FillReference, WideAndNarrow, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Wide" : "Narrow"; });

// Short and medium spans at every alignment (lengths 0..40 cross the wide
// lookups' 32-pixel blocks and their tails), spans touching both canvas
// edges, every shade level and translucency level, steep and gentle steps.
TEST_P(WideAndNarrow, EdgeLengthsAlignmentsAndLevels) {
  RandomMaps maps(41);
  std::mt19937& rng = maps.rng;
  // The steps pair values next to each other, 0x400 with 0x401 and 0x10000 with 0x10001, so a
  // filler that picks its method by step size is run on both sides of such a limit.
  const std::int32_t steps[] = {0x3000, -0x3000, 0x10000, -0x10000, 0x401, -0x401, 0x400, 0x9000, 0x10001};
  const unsigned indices[] = {0, 1, 16, 32, 34, 38, 42, 46, 65, 96, 98, 102, 106, 110, 6, 70, 2, 66};
  const bool previous = set_perspective_subdivision(true);
  for (const unsigned index : indices) {
    for (std::int32_t level = 0; level < 3; ++level) {
      std::vector<GFXSpan> rs;
      for (std::int32_t length = 0; length <= 40; ++length) {
        // Lengths divisible by 3 start at the left edge, the next ones end at the right edge, and
        // the rest start at column length % 8. Length 40 covers columns 280 to 319, and length 38
        // starts at column 6.
        const std::int32_t x = length % 3 == 0 ? 0 : (length % 3 == 1 ? kStride - length : length % 8);
        // A count of 0 can't be expressed in the record, so length 0 becomes a one-pixel span
        // flagged empty, which must draw nothing.
        GFXSpan s = span(x, length == 0 ? 1 : length);
        if (length == 0) s.flags = kSpanEmpty;
        GFXSpanInterp& v = s.interp;
        v.shade = static_cast<std::int32_t>(rng() % 256) << 16 | static_cast<std::int32_t>(rng() & 0xFFFF);
        v.d_shade = steps[static_cast<std::size_t>(length) % std::size(steps)];
        v.depth = 0x10000 + static_cast<std::int32_t>(rng() % 0x20000);
        v.w.f = 0.5f + static_cast<float>(length) / 64.0f;
        v.u.f = static_cast<float>(rng() % (1 << 24)) * v.w.f;
        v.v.f = static_cast<float>(rng() % (1 << 24)) * v.w.f;
        v.du.f = 70000.0f, v.dv.f = -30000.0f, v.dw.f = 2.0e-4f;
        v.u.i = static_cast<std::int32_t>(rng()), v.v.i = static_cast<std::int32_t>(rng());
        v.du.i = 0x13A71, v.dv.i = -0x9C40;
        rs.push_back(s);
      }
      Spans spans(rs);
      GFXSpanList& l = spans.list;
      l.texture = maps.texture.data();
      l.shade_map = maps.shades.data();
      l.shade_offset = 16 * 256;
      l.haze_shift = index == 16 ? 12 : 0;
      l.translucency_table = maps.trans.data();
      // Each level is 64 rows of the table. At level 2 colour 32 reads row 128 - 32 + 32 = 128 and
      // colour 95 reads row 191, the last of the 192.
      l.translucency_offset = (level * 64 - 32) * 256;
      l.translucent_first = 32, l.translucent_count = 64;
      l.du_dx = 70000.0f, l.dv_dx = -30000.0f, l.dw_dx = 2.0e-4f;
      l.du_dx_fixed = 0x13A71, l.dv_dx_fixed = -0x9C40, l.dshade_dx = steps[static_cast<std::size_t>(level)];
      // 31 and 32, and 95 and 96, stand on either side of the two ends of the translucent range,
      // where an off-by-one would show.
      for (const std::uint32_t colour : {0u, 31u, 32u, 60u, 95u, 96u, 255u}) {
        l.colour = colour;
        Canvas fast, plain;
        for (auto& b : plain.bytes) b = static_cast<std::uint8_t>(rng());
        fast.bytes = plain.bytes;
        span_fill_table[index](fast.pixels(), kStride, l);
        span_fill_reference_table[index](plain.pixels(), kStride, l);
        ASSERT_EQ(fast.bytes, plain.bytes) << "index " << index << " level " << level << " colour " << colour;
      }
    }
  }
  set_perspective_subdivision(previous);
}

// A shade map of exactly the rows the spans reach: steep shaded spans read
// no row outside it (the sanitizer build sees any stray read).
TEST_P(WideAndNarrow, ShadedFlatReadsOnlyTheRowsItsSpansReach) {
  constexpr std::int32_t kLevels = 16;
  std::mt19937 rng(9);
  const std::int32_t steps[] = {0x401, -0x401, 0x3000, -0x3000, 0x8000, -0x8000, 0x10000, -0x10000};
  for (const std::int32_t step : steps) {
    auto map = std::make_unique<std::uint8_t[]>(kLevels * 256);
    for (std::int32_t i = 0; i < kLevels * 256; ++i) map[i] = static_cast<std::uint8_t>(rng());
    std::vector<GFXSpan> rs;
    // This is the largest shade still in row 15: 0xFFFFF, since one more would be 0x100000 and row
    // 16.
    const std::int32_t reach = (kLevels << 16) - 1;
    for (std::int32_t row = 0; row < kRows; ++row) {
      // The length is cut so the shade can't travel further than the map. A step of 0x10000 gives
      // 0xFFFFF / 0x10000 = 15, so at most 16 pixels, one for each row.
      const std::int32_t length = 1 + std::min<std::int32_t>(reach / (step < 0 ? -step : step), 32 + row * 7);
      GFXSpan s = span(row % 8, std::min(length, kStride - 8));
      const std::int32_t travel = (s.count_m1) * (step < 0 ? -step : step);
      // travel is the distance from the first pixel's shade to the last one's. Drawing start from
      // 0 to reach - travel keeps both ends in range; a negative step mirrors it, so the span
      // starts high and ends at 0 or above.
      const std::int32_t start = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(reach - travel + 1));
      s.interp.shade = step > 0 ? start : reach - start;
      s.interp.d_shade = step;
      rs.push_back(s);
    }
    Spans spans(rs);
    GFXSpanList& l = spans.list;
    l.shade_map = map.get();
    // Column 255 is the end of a row, so a lookup in row 15 reads the very last byte of the
    // allocation.
    l.colour = 255;
    l.dshade_dx = step;
    for (const unsigned index : {1u, 65u}) {
      Canvas fast, plain;
      span_fill_table[index](fast.pixels(), kStride, l);
      span_fill_reference_table[index](plain.pixels(), kStride, l);
      ASSERT_EQ(fast.bytes, plain.bytes) << "index " << index << " step " << step;
    }
  }
}

TEST(FillReference, RoundingIsTheWrapRule) {
  // The list holds ties of both signs, values around both ends of the 32-bit range, and values
  // with no integer at all. 0.49999999999999994 is the largest double below 0.5, which adding a
  // half and truncating would turn into 1.
  const double edges[] = {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 2147483647.0, 2147483647.4,
                          2147483647.5, 2147483648.0, -2147483648.0, -2147483648.4, -2147483648.5, -2147483648.6,
                          -2147483649.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const double v : edges) EXPECT_EQ(raster::round_i32(v), wrap::round_to_int(v)) << v;
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    // Dividing a 64-bit integer by 2^0 to 2^39 gives values from far outside the 32-bit range down
    // to ones inside it with a fraction.
    const double v = static_cast<double>(static_cast<std::int64_t>(rng())) / static_cast<double>(1ull << (rng() % 40));
    ASSERT_EQ(raster::round_i32(v), wrap::round_to_int(v)) << v;
  }
}

// ---- probes ------------------------------------------------------------------

struct ProbeWorld {
  std::vector<std::uint8_t> shades = row_probe_shades();
  std::vector<std::uint8_t> texture = u_probe_texture();
  std::vector<std::uint8_t> trans = std::vector<std::uint8_t>(3 * 64 * 256);
  ProbeWorld() {
    // The byte names the table row and ignores the column, so a translucent pixel shows which row
    // was used whatever lay below it.
    for (std::size_t i = 0; i < trans.size(); ++i) trans[i] = static_cast<std::uint8_t>((i >> 8) + 100);
  }
  // The list only borrows the maps, so the ProbeWorld must outlive it. Colour and haze settings
  // are left for the test to fill in.
  void bind(GFXSpanList& l) {
    l.texture = texture.data();
    l.shade_map = shades.data();
    l.translucency_table = trans.data();
    l.translucency_offset = -32 * 256;
    l.translucent_first = 32, l.translucent_count = 64;
  }
};

TEST(FillProbe, RowsAdvanceOnlyOnNewRowSpans) {
  ProbeWorld w;
  std::vector<GFXSpan> rs{span(3, 5), span(7, 1), span(2, 2)};
  // The first span is empty and carries no new-row flag, so it uses up row 10 without drawing. The
  // other two fall on rows 11 and 12 and write 1 + 2 pixels.
  rs[0].flags = kSpanEmpty;
  Spans spans(rs);
  spans.list.first_row = 10;
  spans.list.colour = 9;
  Canvas c;
  span_fill_table[64](c.pixels(), kStride, spans.list);
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < kRows * kStride; ++i) written += c.pixels()[i] == 9;
  EXPECT_EQ(written, 3);
  EXPECT_EQ(c.at(7, 11), 9);
  EXPECT_EQ(c.at(2, 12), 9);
  EXPECT_EQ(c.at(3, 12), 9);
}

TEST(FillProbe, AffineTextureWrapsAt256) {
  ProbeWorld w;
  std::vector<GFXSpan> rs{span(0, 4)};
  // Starting at texel 254.0 and moving one texel a pixel, the third pixel reaches 256, which must
  // read as 0.
  rs[0].interp.u.i = 254 << 16;
  rs[0].interp.du.i = 1 << 16;
  Spans spans(rs);
  w.bind(spans.list);
  Canvas c;
  span_fill_table[2](c.pixels(), kStride, spans.list);
  EXPECT_EQ(std::vector<std::uint8_t>(c.pixels(), c.pixels() + 4), (std::vector<std::uint8_t>{254, 255, 0, 1}));
}

struct ProbeCase {
  const char* name;
  unsigned index;
  std::int32_t haze_shift;
  bool pixel_haze;
  std::int32_t depth, d_depth, shade, d_shade;
  std::uint32_t colour;
  std::uint8_t below;
  // The number of expected bytes is also the length of the span that is drawn.
  std::vector<std::uint8_t> expected;  // pixels 0..n-1
};

class FillProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(FillProbeTable, PixelsShowTheComputedRows) {
  const ProbeCase& pc = GetParam();
  ProbeWorld w;
  // Column 4 keeps the span on a four-byte boundary, which the grouped haze case counts on, and
  // leaves a pixel on its left to check.
  std::vector<GFXSpan> rs{span(4, static_cast<std::int32_t>(pc.expected.size()))};
  rs[0].interp.depth = pc.depth;
  rs[0].interp.d_depth = pc.d_depth;
  rs[0].interp.shade = pc.shade;
  rs[0].interp.d_shade = pc.d_shade;
  rs[0].interp.u.i = 0;  // texel 0 (transparent)
  Spans spans(rs);
  w.bind(spans.list);
  spans.list.colour = pc.colour;
  spans.list.haze_shift = pc.haze_shift;
  spans.list.pixel_haze = pc.pixel_haze;
  Canvas c;
  for (std::int32_t x = 0; x < kStride; ++x) c.pixels()[x] = pc.below;
  span_fill_table[pc.index](c.pixels(), kStride, spans.list);
  const std::vector<std::uint8_t> got(c.pixels() + 4, c.pixels() + 4 + pc.expected.size());
  EXPECT_EQ(got, pc.expected);
  // The pixels just before and just after the span must still hold the background.
  EXPECT_EQ(c.at(3, 0), pc.below);
  EXPECT_EQ(c.at(4 + static_cast<std::int32_t>(pc.expected.size()), 0), pc.below);
}

using B = std::vector<std::uint8_t>;
// In HazePerPixelGroups the haze starts at 0x2F000. Pixel 1 would be 0x31000 but reuses pixel 0
// and stays on row 32; pixel 2 is 0x33000, row 48. Pixel 9 is in the tail, so it takes its own
// 0x41000 and shows row 64 instead of repeating pixel 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillProbeTable,
    ::testing::Values(
        ProbeCase{"OnePixel", 0, 0, false, 0, 0, 0, 0, 7, 1, B{7}},
        // Haze 2.5: block 2 (rows 32..47) for every pixel.
        ProbeCase{"HazePerSpan", 0, 12, false, 0x28000, 0x10000, 0, 0, 5, 1, B{32, 32, 32, 32}},
        // Haze 2.0 -> 4.0 over 8 pixels: the block changes along the span.
        ProbeCase{"HazePerPixel", 17, 12, true, 0x20000, 0x4000, 0, 0, 5, 1, B{32, 32, 32, 32, 48, 48, 48, 48}},
        // In aligned groups of four the second pixel reuses the first's
        // sample (pixel 1 stays in block 2); the tail samples every pixel.
        ProbeCase{"HazePerPixelGroups", 17, 12, true, 0x2F000, 0x2000, 0, 0, 5, 1,
                  B{32, 32, 48, 48, 48, 48, 48, 48, 48, 64, 64, 64}},
        ProbeCase{"HazePerPixelOff", 17, 12, false, 0x20000, 0x4000, 0, 0, 5, 1, B{32, 32, 32, 32, 32, 32, 32, 32}},
        // Shade 2.0 stepping 0.5: rows 2,2,3,3.
        ProbeCase{"ShadedFlat", 1, 0, false, 0, 0, 0x20000, 0x8000, 5, 1, B{2, 2, 3, 3}},
        // Translucent flat: row of colour 40 in the level map (40 - 32 + 100).
        ProbeCase{"TranslucentFlat", 32, 0, false, 0, 0, 0, 0, 40, 1, B{108, 108}},
        ProbeCase{"TranslucentOutsideColours", 32, 0, false, 0, 0, 0, 0, 7, 1, B{7, 7}},
        // Texel 0 is left alone by transparent and translucent fills.
        ProbeCase{"TransparentTexelZero", 10, 0, false, 0, 0, 0, 0, 0, 77, B{77, 77}},
        ProbeCase{"TranslucentTexelZero", 34, 0, false, 0, 0, 0, 0, 0, 77, B{77, 77}},
        ProbeCase{"OpaqueTexelZero", 2, 0, false, 0, 0, 0, 0, 0, 77, B{0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillProbe, HolesDrawNothing) {
  ProbeWorld w;
  Spans spans({span(0, 8)});
  w.bind(spans.list);
  // A hole must be a callable function and not a null entry, since callers index the table without
  // a test.
  for (unsigned index : {4u, 5u, 8u, 9u, 11u, 19u, 33u, 48u, 63u, 87u, 112u, 127u}) {
    ASSERT_NE(span_fill_table[index], nullptr);
    Canvas c;
    const std::vector<std::uint8_t> before = c.bytes;
    span_fill_table[index](c.pixels(), kStride, spans.list);
    EXPECT_EQ(c.bytes, before) << index;
  }
  for (const auto f : span_step_table) EXPECT_NE(f, nullptr);
  for (const auto f : span_gen_table) EXPECT_NE(f, nullptr);
}

TEST(FillProbe, PerspectiveSegmentStartsAreExact) {
  // 30 pixels at column 5 with N = 24: segments of 21 and 9, so pixel 21 is
  // an exact perspective sample.
  ProbeWorld w;
  // The first segment is 24 - ((-5) & 3) = 21 pixels, which leaves 9 for the second.
  std::vector<GFXSpan> rs{span(5, 30)};
  GFXSpanInterp& v = rs[0].interp;
  v.w.f = 1.0f;
  v.u.f = 10.0f * 65536.0f;
  v.du.f = 4.0f * 65536.0f;
  v.dw.f = 0.02f;
  Spans spans(rs);
  w.bind(spans.list);
  // With subdivision off the length is a fixed 24, whatever the slope of w.
  const bool previous = set_perspective_subdivision(false);
  Canvas c;
  span_fill_table[6](c.pixels(), kStride, spans.list);
  set_perspective_subdivision(previous);
  float U = v.u.f, W = v.w.f;
  // The sum is formed in double and then rounded to float, as the scene tests' reference does at
  // each segment end. Here U is 94 texels and W is 1.42, so pixel 21 shows texel 66.
  U = static_cast<float>(U + 21.0 * v.du.f);
  W = static_cast<float>(W + 21.0 * v.dw.f);
  const std::int32_t exact = raster::round_i32(U * (1.0 / W));
  EXPECT_EQ(c.at(5, 0), 10);
  EXPECT_EQ(c.at(5 + 21, 0), raster::byte16(exact));
  EXPECT_NE(c.at(5 + 20, 0), c.at(5 + 21, 0));
}

struct SubdivisionCase {
  bool on;
  double m;  // |dW/dx| * 2^24
  std::int32_t length;
};

TEST(FillProbe, SubdivisionLengthFollowsThresholds) {
  // The length falls from 512 as the slope grows, only the slope's magnitude counts, and with
  // subdivision off it stays 24.
  const SubdivisionCase cases[] = {{false, 3.0, 24}, {true, 3.4, 512}, {true, 3.6, 64}, {true, 4.6, 32},
                                   {true, 50.0, 28}, {true, 100.0, 24}, {true, -3.0, 512}, {true, 1e30, 24}};
  const bool previous = perspective_subdivision();
  for (const SubdivisionCase& sc : cases) {
    set_perspective_subdivision(sc.on);
    EXPECT_EQ(perspective_subdivision_length(static_cast<float>(sc.m / 16777216.0)), sc.length) << sc.m;
  }
  // Lengths from a custom table are limited: a slope of 10 meets the first row, whose 4000 is cut
  // to 512, and 1500 meets the second, whose 0 is raised to 1.
  const raster::SubdivisionRow wide[] = {{1000, 4000}, {2000, 0}};
  set_perspective_thresholds(wide, 2);
  EXPECT_EQ(perspective_subdivision_length(static_cast<float>(10.0 / 16777216.0)), 512);
  EXPECT_EQ(perspective_subdivision_length(static_cast<float>(1500.0 / 16777216.0)), 1);
  // A null table brings the built-in thresholds back, as the 64 for 3.6 shows.
  set_perspective_thresholds(nullptr, 0);
  EXPECT_EQ(perspective_subdivision_length(static_cast<float>(3.6 / 16777216.0)), 64);
  set_perspective_subdivision(previous);
}

// Subdivision lengths under 4 on spans at any alignment draw exactly the
// span's pixels.
TEST(FillProbe, ShortSubdivisionsStayInTheSpan) {
  // Creating the object switches subdivision on. Its destructor undoes both global settings even
  // when an ASSERT leaves the test early.
  struct Restore {
    bool previous = set_perspective_subdivision(true);
    ~Restore() {
      set_perspective_thresholds(nullptr, 0);
      set_perspective_subdivision(previous);
    }
  } restore;
  ProbeWorld w;
  for (std::int32_t length = 1; length <= 4; ++length) {
    const raster::SubdivisionRow rows[] = {{1 << 30, length}};
    set_perspective_thresholds(rows, 1);
    std::vector<GFXSpan> rs;
    // Eight starting columns meet each alignment twice. By the first-segment rule, length 1 at
    // column 1 gives 1 - 3 = -2 pixels, so short lengths need handling of their own.
    for (std::int32_t x = 1; x <= 8; ++x) {
      GFXSpan s = span(x, 9);
      s.interp.w.f = 1.0f, s.interp.u.f = 65536.0f * 7.0f, s.interp.du.f = 65536.0f, s.interp.dw.f = 1.0e-3f;
      rs.push_back(s);
    }
    Spans spans(rs);
    w.bind(spans.list);
    for (const unsigned index : {6u, 70u}) {
      Canvas fast, plain;
      span_fill_table[index](fast.pixels(), kStride, spans.list);
      span_fill_reference_table[index](plain.pixels(), kStride, spans.list);
      ASSERT_EQ(fast.bytes, plain.bytes) << "length " << length << " index " << index;
      for (std::int32_t row = 0; row < 8; ++row)
        for (std::int32_t x = 0; x < kStride; ++x) {
          // Row r holds the span that starts at column r + 1 and covers 9 pixels. The check relies
          // on no drawn texel being equal to kGuardByte.
          const bool inside = x >= row + 1 && x < row + 10;
          ASSERT_EQ(fast.at(x, row) != kGuardByte, inside) << "length " << length << " at " << x << "," << row;
        }
      for (std::int32_t i = 0; i < kGuardRows * kStride; ++i) ASSERT_EQ(fast.bytes[i], kGuardByte);
    }
  }
}

}  // namespace
