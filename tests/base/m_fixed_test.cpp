/*
 * Checks 16.16 multiplication and division, the integer square root, and the float helpers for
 * rounding, angle wrapping and sine with cosine. The cases concentrate on rounding direction,
 * which differs between operations, and on values at the edge of 32 bits.
 */
#include "m_fixed.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>

namespace {

TEST(FixedArithmetic, ProductsAndQuotients) {
  struct Case {
    const char* name;
    std::int32_t got, want;
  };
  // Multiplication rounds down, so -1 * 1 (a tiny negative fraction) stays -1. Division truncates
  // toward zero: one third is 21845.33 and gives 21845 with either sign.
  const Case cases[] = {
      {"mul rounds toward -inf", fixed_mul(-1, 1), -1},
      {"mul 3 * 0.5", fixed_mul(65536 * 3, 32768), 98304},
      {"product is mul", fixed_product(-65536 * 5, 13107), -65535},
      {"div one third", fixed_div(65536, 65536 * 3), 21845},
      {"div truncates toward zero", fixed_div(-65536, 65536 * 3), -21845},
      {"div by 16.16 half", fixed_div(3 * 65536, 32768), 6 * 65536},
      {"mul_div 64-bit product", mul_div(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX},
      {"mul_div truncates toward zero", mul_div(-7, 3, 2), -10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  std::int64_t wide = 0;
  EXPECT_EQ(int64_mul(&wide, INT32_MIN, INT32_MIN), &wide);
  EXPECT_EQ(wide, std::int64_t{1} << 62);
}

TEST(FixedArithmetic, IntSqrtFloors) {
  struct Case {
    std::uint32_t n, root;
  };
  // 0xFFFE0001 is 65535 squared, so it and the value just below it straddle the last step of the
  // root.
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {15, 3},
                        {16, 4},
                        {0xFFFFFFFFu, 65535},
                        {0xFFFE0001u, 65535},
                        {0xFFFE0000u, 65534}};
  for (const Case& c : cases) EXPECT_EQ(int_sqrt(c.n), c.root) << c.n;
  // Each square and its predecessor show that the root rounds down. r stays below 65536, so r * r
  // fits in 32 unsigned bits.
  for (std::uint32_t r = 1; r < 65536; r += 251) {
    EXPECT_EQ(int_sqrt(r * r), r);
    EXPECT_EQ(int_sqrt(r * r - 1), r - 1);
  }
}

TEST(FloatHelpers, RoundingAndWrapping) {
  std::int32_t out = 0;
  const struct {
    float in;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A value out of range gives
    // INT32_MIN.
    std::int32_t want;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-0.6f, -1}, {1e10f, INT32_MIN}};
  for (const auto& c : cases) {
    float_to_int(c.in, out);
    EXPECT_EQ(out, c.want) << c.in;
  }
  // One full turn is removed and the sign is kept.
  EXPECT_NEAR(wrap_radians_f(7.0f), 0.7168145f, 1e-6);
  EXPECT_NEAR(wrap_radians_d(-7.0), -0.7168145, 1e-6);
  double s = 0, c = 0;
  sincos_d(0.5, s, c);
  EXPECT_DOUBLE_EQ(s * s + c * c, 1.0);
}

}  // namespace
