/*
 * Checks the lookup tables for cosine, arctangent and arcsine against the mathematical formulas,
 * then the fixed-point functions that read them. Angles use 65536 units to a turn, and sines and
 * cosines are 16.16 values. The function tests cover the quarter turns, rounding between table
 * entries, and inputs outside the usual range.
 */
#include "m_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr long double pi = std::numbers::pi_v<long double>;

TEST(TrigTables, CosineMatchesFormulaExceptPatchedEntries) {
  struct Patch {
    int index;
    std::int16_t value;
  };
  // These four entries are one higher than the rounded formula. They are pinned so that
  // regenerating the table from the formula would be noticed.
  const Patch patches[] = {{477, 12191}, {656, 8766}, {886, 3443}, {906, 2950}};
  for (int i = 0; i < trig_cos_table_size; ++i) {
    // One entry is 1/4096 of a turn and 16384 stands for 1.0.
    const auto exact = static_cast<std::int32_t>(std::lround(16384.0L * std::cos(i * pi / 2048)));
    std::int32_t want = exact;
    for (const Patch& p : patches) {
      if (p.index == i) {
        EXPECT_EQ(p.value, exact + 1) << i;
        want = p.value;
      }
    }
    EXPECT_EQ(trig_cos_table[i], want) << i;
  }
  EXPECT_EQ(trig_cos_table[0], 16384);
  EXPECT_EQ(trig_cos_table[512], 11585);
  EXPECT_EQ(trig_cos_table[1024], 0);
}

TEST(TrigTables, ArctangentMatchesFormula) {
  for (int r = 0; r < trig_atan_table_size; ++r) {
    const long double angle = std::atan(r / 512.0L) * 16384 / (2 * pi);
    EXPECT_EQ(trig_atan_table[r], std::lround(angle) - 4 * r) << r;
  }
  EXPECT_EQ(trig_atan_table[1], 1);
  EXPECT_EQ(trig_atan_table[256], 185);
}

TEST(TrigTables, ArcsineIsRoundedDown) {
  const std::uint16_t* coarse = trig_asin_table;
  // Both parts share one array, with the fine steps of 1/4096 stored directly after the coarse
  // steps of 1/512.
  const std::uint16_t* fine = trig_asin_table + trig_asin_coarse_size;
  for (int i = 0; i < trig_asin_coarse_size; ++i) {
    const long double angle = std::asin(i / 512.0L) * 65536 / (2 * pi);
    EXPECT_EQ(coarse[i], static_cast<int>(std::floor(angle))) << i;
  }
  // u = 4096 is exactly a quarter turn; libm may land a hair below it.
  for (int k = 0; k < trig_asin_fine_size - 1; ++k) {
    const long double angle = std::asin((trig_asin_fine_first + k) / 4096.0L) * 65536 / (2 * pi);
    EXPECT_EQ(fine[k], static_cast<int>(std::floor(angle))) << k;
  }
  // 448 / 512 is 0.875, whose arcsine rounds down to 11112. The fine part begins at the same
  // value, so there is no jump where the lookup changes over.
  EXPECT_EQ(coarse[448], 11112);
  EXPECT_EQ(fine[0], 11112);
  EXPECT_EQ(fine[trig_asin_fine_size - 1], 16384);
}

TEST(TableTrig, SineCosine) {
  struct Case {
    std::int32_t angle, sine, cosine;
  };
  // Table values are multiplied by 4 to reach 16.16, so 11585 becomes 46340. One entry spans 16
  // angle units, which is why 7 still reads entry 0.
  const Case cases[] = {
      {0, 0, 65536},
      {0x4000, 65536, 0},
      {0xC000, -65536, 0},
      {0x8000, 0, -65536},
      {0x2000, 11585 * 4, 11585 * 4},
      {-0x4000, -65536, 0},
      {0x14000, 65536, 0},  // bits above 16 are ignored
      {8, 25 * 4, 65536},   // index rounds half up: 8 / 16 -> entry 1
      {7, 0, 65536},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed_sin(c.angle), c.sine) << std::hex << c.angle;
    EXPECT_EQ(fixed_cos(c.angle), c.cosine) << std::hex << c.angle;
  }
}

TEST(TableTrig, Atan2) {
  struct Case {
    std::int32_t x, y, want;
  };
  // x comes first, unlike std::atan2. Results run from 0 up to a full turn, never negative, and
  // (0, 0) gives 0. The last two rows use the extremes of 32 bits, where taking a magnitude or
  // scaling could overflow.
  const Case cases[] = {
      {1, 0, 0},
      {0, 1, 0x4000},
      {-1, 0, 0x8000},
      {0, -1, 0xC000},
      {0, 0, 0},
      {1, 1, 0x2000},
      {1000, 1000, 0x2000},
      {0, -5, 0xC000},
      {-1, -1, 0xA000},
      {1, -1, 0xE000},
      {-3, 3, 0x6000},
      {INT32_MIN, 0, 0x8000},
      {INT32_MAX, INT32_MIN, 0xE000},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_atan2(c.x, c.y), c.want) << c.x << "," << c.y;
  // Against the real angle, within the table's resolution.
  for (int deg = 0; deg < 360; deg += 7) {
    const double rad = deg * std::numbers::pi / 180;
    const auto x = static_cast<std::int32_t>(std::lround(100000 * std::cos(rad)));
    const auto y = static_cast<std::int32_t>(std::lround(100000 * std::sin(rad)));
    const std::int32_t want = static_cast<std::int32_t>(std::lround(deg * 65536.0 / 360)) & 0xFFFF;
    // Folding the difference keeps angles on either side of 0 close together: 0xFFFC against 0
    // counts as -4.
    const std::int32_t diff = ((fixed_atan2(x, y) - want + 0x8000) & 0xFFFF) - 0x8000;
    EXPECT_LE(std::abs(diff), 16) << deg;  // r steps of 1/512 near 45 degrees
    // The arctangent table counts 16384 units to a turn, so a 16-bit result moves in steps of 4.
    EXPECT_EQ(fixed_atan2(x, y) & 3, 0);
  }
}

TEST(TableTrig, Asin) {
  struct Case {
    std::int32_t value, want;
  };
  // Unlike the arctangent, the arcsine is signed, from -0x4000 to 0x4000.
  const Case cases[] = {
      {65536, 0x4000},     {-65536, -0x4000},    {0, 0},
      {32768, 5461},                              // asin(0.5) = 1/12 turn, rounded down
      {65536 + 7, 0x4000},                        // just past 1 still rounds onto the table
      {65536 * 2, 0x4000}, {INT32_MIN, -0x4000},  // out of range is clamped
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_asin(c.value), c.want) << c.value;
}

}  // namespace
