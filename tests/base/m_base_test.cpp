/*
 * Exercises the scalar helpers, points, rectangles, boxes, segments and Euler angles, using
 * literal inputs whose results can be worked out by hand. The tests pin down where the kinds
 * differ: integer arithmetic wraps and truncates, while float and double comparisons allow a small
 * tolerance. Points are also written to a memory stream and read back, with a short buffer as the
 * failing case. The square root domain test swaps the process-wide assertion environment for a
 * recording one and must put it back before that object goes out of scope.
 */
#include "m_base.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "memstrm.h"
#include "v_assert.h"

namespace {

TEST(ScalarFunctions, IntegerHelpers) {
  struct Case {
    const char* name;
    std::int32_t got, want;
  };
  // The approximate lengths fit "larger plus half the smaller": for (-3, 10) the half of 3
  // truncates to 1, giving 11. For 10, 20, 40 the estimate is 48 against a true length of about
  // 45.8, whatever the order or signs. The last row needs a 64-bit intermediate, since 2^20 * 2^20
  // is 2^40 before the division brings it to 2^28.
  const Case cases[] = {
      {"abs of INT_MIN stays", m_abs(INT32_MIN), INT32_MIN},
      {"abs negative", m_abs(-7), 7},
      {"abs positive", m_abs(7), 7},
      {"approx2 (3,-4)", m_approx_length2(3, -4), 5},
      {"approx2 odd smaller truncates", m_approx_length2(-3, 10), 11},
      {"approx3 (10,20,40)", m_approx_length3(10, 20, 40), 48},
      {"approx3 any order", m_approx_length3(-40, 10, -20), 48},
      {"approx3 third is mid", m_approx_length3(40, 10, 20), 48},
      {"max_abs3", m_max_abs3(3, -9, 4), 9},
      {"sqrt of 15", m_sqrt(15), 3},
      {"sqrt of 16", m_sqrt(16), 4},
      {"hypot 3,4", m_hypot_i(3, 4), 5},
      {"hypot3 2,3,6", m_hypot3_i(2, 3, 6), 7},
      {"muldiv 64-bit product", m_muldiv(1 << 20, 1 << 20, 1 << 12), 1 << 28},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ScalarFunctions, RefsPickSecondOnTie) {
  std::int32_t a = 5, b = 5;
  // The values are equal, so only the addresses can show which argument came back. Code that
  // writes through the returned reference depends on this choice.
  EXPECT_EQ(&max_ref(a, b), &b);
  EXPECT_EQ(&min_ref(a, b), &b);
  std::int32_t lo = 1, hi = 9;
  EXPECT_EQ(&max_ref(hi, lo), &hi);
  EXPECT_EQ(&min_ref(hi, lo), &lo);
}

TEST(ScalarFunctions, FloatToleranceAndFixedScale) {
  // The pairs close in on the tolerance from both sides: 9e-7 still counts as zero and 1.1e-6 does
  // not.
  EXPECT_TRUE(m_is_zero_f(9e-7f));
  EXPECT_FALSE(m_is_zero_d(1.1e-6));
  EXPECT_TRUE(m_is_equal_d(1.0, 1.0000009));
  EXPECT_FALSE(m_is_equal_f(1.0f, 1.000002f));
  // A 16.16 factor beyond 2^24 must not lose bits in the product.
  EXPECT_EQ(m_mul_fixed_d(1.0, 0x7FFFFFFF), 0x7FFFFFFF / 65536.0);
  EXPECT_FLOAT_EQ(m_mul_fixed_f(3.0f, 0x8000), 1.5f);
  // The factor is 2^24 + 1, which a float cannot hold. Converted to float first it would become
  // 2^24 and the result exactly 768. The exact product, 768.0000458, rounds to the next float
  // above 768.
  EXPECT_EQ(m_mul_fixed_f(3.0f, 0x01000001), 768.00006103515625f);
}

TEST(PointConversions, RoundingRules) {
  // Fixed to integer rounds down, so -1/65536 becomes -1 and -65537 becomes -2. Float to integer
  // drops the fraction instead, so -1.7 becomes -1.
  const IntPoint2 from_fixed(FixedPoint2(-1, -65537));
  EXPECT_EQ(from_fixed, IntPoint2(-1, -2));
  const IntPoint2 from_float(FloatPoint2(-1.7f, 2.7f));
  EXPECT_EQ(from_float, IntPoint2(-1, 2));
  const FixedPoint2 fixed(FloatPoint2(0.5f, -0.25f));
  EXPECT_EQ(fixed, FixedPoint2(32768, -16384));
  const FixedPoint3 fixed3(IntPoint3(1, -2, 3));
  EXPECT_EQ(fixed3, FixedPoint3(65536, -131072, 196608));
  const DoublePoint3 dbl(FixedPoint3(32768, -98304, 1));
  EXPECT_EQ(dbl.x, 0.5);
  EXPECT_EQ(dbl.y, -1.5);
  EXPECT_EQ(dbl.z, 1.0 / 65536);
  // Out of range truncates to the hardware's INT32_MIN, never undefined.
  EXPECT_EQ(IntPoint2(DoublePoint2(1e12, -3.9)), IntPoint2(INT32_MIN, -3));
}

TEST(PointArithmetic, IntegerKindsWrapAndTruncate) {
  IntPoint2 mid;
  // The sum -3 is halved toward zero to -1; an arithmetic shift would give -2.
  mid.midpoint(IntPoint2(-3, 0), IntPoint2(0, 0));
  EXPECT_EQ(mid, IntPoint2(-1, 0));

  // Overflow has to wrap: INT32_MAX + 1 becomes INT32_MIN, and negating INT32_MIN leaves it as it
  // is.
  IntPoint3 p(INT32_MAX, INT32_MIN, 5);
  p.add(IntPoint3(1, -1, 0));
  EXPECT_EQ(p, IntPoint3(INT32_MIN, INT32_MAX, 5));
  p.negate();
  EXPECT_EQ(p, IntPoint3(INT32_MIN, -INT32_MAX, -5));

  // INT32_MIN / -1 does not fit in 32 bits and is undefined as a plain C++ division, so the
  // expected result is the wrapped value.
  IntPoint3 q(-7, 7, INT32_MIN);
  q.divide(-1);
  EXPECT_EQ(q, IntPoint3(7, -7, INT32_MIN));
  q.set(-7, 7, 9);
  q.divide(2);
  EXPECT_EQ(q, IntPoint3(-3, 3, 4));

  // Each of the first two products is 2^32, which wraps to 0 in 32 bits.
  EXPECT_EQ(IntPoint3(0x10000, 0x10000, 0).dot(IntPoint3(0x10000, 0x10000, 3)), 0);

  IntPoint3 m(-5, 1, 2);
  m.setMin(IntPoint3(-5, 0, 3));
  EXPECT_EQ(m, IntPoint3(-5, 0, 2));
  m.setMax(IntPoint3(9, 0, 1));
  EXPECT_EQ(m, IntPoint3(9, 0, 2));

  IntPoint3 s(100, -200, 300);
  // -0x8000 is -0.5 in 16.16, so 100 becomes -50.
  s.scaleFixed(-0x8000);
  EXPECT_EQ(s, IntPoint3(-50, 100, -150));

  IntPoint3 n(30, 40, 0);
  // The length of (30, 40, 0) is 50, so each coordinate is scaled by 10/50.
  n.normalize(10);
  EXPECT_EQ(n, IntPoint3(6, 8, 0));
  IntPoint2 a(3, -4);
  // The estimate for (3, -4) is 4 + 1 = 5, equal to the true length, so the result is exact here.
  a.approxNormalize(10);
  EXPECT_EQ(a, IntPoint2(6, -8));
}

TEST(PointArithmetic, WithinAndTolerance) {
  // Integer and fixed points are tested axis by axis: (5, -5) passes although its length is about
  // 7.07. Float and double points are tested by length, so (4, 4) fails at about 5.66. The limit
  // itself counts as inside in both.
  EXPECT_TRUE(IntPoint2(5, -5).within(5));
  EXPECT_FALSE(IntPoint2(6, 0).within(5));
  EXPECT_TRUE(FixedPoint3(1, 2, -5).within(5));
  EXPECT_FALSE(FloatPoint2(4, 4).within(5));
  EXPECT_TRUE(DoublePoint3(3, 0, 4).within(5));

  EXPECT_TRUE(FloatPoint2(1e-7f, -5e-7f).isZero());
  EXPECT_FALSE(FloatPoint3(0, 0, 2e-6f).isZero());
  EXPECT_TRUE(FloatPoint2(1, 1).equal(FloatPoint2(1.0000005f, 0.9999995f)));
  EXPECT_TRUE(DoublePoint3(1, 2, 3).notEqual(DoublePoint3(1, 2, 3.00001)));

  DoublePoint3 d(3, 0, 4);
  d.normalize(10);
  EXPECT_TRUE(d.equal(DoublePoint3(6, 0, 8)));
  FloatPoint2 f;
  f.midpoint(FloatPoint2(1, 2), FloatPoint2(2, 5));
  EXPECT_TRUE(f.equal(FloatPoint2(1.5f, 3.5f)));
}

TEST(PointArithmetic, DefaultConstructionIsTrivial) {
  // Trivial construction means that a point declared without arguments holds indeterminate
  // coordinates until something sets them.
  static_assert(std::is_trivially_default_constructible_v<IntPoint2>);
  static_assert(std::is_trivially_copyable_v<FixedPoint3>);
  static_assert(std::is_trivially_copyable_v<IntRect>);
  // Read elsewhere as a raw triple of i32.
  const IntPoint3 p(1, -2, 3);
  std::int32_t raw[3];
  // Equal sizes rule out padding, without which the memcpy below would not line up with the three
  // coordinates.
  static_assert(sizeof p == sizeof raw);
  std::memcpy(raw, &p, sizeof raw);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[1], -2);
  EXPECT_EQ(raw[2], 3);
}

TEST(ApproxDist, UsesDifference) {
  // The second case has a negative y difference, which must not change the estimate.
  EXPECT_EQ(approx_dist(IntPoint3(10, 20, 40), IntPoint3(0, 0, 0)), 48);
  EXPECT_EQ(approx_dist(IntPoint3(0, 0, 0), IntPoint3(10, -20, 40)), 48);
}

TEST(PointStreams, RoundTripAllKinds) {
  std::uint8_t block[128] = {};
  // The four points take 12 + 8 + 24 + 8 = 52 bytes, well within the block.
  MemRWStream out(sizeof block, static_cast<void*>(block));
  ASSERT_TRUE(IntPoint3(1, -2, 0x01020304).write(out));
  ASSERT_TRUE(FloatPoint2(1.5f, -0.0f).write(out));
  ASSERT_TRUE(DoublePoint3(0.1, -2.0, 1e300).write(out));
  ASSERT_TRUE(FixedPoint2(65536, -1).write(out));
  // Raw little-endian: z of the integer point starts at byte 8.
  EXPECT_EQ(block[8], 0x04);
  EXPECT_EQ(block[11], 0x01);

  // The reader is limited to the bytes actually written, so reading more than was stored would
  // fail instead of returning the block's zeros.
  MemRWStream in(out.getPosition(), static_cast<const void*>(block));
  IntPoint3 i;
  FloatPoint2 f;
  DoublePoint3 d;
  FixedPoint2 x;
  // The reads must follow the order of the writes, because the bytes carry nothing to tell the
  // kinds apart.
  ASSERT_TRUE(i.read(in) && f.read(in) && d.read(in) && x.read(in));
  EXPECT_EQ(i, IntPoint3(1, -2, 0x01020304));
  EXPECT_EQ(f.x, 1.5f);
  // -0.0f compares equal to 0.0f, so the sign bit has to be checked directly.
  EXPECT_TRUE(std::signbit(f.y));
  EXPECT_EQ(d.x, 0.1);
  EXPECT_EQ(d.z, 1e300);
  EXPECT_EQ(x, FixedPoint2(65536, -1));
}

TEST(PointStreams, ShortReadStopsAtFirstFailure) {
  // Six bytes hold all of x but only half of y. The read fails there, leaving y and z with their
  // earlier values.
  const std::uint8_t bytes[6] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
  MemRWStream in(sizeof bytes, static_cast<const void*>(bytes));
  IntPoint3 p(7, 8, 9);
  EXPECT_FALSE(p.read(in));
  EXPECT_EQ(p.x, 0x12345678);
  EXPECT_EQ(p.y, 8);
  EXPECT_EQ(p.z, 9);
}

// Answers every box with Retry and keeps what it was shown.
class RecordingEnvironment : public Vantor_AssertEnvironment {
 public:
  // Both vectors grow by one entry per box, so the same index in each refers to the same report.
  std::vector<std::string> captions, texts;
  Answer show_box(BoxKind, const char* caption, const char* text) override {
    captions.emplace_back(caption);
    texts.emplace_back(text);
    return Answer::retry;
  }
  // Empty overrides keep a report from stopping the run in a debugger or ending the test process
  // through this environment.
  void debug_break() override {}
  void end_process(int) override {}
};

TEST(SqrtDomain, ReportedOnlyInShellBuild) {
  RecordingEnvironment env;
  // The environment is held by address and lives on this stack frame, so it has to be detached
  // before the test returns. Detaching ahead of the expectations also keeps their outcome from
  // affecting that.
  vantor_assert().setEnvironment(&env);
  const std::int32_t root = m_sqrt(-1);
  const float froot = m_sqrt(-4.0f);
  const double droot = m_sqrt(-4.0);
  vantor_assert().setEnvironment(nullptr);

  EXPECT_EQ(root, 65535);  // the root of 0xFFFFFFFF, taken after the report
  EXPECT_TRUE(std::isnan(froot));
  EXPECT_TRUE(std::isnan(droot));
  if constexpr (vantor_shell_build) {
    ASSERT_EQ(env.texts.size(), 3u);
    EXPECT_EQ(env.texts[0], "m_sqrt: domain error");
    // These follow the order of the calls above: integer, float, then double. Each overload
    // reports its own position.
    const char* lines[] = {"@ 169", "@ 139", "@ 155"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(env.captions[i].find("..\\vantor\\inc\\m_base"), std::string::npos);
      EXPECT_NE(env.captions[i].find(lines[i]), std::string::npos) << env.captions[i];
    }
  } else {
    EXPECT_TRUE(env.texts.empty());
  }
}

TEST(Rectangles, KeepCallerOrder) {
  // The corners are not sorted, so sizes can be negative: 4 - 10 = -6 and 6 - 20 = -14.
  IntRect r(10, 20, 4, 6);
  EXPECT_EQ(r.upperL, IntPoint2(10, 20));
  EXPECT_EQ(r.lowerR, IntPoint2(4, 6));
  EXPECT_EQ(r.width(), -6);
  EXPECT_EQ(r.height(), -14);

  IntRect d(-7, 8, 9, 13);
  // The point acts as a divisor per axis, and quotients truncate toward zero: -7 / 2 gives -3 and
  // 13 / 4 gives 3.
  d.divide(IntPoint2(2, 4));
  EXPECT_EQ(d.upperL, IntPoint2(-3, 2));
  EXPECT_EQ(d.lowerR, IntPoint2(4, 3));
  d.multiply(IntPoint2(3, -1));
  EXPECT_EQ(d.upperL, IntPoint2(-9, -2));

  FloatRect f(0, 0, 2, 4);
  // Adding a point shifts both corners, to (1, 1) and (3, 5). Halving then gives x from 0.5 to
  // 1.5, hence a width of 1.
  f.add(FloatPoint2(1, 1));
  f.multiply(0.5f);
  EXPECT_EQ(f.width(), 1.0f);
  EXPECT_EQ(f.upperL.y, 0.5f);
}

TEST(Boxes, SpanBothCorners) {
  // Unlike the rectangles, a box sorts its corners on each axis separately, so min may combine
  // coordinates from both arguments.
  const FloatBox2 b(FloatPoint2(5, 1), FloatPoint2(2, 3));
  EXPECT_EQ(b.min.x, 2);
  EXPECT_EQ(b.min.y, 1);
  EXPECT_EQ(b.max.x, 5);
  EXPECT_EQ(b.max.y, 3);
  const IntBox3 c(IntPoint3(0, 9, -1), IntPoint3(4, 2, -8));
  EXPECT_EQ(c.min, IntPoint3(0, 2, -8));
  EXPECT_EQ(c.max, IntPoint3(4, 9, -1));
  EXPECT_EQ(c.depth(), 7);
}

TEST(Segments, LengthsInXYPlane) {
  IntSegment3 s(IntPoint3(0, 0, 0), IntPoint3(3, 4, 100));
  // The z difference of 100 is left out of both lengths; dz and direction still report it.
  EXPECT_EQ(s.length(), 5);
  EXPECT_EQ(s.approxLength(), 5);
  EXPECT_EQ(s.dz(), 100);
  const IntSegment3 original = s;
  s.reverse();
  EXPECT_EQ(s.start, original.end);
  s.reverse();
  EXPECT_EQ(s.start, original.start);
  EXPECT_EQ(s.end, original.end);
  IntPoint3 dir;
  s.direction(dir);
  EXPECT_EQ(dir, IntPoint3(3, 4, 100));
  const DoubleSegment3 d(DoublePoint3(1, 1, 0), DoublePoint3(4, 5, -9));
  EXPECT_EQ(d.length(), 5.0);
}

TEST(EulerAngles, Wrap) {
  // Integer angles keep their low 16 bits, so -1 becomes 0xFFFF and 0x12345 becomes 0x2345.
  IntEulerAngles a(-1, 0x12345, 0x8000);
  a.wrap();
  EXPECT_EQ(a, IntEulerAngles(0xFFFF, 0x2345, 0x8000));

  // Radians keep their sign when wrapped: 7 - 2 pi is 0.7168 and -7 gives -0.7168, not a positive
  // equivalent.
  FloatEulerAngles f(7.0f, -7.0f, 0.0f);
  f.wrap();
  EXPECT_NEAR(f.pitch, 0.7168, 1e-4);
  EXPECT_NEAR(f.roll, -0.7168, 1e-4);
  EXPECT_EQ(f.heading, 0.0f);
  DoubleEulerAngles d(1, 2, 3);
  d.add(DoubleEulerAngles(0.5, 0.5, 0.5));
  // The heading ends 1e-7 below 3, which the tolerant comparison accepts.
  d.subtract(DoubleEulerAngles(0.5, 0.5, 0.5000001));
  EXPECT_TRUE(d.equal(DoubleEulerAngles(1, 2, 3)));
}

}  // namespace
