/*
 * Checks the rectangle helpers against small hand-worked cases. They count edges differently:
 * intersection treats x + w as the first column outside, the point test accepts it.
 */
#include "RECT.h"

#include <gtest/gtest.h>

namespace {

TEST(Rect, Intersection) {
  struct Case {
    Rect16 a, b;
    bool overlaps;
    Rect16 result;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {}},  // touching edges share no pixel
      {{0, 0, 10, 10}, {0, 12, 5, 5}, false, {}},
      {{-5, -5, 10, 10}, {-20, -20, 16, 16}, true, {-5, -5, 1, 1}},
  };
  for (const Case& c : cases) {
    // A null result means no overlap. In the fifth case a spans -5 to 4 and b spans -20 to -5,
    // leaving one shared pixel at -5.
    const Rect16* r = rect_intersect(c.a, c.b);
    ASSERT_EQ(r != nullptr, c.overlaps);
    if (r == nullptr) continue;
    EXPECT_EQ(r->x, c.result.x);
    EXPECT_EQ(r->y, c.result.y);
    EXPECT_EQ(r->w, c.result.w);
    EXPECT_EQ(r->h, c.result.h);
  }
}

TEST(Rect, PointInsideIncludesBothEdges) {
  const Rect16 r{10, 20, 5, 5};
  EXPECT_TRUE(rect_point_inside(r, 10, 20));
  EXPECT_TRUE(rect_point_inside(r, 15, 25));
  EXPECT_FALSE(rect_point_inside(r, 16, 25));
  EXPECT_FALSE(rect_point_inside(r, 9, 22));
  EXPECT_FALSE(rect_point_inside(r, 12, 26));
}

TEST(Rect, FromCornersInEitherOrder) {
  // Both corners belong to the rectangle, hence the added one: 10 - 4 + 1 = 7 wide, 20 - 2 + 1 =
  // 19 high.
  const Rect16& a = rect_from_corners(10, 20, 4, 2);
  EXPECT_EQ(a.x, 4);
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(a.w, 7);
  EXPECT_EQ(a.h, 19);
  const Rect16& b = rect_from_corners(3, 3, 3, 3);
  EXPECT_EQ(b.w, 1);
  EXPECT_EQ(b.h, 1);
}

}  // namespace
