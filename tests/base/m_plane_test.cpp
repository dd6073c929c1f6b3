/*
 * Checks planes in integer, float and double form: building them, testing sides, splitting
 * polygons and intersecting segments. A split writes vertices into storage owned by the caller and
 * reports through the counts how many it wrote. It returns true when both sides received a
 * polygon. Integer planes scale their normal to 2048, so the offset d carries the same scale.
 */
#include "m_plane.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Vertex storage for split outputs, with room to spare.
struct Storage {
  // The vector has to be declared before the polygon, whose initializer takes its data pointer. A
  // copied Storage would still point at the vertices of the original.
  std::vector<IntPoint3> vertices = std::vector<IntPoint3>(16);
  // The count starts at -1, so a split that forgets to set it cannot pass for an empty result.
  IntPolygon polygon{-1, vertices.data(), 16};
  [[nodiscard]] std::vector<IntPoint3> got() const {
    return {vertices.begin(), vertices.begin() + polygon.count};
  }
};

// The polygon borrows the vector's memory, so the vector must outlive it and must not be resized
// meanwhile. The last field, the capacity, is 0 because this polygon is only read.
IntPolygon polygon_of(std::vector<IntPoint3>& v) {
  return IntPolygon{static_cast<std::int32_t>(v.size()), v.data(), 0};
}

// 2048 * 5 - 10240 = 0, so points with x = 5 lie on the plane and larger x is in front.
const IntPlane x_is_5(2048, 0, 0, -10240);

TEST(IntPlaneSplit, SquareAcrossThePlane) {
  std::vector<IntPoint3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  Storage front, back;
  EXPECT_TRUE(x_is_5.splitPolygon(polygon_of(square), front.polygon, back.polygon));
  // The crossing points at x = 5 belong to both halves, and each half keeps the winding of the
  // input.
  const std::vector<IntPoint3> want_back = {{0, 0, 0}, {5, 0, 0}, {5, 10, 0}, {0, 10, 0}};
  const std::vector<IntPoint3> want_front = {{5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}};
  EXPECT_EQ(back.got(), want_back);
  EXPECT_EQ(front.got(), want_front);
}

