/*
 * Checks the 16.16 rotation matrices and transforms: building from Euler angles, recovering the
 * angles, applying, multiplying and inverting. Each matrix carries a kind that reflects its
 * structure, and the tests make sure that the shorter calculations give the same results as the
 * full ones. References come from double trigonometry, from a 64-bit product or from applying the
 * factors in turn. Tolerances cover rounding, while quarter turns and identities are compared
 * exactly.
 */
#include "m_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "m_trig.h"

namespace {

// The arguments are pitch, roll and heading in that order, in units of 65536 to a turn.
FixedRotation from_angles(std::int32_t a, std::int32_t b, std::int32_t c) {
  FixedRotation m;
  m.setAngles(IntEulerAngles(a, b, c));
  return m;
}

// 16-bit angle difference folded into -0x8000..0x7FFF.
std::int32_t angle_diff(std::int32_t a, std::int32_t b) {
  // Adding half a turn before the mask and taking it off afterwards gives the short way round:
  // 0xFFF0 against 0x0010 yields -0x20, not 0xFFE0.
  return ((a - b + 0x8000) & 0xFFFF) - 0x8000;
}

TEST(EulerToMatrix, KindsByWhichAnglesAreSet) {
  struct Case {
    std::int32_t a, b, c, kind;
  };
  // The kind depends on which angles are nonzero: none gives 0, heading alone 1, roll alone 2, and
  // in both rows with a pitch 3.
  const Case cases[] = {{0, 0, 0, 0},
                        {0, 0, 0x1234, 1},
                        {0, 0x100, 0, 2},
                        {0x100, 0, 0, 3},
                        {0x100, 0x200, 0x300, 3}};
  for (const Case& c : cases) EXPECT_EQ(from_angles(c.a, c.b, c.c).kind, c.kind);
}

TEST(EulerToMatrix, HeadingQuarterTurn) {
  // 0x4000 is a quarter turn, whose entries are exactly 0 and 65536 in size, so the comparisons
  // need no tolerance.
  const FixedRotation m = from_angles(0, 0, 0x4000);
  EXPECT_EQ(m.kind, 1);
  EXPECT_EQ(m.m00, 0);
  EXPECT_EQ(m.m01, 65536);
  EXPECT_EQ(m.m10, -65536);
  EXPECT_EQ(m.m22, 65536);
  IntPoint3 p;
  // Points are row vectors, so x = 100 goes through the first row and ends up in y. The z
  // coordinate is untouched by a heading.
  rotation_apply(IntPoint3(100, 0, 7), m, p);
  EXPECT_EQ(p, IntPoint3(0, 100, 7));
}

// The integer matrix against the closed form M = Rb * Ra * Rc in double.
TEST(EulerToMatrix, MatchesClosedForm) {
  const std::int32_t angles[][3] = {{0x1000, 0, 0x2000},
                                    {0x0800, 0x1800, 0x3000},
                                    {-0x2000, 0x7000, 0xC000},
                                    {0, 0x2345, 0x1111}};
  for (const auto& ang : angles) {
    const FixedRotation m = from_angles(ang[0], ang[1], ang[2]);
    const double turn = 2 * std::numbers::pi / 65536;
    const double sa = std::sin(ang[0] * turn), ca = std::cos(ang[0] * turn);
    const double sb = std::sin(ang[1] * turn), cb = std::cos(ang[1] * turn);
    const double sc = std::sin(ang[2] * turn), cc = std::cos(ang[2] * turn);
    // The order is m00, m01, m10, m11, m02, m12, m20, m21, m22, as in the array below, not row by
    // row.
    const double want[9] = {
        cb * cc - sa * sb * sc, cb * sc + sa * sb * cc, -ca * sc, ca * cc, -ca * sb, sa,
        sb * cc + sa * cb * sc, sb * sc - sa * cb * cc, ca * cb};
    const std::int32_t got[9] = {m.m00, m.m01, m.m10, m.m11, m.m02, m.m12, m.m20, m.m21, m.m22};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i] / 65536.0, want[i], 0.003) << i;
  }
}

TEST(MatrixToEuler, RecoversAngles) {
  // No pitch here is near a quarter turn, where roll and heading could no longer be told apart.
  const std::int32_t angles[][3] = {
      {0x1000, 0, 0x2000}, {0x0800, 0x1800, 0x3000}, {-0x0C00, 0x7000, 0xC000}};
  for (const auto& ang : angles) {
    IntEulerAngles back;
    from_angles(ang[0], ang[1], ang[2]).getAngles(back);
    // 24 units are about 0.13 degrees. The folded difference is needed because an angle such as
    // -0x0C00 may come back as 0xF400.
    EXPECT_LE(std::abs(angle_diff(back.pitch, ang[0])), 24);
    EXPECT_LE(std::abs(angle_diff(back.roll, ang[1])), 24);
    EXPECT_LE(std::abs(angle_diff(back.heading, ang[2])), 24);
  }
  // Straight up: the roll folds into the heading.
  IntEulerAngles up;
  from_angles(0x4000, 0, 0x1000).getAngles(up);
  EXPECT_EQ(up.pitch, 0x4000);
  EXPECT_EQ(up.roll, 0);
}

TEST(MatrixToEuler, EntryPastOneStaysInTable) {
  FixedRotation m;
  m.identity();
  m.m12 = 65536 + 500;  // rounding drift the clamp must absorb
  IntEulerAngles out;
  // m12 holds the sine of the pitch. An entry above 65536 has no arcsine, so the result must
  // settle at a quarter turn instead of indexing past the table.
  matrix_to_euler(m, out);
  EXPECT_EQ(out.pitch, 0x4000);
}

