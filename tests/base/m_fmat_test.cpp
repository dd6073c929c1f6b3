/*
 * Checks the float and double rotations and transforms against the 16.16 versions and against
 * themselves. Angles are turned into a matrix and back, and a composed transform is compared with
 * applying its parts one after the other. Comparisons use tolerances, since the two routes round
 * differently.
 */
#include "m_fmat.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Radians in one unit of a 16-bit angle, where 65536 units make a full turn.
constexpr double turn = 2 * std::numbers::pi / 65536;

// The double rotation agrees with the 16.16 one built from the same angles.
TEST(DoubleRotation, MatchesFixedRotationAndRoundTrips) {
  const std::int32_t angles[][3] = {
      {0, 0, 0}, {0, 0, 0x1800}, {0, 0x900, 0x1800}, {0x0700, 0x0900, -0x1800}};
  for (const auto& a : angles) {
    FixedRotation fixed;
    euler_to_matrix(IntEulerAngles(a[0], a[1], a[2]), fixed);
    DoubleRotation3 m;
    double_euler_to_matrix(DoubleEulerAngles(a[0] * turn, a[1] * turn, a[2] * turn), m);
    EXPECT_EQ(m.kind, fixed.kind);
    // Both arrays must list the entries in the same order, or the loop would compare unrelated
    // ones.
    const double got[9] = {m.m00, m.m01, m.m10, m.m11, m.m02, m.m12, m.m20, m.m21, m.m22};
    const std::int32_t want[9] = {fixed.m00, fixed.m01, fixed.m10, fixed.m11, fixed.m02,
                                  fixed.m12, fixed.m20, fixed.m21, fixed.m22};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i] / 65536.0, 0.003) << i;
    DoubleEulerAngles back;
    double_matrix_to_euler(m, back);
    EXPECT_TRUE(back.equal(DoubleEulerAngles(a[0] * turn, a[1] * turn, a[2] * turn)));
  }
  DoubleRotation3 up;
  // With the pitch at a quarter turn, roll and heading turn about the same axis. Only their sum
  // can be recovered, so roll 0.3 and heading 0.2 come back as roll 0 and heading 0.5.
  double_euler_to_matrix(DoubleEulerAngles(std::numbers::pi / 2, 0.3, 0.2), up);
  DoubleEulerAngles folded;
  double_matrix_to_euler(up, folded);
  EXPECT_EQ(folded.roll, 0.0);
  EXPECT_NEAR(folded.heading, 0.5, 1e-9);
}

TEST(RealTransforms, ComposeAndInvert) {
  FloatTransform2 t;
  t.set(0.7f, FloatPoint2(3, -4));
  FloatTransform2 inv = t;
  inv.invert();
  FloatPoint2 p(10, 20), there, back;
  transform2_apply<float>(p, t, there);
  transform2_apply<float>(there, inv, back);
  EXPECT_NEAR(back.x, 10, 1e-4);
  EXPECT_NEAR(back.y, 20, 1e-4);

  FloatTransform2 both;
  // A transform followed by its inverse should leave the identity, apart from rounding.
  transform2_multiply(t, inv, both);
  EXPECT_NEAR(both.m00, 1, 1e-6);
  EXPECT_NEAR(both.tx, 0, 1e-5);
  // Points act as row vectors here: (2, 0) picks up the first row and becomes (0, 2).
  const FloatMatrix2 quarter{0, 1, -1, 0};
  FloatPoint2 q;
  float_mat2_apply(FloatPoint2(2, 0), quarter, q);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 2);
  transform2_matrix_multiply(t, quarter, both);
  transform2_apply<float>(p, both, there);
  FloatPoint2 step;
  transform2_apply<float>(p, t, step);
  // The same point is input and output, so the function must read both coordinates before it
  // writes either.
  float_mat2_apply(step, quarter, step);
  EXPECT_NEAR(there.x, step.x, 1e-4);
  EXPECT_NEAR(there.y, step.y, 1e-4);

  // The empty braces zero the translations, and b relies on this for ty and tz, which are not set
  // below.
  DoubleTransform3 a{}, b{}, c{};
  double_euler_to_matrix(DoubleEulerAngles(0.1, 0.2, 0.3), a.rotation);
  a.tx = 1;
  a.ty = 2;
  a.tz = 3;
  double_euler_to_matrix(DoubleEulerAngles(-0.4, 0.0, 0.9), b.rotation);
  b.tx = -5;
  // The product applies a first and b second, which the staged path repeats by hand.
  transform3_multiply(a, b, c);
  const DoublePoint3 v(7, -8, 9);
  DoublePoint3 direct, staged;
  transform3_apply<double>(v, c, direct);
  transform3_apply<double>(v, a, staged);
  transform3_apply<double>(staged, b, staged);
  EXPECT_TRUE(direct.equal(staged));
  // 4 + 9 + 36 = 49, whose root is 7.
  EXPECT_FLOAT_EQ(float3_length(FloatPoint3(2, 3, 6)), 7.0f);
}

}  // namespace