TEST(IntPlaneSplit, CaseTable) {
  struct Case {
    const char* name;
    std::vector<IntPoint3> input;
    bool result;
    std::vector<IntPoint3> front, back;
  };
  const std::vector<IntPoint3> in_front = {{6, 0, 0}, {9, 0, 0}, {9, 4, 0}};
  const std::vector<IntPoint3> in_plane = {{5, 0, 0}, {5, 3, 0}, {5, 3, 3}};
  const std::vector<IntPoint3> touching = {{5, 0, 0}, {9, 0, 0}, {5, 4, 0}};
  // The result is true only when both sides got a polygon, so an input wholly in front returns
  // false even though the front is filled. Fewer than three input vertices leave both sides empty.
  const Case cases[] = {
      {"entirely in front", in_front, false, in_front, {}},
      {"in the plane goes to both", in_plane, true, in_plane, in_plane},
      // The two plane vertices reach back too, but two vertices are no polygon.
      {"edge on the plane", touching, false, touching, {}},
      {"degenerate input", {{0, 0, 0}, {9, 0, 0}}, false, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<IntPoint3> input = c.input;
    Storage front, back;
    EXPECT_EQ(x_is_5.splitPolygon(polygon_of(input), front.polygon, back.polygon), c.result)
        << c.name;
    EXPECT_EQ(front.got(), c.front) << c.name;
    EXPECT_EQ(back.got(), c.back) << c.name;
  }
}

TEST(IntPlaneSplit, RefusesToWritePastOutputStorage) {
  // A zig-zag (not convex) crosses the plane at every edge.
  std::vector<IntPoint3> zigzag = {{0, 0, 0},  {10, 1, 0}, {0, 2, 0},
                                   {10, 3, 0}, {0, 4, 0},  {10, 5, 0}};
  // Each side would need its 3 own vertices plus 6 crossings, 9 in all, against room for 8. The
  // ninth element of back_v is a guard that shows whether anything was written past the limit.
  std::vector<IntPoint3> front_v(8, IntPoint3(-1, -1, -1)), back_v(9, IntPoint3(-1, -1, -1));
  IntPolygon front{0, front_v.data(), 0};  // the least the split may assume: count + 2
  IntPolygon back{0, back_v.data(), 8};
  EXPECT_FALSE(x_is_5.splitPolygon(polygon_of(zigzag), front, back));
  EXPECT_EQ(front.count, 0);
  EXPECT_EQ(back.count, 0);
  EXPECT_EQ(back_v[8], IntPoint3(-1, -1, -1));
}

TEST(IntPlaneBuild, FromThreePoints) {
  // The normal is the reverse of the usual cross product: (1, 0, 0) and (0, 1, 0) give -z.
  // Swapping two points would exchange front and back.
  const IntPlane p(IntPoint3(0, 0, 0), IntPoint3(1, 0, 0), IntPoint3(0, 1, 0));
  EXPECT_EQ(p.nx, 0);
  EXPECT_EQ(p.ny, 0);
  EXPECT_EQ(p.nz, -2048);
  EXPECT_EQ(p.d, 0);
  // Large cross products take the approximate length.
  const IntPlane q(IntPoint3(0, 0, 500), IntPoint3(1000, 0, 500), IntPoint3(0, 1000, 500));
  EXPECT_EQ(q.nz, -2048);
  // d is minus the normal times a point on the plane: -(-2048 * 500). The origin therefore gives a
  // positive value and lies in front.
  EXPECT_EQ(q.d, 500 * 2048);
  EXPECT_EQ(q.side(IntPoint3(0, 0, 0)), 1);
  // Collinear points must not divide by zero.
  const IntPlane flat(IntPoint3(0, 0, 0), IntPoint3(1, 1, 1), IntPoint3(2, 2, 2));
  // The OR is zero only if all three components are zero.
  EXPECT_EQ(flat.nx | flat.ny | flat.nz, 0);
  EXPECT_EQ(flat.side(IntPoint3(7, 8, 9)), 0);
}

TEST(IntPlaneIntersect, Segments) {
  struct Case {
    const char* name;
    IntSegment3 segment;
    bool hit;
    IntPoint3 point;
  };
  // The first segment meets x = 5 halfway, giving y = 3. An endpoint on the plane counts as a hit,
  // whereas a segment whose line would meet the plane beyond its ends does not.
  const Case cases[] = {
      {"crossing", {{0, 2, 0}, {10, 4, 0}}, true, {5, 3, 0}},
      {"ends on the plane", {{0, 7, 1}, {5, 9, 2}}, true, {5, 9, 2}},
      {"starts on the plane", {{5, 1, 1}, {9, 9, 9}}, true, {5, 1, 1}},
      {"parallel", {{0, 0, 0}, {0, 10, 3}}, false, {}},
      {"stops short", {{0, 0, 0}, {4, 0, 0}}, false, {}},
      {"points away", {{6, 0, 0}, {9, 0, 0}}, false, {}},
  };
  for (const Case& c : cases) {
    IntPoint3 out(0, 0, 0);
    EXPECT_EQ(x_is_5.intersectSegment(c.segment, out), c.hit) << c.name;
    // The output point is compared only on a hit, so its value after a miss is left open.
    if (c.hit) {
      EXPECT_EQ(out, c.point) << c.name;
    }
  }
}

TEST(DoublePlane, SplitAndBuild) {
  DoublePlane plane;
  plane.setX(5.0);
  std::vector<DoublePoint3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  // Six places are enough for a convex square: its four vertices plus two.
  std::vector<DoublePoint3> fv(6), bv(6);
  DoublePolygon in{4, square.data(), 0}, front{0, fv.data(), 6}, back{0, bv.data(), 6};
  ASSERT_TRUE(plane.splitPolygon(in, front, back));
  ASSERT_EQ(front.count, 4);
  ASSERT_EQ(back.count, 4);
  EXPECT_TRUE(back.vertices[1].equal(DoublePoint3(5, 0, 0)));
  EXPECT_TRUE(front.vertices[3].equal(DoublePoint3(5, 10, 0)));

  // The plane moves from x = 5 to x = 7, which leaves 6.5 behind it.
  plane.moveX(2.0);
  EXPECT_EQ(plane.side(DoublePoint3(6.5, 0, 0)), -1);
  DoublePlane set;
  // The point (0, 0, 3) lies on the plane and the normal has unit length, so d is -3.
  set.set(DoublePoint3(0, 0, 3), DoublePoint3(0, 0, 4));
  EXPECT_TRUE(set.normal.equal(DoublePoint3(0, 0, 1)));
  EXPECT_EQ(set.d, -3.0);
  const DoublePlane built(DoublePoint3(0, 0, 0), DoublePoint3(1, 0, 0), DoublePoint3(0, 1, 0));
  EXPECT_TRUE(built.normal.equal(DoublePoint3(0, 0, -1)));
  // These points wind the other way from those above, which turns the normal to +z.
  const FloatPlane fp(FloatPoint3(0, 0, 2), FloatPoint3(0, 2, 2), FloatPoint3(2, 0, 2));
  EXPECT_FLOAT_EQ(fp.nz, 1.0f);
  EXPECT_FLOAT_EQ(fp.d, -2.0f);
  const FloatPlane flat(FloatPoint3(1, 1, 1), FloatPoint3(2, 2, 2), FloatPoint3(3, 3, 3));
  EXPECT_EQ(flat.nx, 0.0f);  // zero normal, not NaN
}

}  // namespace
