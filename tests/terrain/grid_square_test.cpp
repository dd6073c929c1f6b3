#include "grid_square.h"

#include <gtest/gtest.h>

namespace {

GridSquareGeometry square(std::int32_t h0, std::int32_t h1, std::int32_t h2, std::int32_t h3, std::int32_t shift) {
  GridSquareGeometry g;
  g.h0 = h0;
  g.h1 = h1;
  g.h2 = h2;
  g.h3 = h3;
  g.shift = shift;
  g.size = 1 << shift;
  return g;
}

TEST(GridSquareGeometry, TheDiagonalJoinsTheLowerCornerPair) {
  EXPECT_EQ(square(0, 10, 0, 10, 4).splitKind(), 0);
  EXPECT_EQ(square(10, 0, 10, 0, 4).splitKind(), 1);
  EXPECT_EQ(square(0, 0, 0, 0, 4).splitKind(), 2);
  // Undefined corners must not overflow the sum.
  EXPECT_EQ(square(kGridUndefinedHeight, 0, kGridUndefinedHeight, 0, 4).splitKind(), 1);
}

TEST(GridSquareGeometry, HeightsAndNormalsPerTriangle) {
  struct Case {
    GridSquareGeometry g;
    IntPoint2 at;
    std::int32_t height;
    IntPoint3 normal;
  };
  const Case cases[] = {
      // d < 0: A holds x <= y (the diagonal itself), B x > y.
      {square(0, 10, 0, 10, 4), {8, 8}, 0, {10, -10, 16}},
      {square(0, 10, 0, 10, 4), {0, 8}, 5, {10, -10, 16}},
      {square(0, 10, 0, 10, 4), {3, 15}, 7, {10, -10, 16}},  // floor shifts: -30 >> 4 is -2
      {square(0, 10, 0, 10, 4), {12, 3}, 5, {-10, 10, 16}},
      // d > 0: D holds size - x <= y, C the rest.
      {square(10, 0, 10, 0, 4), {8, 8}, 0, {-10, -10, 16}},
      {square(10, 0, 10, 0, 4), {2, 2}, 6, {10, 10, 16}},
      // One plane z = x + y.
      {square(0, 512, 1024, 512, 9), {100, 200}, 300, {-512, -512, 512}},
  };
  for (const Case& c : cases) {
    IntPoint3 n;
    c.g.normalAt(c.at, n);
    EXPECT_EQ(c.g.heightAt(c.at), c.height) << c.at.x << "," << c.at.y;
    EXPECT_EQ(n, c.normal) << c.at.x << "," << c.at.y;
  }
}

TEST(GridSquareGeometry, UndefinedCornersComeFromTheParentByColumnParity) {
  const std::int32_t parent[4] = {100, 200, 300, 400};
  constexpr std::int32_t U = kGridUndefinedHeight;
  GridSquareGeometry even = square(U, U, U, U, 4);
  even.fillUndefined(4, parent);
  EXPECT_EQ((IntPoint3(even.h0, even.h1, even.h2)), IntPoint3(150, 150, 250));
  EXPECT_EQ(even.h3, 250);
  GridSquareGeometry odd = square(U, 7, U, U, 4);
  odd.fillUndefined(5, parent);
  EXPECT_EQ((IntPoint3(odd.h0, odd.h1, odd.h2)), IntPoint3(250, 7, 350));
  EXPECT_EQ(odd.h3, 350);
  // An undefined parent corner must not overflow.
  const std::int32_t undefinedParent[4] = {U, U, U, U};
  GridSquareGeometry g = square(U, 1, 2, 3, 4);
  g.fillUndefined(0, undefinedParent);
  EXPECT_EQ(g.h0, U);
}

TEST(GridSquareGeometry, ASegmentMeetsTheSurfaceOfItsTriangle) {
  struct Case {
    GridSquareGeometry g;
    IntPoint2 at;
  };
  const Case cases[] = {
      {square(100, 100, 100, 100, 9), {256, 256}}, {square(0, 400, 0, 400, 9), {100, 400}},
      {square(0, 400, 0, 400, 9), {400, 100}},     {square(400, 0, 400, 0, 9), {50, 60}},
      {square(400, 0, 400, 0, 9), {500, 480}},     {square(0, 512, 1024, 512, 9), {300, 20}},
  };
  for (const Case& c : cases) {
    IntPoint3 hit;
    ASSERT_TRUE(c.g.intersectSegment(IntSegment3({c.at, 3000}, {c.at, -3000}), hit)) << c.at.x << "," << c.at.y;
    EXPECT_EQ(hit.x, c.at.x);
    EXPECT_EQ(hit.y, c.at.y);
    // The plane's normal is truncated to 2048 and each height term floored.
    EXPECT_NEAR(hit.z, c.g.heightAt(c.at), 2) << c.at.x << "," << c.at.y;
  }
  IntPoint3 hit;
  const GridSquareGeometry flat = square(100, 100, 100, 100, 9);
  ASSERT_TRUE(flat.intersectSegment(IntSegment3({10, 20, 200}, {10, 20, 0}), hit));
  EXPECT_EQ(hit, IntPoint3(10, 20, 100));
  EXPECT_FALSE(flat.intersectSegment(IntSegment3({10, 20, 150}, {400, 300, 150}), hit));  // parallel
  EXPECT_FALSE(flat.intersectSegment(IntSegment3({10, 20, 100}, {400, 300, 100}), hit));  // in the plane
  EXPECT_FALSE(flat.intersectSegment(IntSegment3({10, 20, 300}, {10, 20, 150}), hit));    // ends above
}

// A plane's normal is scaled by its exact length while every component lies
// within 15000, else by max + 11/32 mid + 1/4 min: 15001 / 15006 * 2048 gives
// 2047, and the plane tilts that little less.
TEST(GridSquareGeometry, TheNormalLengthIsApproximatedPast15000) {
  IntPoint3 hit;
  ASSERT_TRUE(square(0, 0, -15000, -15000, 4).intersectSegment(IntSegment3({8, 5, 0}, {8, 5, -20000}), hit));
  EXPECT_EQ(hit.z, -8192);
  ASSERT_TRUE(square(0, 0, -15001, -15001, 4).intersectSegment(IntSegment3({8, 5, 0}, {8, 5, -20000}), hit));
  EXPECT_EQ(hit.z, -8188);
}

TEST(GridSquareGeometry, StoredSquareDefaultsAndSwitches) {
  const GridSquare s;
  EXPECT_EQ(s.node, GridLeaf);
  EXPECT_EQ(s.material, 255);
  EXPECT_EQ(s.largest, 0);
  EXPECT_EQ(gridMorph, 1);
  EXPECT_EQ(gridForwardOrder, 1);
  EXPECT_EQ(gridClipMask, 0);
}

}  // namespace
