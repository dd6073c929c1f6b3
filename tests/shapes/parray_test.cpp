/*
 * Checks the step that projects a set of points and builds a polygon from them, cutting it at the
 * near distance. A test points the array at its source data, calls project under a locked camera,
 * and then makePolygon, which fills the pointer tables of an Output. Cut points are added to the
 * array as extra records, so its capacity must allow for them. A polygon that cannot be built
 * comes back with a count of 0.
 */
#include <gtest/gtest.h>

#include "kr_parray.h"
#include "kr_persp.h"

namespace {

// A camera at the origin looking along +y with a near distance of 100.
struct Frame {
  Frame() {
    camera.lock();
    FixedTransform t;
    t.identity();
    camera.setObjectTransform(t);
  }
  ~Frame() { camera.Unlock(); }
  KrPerspectiveCamera camera{IntRect(0, 0, 639, 479), IntRect(-128, 127, 127, -128), 100, 256.0f, false};
};

// The polygon points into this object's own arrays, so an Output must stay where it was built; a
// copy would still refer to the original's tables.
struct Output {
  GFXPolyVertex* vertices[12]{};
  GFXTexCoord* textures[12]{};
  std::int32_t shades[12]{};
  GFXPolygon polygon;
  Output() {
    polygon.vertices = vertices;
    polygon.texCoords = textures;
    polygon.shades = shades;
  }
};

TEST(PointArray, WhollyBehindGivesNothing) {
  Frame frame;
  const IntPoint3 square[4] = {{-10, 50, -10}, {10, 50, -10}, {10, 50, 10}, {-10, 50, 10}};
  KrPointArray points(8);
  points.sourceCount = 4;
  points.sourcePoints = square;
  EXPECT_FALSE(points.project());
  Output out;
  points.makePolygon(4, nullptr, out.polygon);
  EXPECT_EQ(out.polygon.count, 0);
}

TEST(PointArray, OnePointBehindBecomesAQuad) {
  Frame frame;
  const IntPoint3 triangle[3] = {{0, 50, 0}, {100, 300, 0}, {-100, 300, 0}};
  const GFXTexCoord tex[3] = {{0, 0}, {64, 0}, {0, 64}};
  const std::int32_t shades[3] = {0, 40000, 40000};
  // Three source points and the two cuts made by one hidden corner need exactly five records,
  // which used() confirms below.
  KrPointArray points(5);
  points.sourceCount = 3;
  points.sourcePoints = triangle;
  points.textureCoords = tex;
  points.intensities = shades;
  EXPECT_TRUE(points.project());
  EXPECT_TRUE(points.anyBehind());
  Output out;
  points.makePolygon(3, nullptr, out.polygon);
  ASSERT_EQ(out.polygon.count, 4);
  EXPECT_EQ(points.used(), 5);
  // Walk from the last point: kept 2, cut 2-0, cut 0-1, kept 1.
  EXPECT_EQ(out.vertices[0]->z, 300);
  EXPECT_EQ(out.vertices[1]->z, 100);
  EXPECT_EQ(out.vertices[2]->z, 100);
  EXPECT_EQ(out.vertices[3]->z, 300);
  // t = 50 / 250 along 0-1: x = 20, shade and texture a fifth of the way.
  EXPECT_EQ(points.record(4).camera, IntPoint3(20, 100, 0));
  EXPECT_EQ(out.shades[2], 8000);
  EXPECT_FLOAT_EQ(out.textures[2]->u, 12.8f);
}

TEST(PointArray, RefusesWhatDoesNotFit) {
  Frame frame;
  const IntPoint3 triangle[3] = {{0, 50, 0}, {100, 300, 0}, {-100, 300, 0}};
  KrPointArray points(4);  // room for one cut point only
  points.sourceCount = 3;
  points.sourcePoints = triangle;
  points.project();
  Output out;
  points.makePolygon(3, nullptr, out.polygon);
  EXPECT_EQ(out.polygon.count, 0);
  // Index 7 names no projected point. Here, as with one point too many, the polygon has to be
  // refused before the bad index or size is used.
  const std::int32_t outside[3] = {0, 1, 7};
  points.makePolygon(3, outside, out.polygon);
  EXPECT_EQ(out.polygon.count, 0);
  points.makePolygon(KrPointArray::kMaxPolygonPoints + 1, nullptr, out.polygon);
  EXPECT_EQ(out.polygon.count, 0);
}

TEST(PointArray, PerspectiveCoordinatesAreDividedByDepth) {
  Frame frame;
  const IntPoint3 quad[4] = {{-10, 200, -10}, {10, 200, -10}, {10, 400, 10}, {-10, 400, 10}};
  const GFXTexCoord tex[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  KrPointArray points(8);
  points.sourceCount = 4;
  points.sourcePoints = quad;
  points.textureCoords = tex;
  points.perspective = true;
  points.project();
  Output out;
  points.makePolygon(4, nullptr, out.polygon);
  ASSERT_EQ(out.polygon.count, 4);
  // Both u and v are scaled by the reciprocal of the point's own depth: 8 / 200 = 0.04 for the
  // near corner and 8 / 400 = 0.02 for the far one.
  EXPECT_FLOAT_EQ(out.textures[1]->u, 8.0f / 200.0f);
  EXPECT_FLOAT_EQ(out.textures[2]->v, 8.0f / 400.0f);
}

TEST(PlaneTest, OnThePlaneCountsAsInFront) {
  // The plane passes through p at z = 30 with its normal upwards, so height alone decides: 30 and
  // 31 are in front, 29 is behind.
  const IntPoint3 p(10, 20, 30), n(0, 0, 65536);
  EXPECT_TRUE(in_front_of_plane(p, IntPoint3(99, -5, 30), n));
  EXPECT_FALSE(in_front_of_plane(p, IntPoint3(10, 20, 29), n));
  EXPECT_TRUE(in_front_of_plane(p, IntPoint3(10, 20, 31), n));
}

}  // namespace