TEST(RotationApply, MatchesFullProductForEveryKind) {
  // Heading only, roll with heading, and all three angles, so that each structure is compared with
  // the same full product.
  const FixedRotation rotations[] = {from_angles(0, 0, 0x1234), from_angles(0, 0x700, 0x1234),
                                     from_angles(0x300, 0x700, 0x1234)};
  const IntPoint3 p(12345, -6789, 1000);
  for (const FixedRotation& m : rotations) {
    IntPoint3 got;
    rotation_apply(p, m, got);
    // Adding half before the shift rounds to nearest, with halves going up: 0x18000 (1.5) becomes
    // 2 and -0x8000 (-0.5) becomes 0.
    const auto round = [](std::int64_t s) { return static_cast<std::int32_t>((s + 0x8000) >> 16); };
    const IntPoint3 want(
        round(std::int64_t{p.x} * m.m00 + std::int64_t{p.y} * m.m10 + std::int64_t{p.z} * m.m20),
        round(std::int64_t{p.x} * m.m01 + std::int64_t{p.y} * m.m11 + std::int64_t{p.z} * m.m21),
        round(std::int64_t{p.x} * m.m02 + std::int64_t{p.y} * m.m12 + std::int64_t{p.z} * m.m22));
    EXPECT_EQ(got, want) << m.kind;
  }
  IntPoint3 same(5, 6, 7);
  FixedRotation id;
  id.identity();
  // Source and destination are the same point, which must work for the identity too.
  rotation_apply(same, id, same);
  EXPECT_EQ(same, IntPoint3(5, 6, 7));
}

TEST(RotationMultiply, KindsAndShortPathsAgreeWithFullProduct) {
  const FixedRotation z1 = from_angles(0, 0, 0x1000);
  const FixedRotation z2 = from_angles(0, 0, 0x0800);
  const FixedRotation g = from_angles(0x0400, 0x0900, 0x0200);
  FixedRotation id;
  id.identity();
  FixedRotation c;
  // With the identity on the left, the result takes over the kind and the entries of the other
  // factor.
  rotation_multiply(id, g, c);
  EXPECT_EQ(c.kind, 3);
  EXPECT_EQ(c.m12, g.m12);
  // Multiplying two matrices of kind 3 yields kind 2, so the kind of a product cannot be taken as
  // the larger of the two.
  rotation_multiply(g, g, c);
  EXPECT_EQ(c.kind, 2);
  // Two headings combine into another heading. Its z row and column must stay exact, because kind
  // 1 stands for that structure.
  rotation_multiply(z1, z2, c);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(c.m02, 0);
  EXPECT_EQ(c.m22, 65536);

  // The short paths give what applying one matrix after the other gives.
  const FixedRotation pairs[][2] = {{z1, z2}, {z1, g}, {g, z1}, {g, g}};
  const IntPoint3 p(40000, -30000, 20000);
  for (const auto& pair : pairs) {
    // c is reused for every pair, so each multiplication must overwrite whatever the previous one
    // left, including the kind.
    pair[0].multiply(pair[1], c);
    IntPoint3 direct, step;
    rotation_apply(p, c, direct);
    rotation_apply(p, pair[0], step);
    rotation_apply(step, pair[1], step);
    // The stepwise route rounds twice and the direct one rounds the matrix instead, so they may
    // differ by a unit or two.
    EXPECT_LE(m_max_abs3(direct.x - step.x, direct.y - step.y, direct.z - step.z), 2);
  }
}

TEST(Transforms, InvertMapsBack) {
  FixedTransform t;
  // The inverse has to undo the translation in the rotated frame: (10, 0, 0) turned back by a
  // quarter is (0, -10, 0), and its negative is the expected (0, 10, 0).
  t.set(IntEulerAngles(0, 0, 0x4000), IntPoint3(10, 0, 0));
  FixedTransform inv = t;
  inv.invert();
  EXPECT_EQ(inv.rotation.m01, -65536);
  EXPECT_EQ(inv.rotation.m10, 65536);
  EXPECT_EQ(inv.translation, IntPoint3(0, 10, 0));
  const IntPoint3 points[] = {IntPoint3(0, 0, 0), IntPoint3(5, -7, 3), IntPoint3(-100, 200, 9)};
  for (const IntPoint3& p : points) {
    IntPoint3 there, back;
    transform_apply(p, t, there);
    transform_apply(there, inv, back);
    // Exact equality is possible only because the entries of a quarter turn are 0 or 65536 in
    // size, so nothing is lost to rounding.
    EXPECT_EQ(back, p);
  }
}

TEST(Transforms, MultiplyComposes) {
  FixedTransform a, b, c;
  a.set(IntEulerAngles(0x0200, 0x0300, 0x1000), IntPoint3(1000, -2000, 300));
  b.set(IntEulerAngles(0, 0, 0x2000), IntPoint3(-50, 60, 70));
  // a is applied first, so its translation is rotated by b before b's own is added.
  transform_multiply(a, b, c);
  const IntPoint3 p(1234, 5678, -910);
  IntPoint3 direct, step;
  transform_apply(p, c, direct);
  transform_apply(p, a, step);
  transform_apply(step, b, step);
  EXPECT_LE(m_max_abs3(direct.x - step.x, direct.y - step.y, direct.z - step.z), 2);

  FixedTransform id;
  id.identity();
  // The identity on either side must hand through the other transform unchanged, including its
  // translation and, below, its kind.
  transform_multiply(a, id, c);
  EXPECT_EQ(c.rotation.m00, a.rotation.m00);
  EXPECT_EQ(c.translation, a.translation);
  transform_multiply(id, b, c);
  EXPECT_EQ(c.rotation.kind, 1);
  EXPECT_EQ(c.translation, b.translation);
}

}  // namespace
