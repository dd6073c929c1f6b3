/*
 * Checks how GridCamera chooses detail levels and finds the terrain squares a view needs. The
 * settings come first, then update or updateOrtho scans the visible ground into rows of column
 * spans for the levels. The altitude table bears on the finest level and the view distance on the
 * coarsest; setLevelRange writes both, so the order of the setters matters. Spans are relative to
 * the camera's square at their own level.
 */
#include "grid_camera.h"

#include <gtest/gtest.h>

#include "grid_view_fixture.h"
#include "kr_ortho.h"

namespace {

using terrain_test::make_camera;
using terrain_test::view_transform;

constexpr std::int32_t kBands[3] = {38000, 57000, 78000};
constexpr std::int32_t kAltitudes[5] = {2500, 4000, 8000, 15000, 20000};
constexpr std::int32_t kU = GridCamera::kUnset;

// The scene's configuration over a terrain of shift 10, levels 0-6.
void configure(GridCamera& c, std::int32_t viewDistance = 100000) {
  c.setTerrain(10, 0, 6, -300, 3000);
  c.setLevelDistances(3, kBands);
  c.setLevelAltitudes(5, kAltitudes);
  c.setViewDistance(viewDistance);
  c.setLevelRange({0, 3});
  // setLevelRange has just written its own coarsest level, so the distance is set again to have
  // the last word. At 100000, past the last band end of 78000, that gives level 3; at 2000 it
  // gives level 0.
  c.setViewDistance(viewDistance);
}

bool covered(const GridCamera::DetailData& d, std::int32_t column, std::int32_t row) {
  // A row outside the region has no span and comes back as null. Both ends of a span count as
  // inside.
  const GridRange<std::int32_t>* span = d.span(row - d.cameraSquare.y);
  const std::int32_t x = column - d.cameraSquare.x;
  return span != nullptr && x >= span->min && x <= span->max;
}

TEST(GridCamera, BandsAndTheCoarsestLevelOfAViewDistance) {
  GridCamera c;
  c.setLevelDistances(3, kBands);
  // Each band starts where the one before ends. Level 3 is open from 78000, and level 4 has
  // neither bound.
  const std::int32_t expected[5][2] = {{0, 38000}, {38000, 57000}, {57000, 78000}, {78000, kU}, {kU, kU}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(c.details[k].bandStart, expected[k][0]) << k;
    EXPECT_EQ(c.details[k].bandEnd, expected[k][1]) << k;
  }
  // A band includes its end: 38000 is still level 0, and 38001 is level 1.
  const struct {
    std::int32_t distance, level;
  } cases[] = {{100000, 3}, {60000, 2}, {38000, 0}, {38001, 1}, {1, 0}};
  for (const auto& t : cases) {
    c.setViewDistance(t.distance);
    EXPECT_EQ(c.coarsestLevel, t.level) << t.distance;
  }
  c.setLevelDistances(0, nullptr);  // no bands: the distance keeps the level
  c.setViewDistance(200000);
  EXPECT_EQ(c.coarsestLevel, 0);
  c.setLevelRange({2, 3});
  c.setViewDistance(50000);
  EXPECT_EQ(c.coarsestLevel, 3);
  GridCamera fresh;  // every band (0, 0) before any are set
  // Unset bands differ from an empty table: here the distance does change the level, from the 4 of
  // the range to 0.
  fresh.setLevelRange({1, 4});
  fresh.setViewDistance(100000);
  EXPECT_EQ(fresh.coarsestLevel, 0);
}

TEST(GridCamera, FinestLevelFollowsTheAltitudeTable) {
  const auto camera = make_camera(320, 240);
  camera->setWorldTransform(view_transform({0, 0, 2000}, 0, 20));
  // The eye is at 2000, below the first altitude of 2500, so the scene table gives level 0 though
  // the range asks for 2. A table set with count 0 leaves the 2 alone, while a camera never given
  // one goes to 0.
  const struct {
    const char* name;
    std::int32_t altitudes;  // -1: none ever set
    std::int32_t finest;
  } cases[] = {{"empty table", 0, 2}, {"scene table", 5, 0}, {"no table", -1, 0}};
  for (const auto& t : cases) {
    GridCamera c;
    c.setTerrain(10, 0, 6, 0, 1000);
    c.setLevelDistances(3, kBands);
    if (t.altitudes >= 0) c.setLevelAltitudes(t.altitudes, kAltitudes);
    c.setViewDistance(100000);
    c.setLevelRange({2, 3});
    c.update(*camera, {0, 0, 2000}, {0, 1, 0});
    EXPECT_EQ(c.finestLevel, t.finest) << t.name;
    EXPECT_EQ(c.levelRange().min, t.finest) << t.name;
    EXPECT_EQ(c.topLevel, 6) << t.name;
  }
}

TEST(GridCamera, CameraSquaresAndParities) {
  const auto camera = make_camera(320, 240);
  // The negative x checks the rounding: -5000 >> 10 is -5, not -4, and its parity is 1. On the
  // other axis 70000 >> 10 is 68, with parity 0.
  const IntPoint3 eye(-5000, 70000, 1500);
  camera->setWorldTransform(view_transform(eye, 45, 10));
  GridCamera c;
  configure(c);
  c.update(*camera, eye, {0, 1, 0});
  for (std::int32_t level = 0; level <= 6; ++level) {
    const GridCamera::DetailData& d = c.details[level];
    EXPECT_EQ(d.cameraSquare.x, eye.x >> (10 + level));
    EXPECT_EQ(d.cameraSquare.y, eye.y >> (10 + level));
    EXPECT_EQ(d.parity[0], d.cameraSquare.x & 1);
    EXPECT_EQ(d.parity[1], d.cameraSquare.y & 1);
  }
}

// Every ground point the camera sees within the view distance lies on a
// square of the finest region, and every finer region square lies inside
// its parent's coarser span.
TEST(GridCamera, RegionCoversTheVisibleGroundAndCoarserLevelsCoverFiner) {
  const struct {
    IntPoint3 eye;
    double heading, down;
  } views[] = {{{3000, -2000, 400}, 0, 5}, {{-20000, 40000, 6000}, 135, 35}, {{1000, 1000, 1200}, 250, 15}};
  const auto camera = make_camera(320, 240);
  for (const auto& v : views) {
    camera->setWorldTransform(view_transform(v.eye, v.heading, v.down));
    GridCamera c;
    configure(c);
    c.update(*camera, v.eye, {0, 1, 0});
    ASSERT_GT(c.details[0].rows(), 0);
    std::int32_t seen = 0;
    // Steps of 700 are shorter than a level 0 square of 1024, so the samples skip no row or
    // column.
    for (std::int32_t gy = -100000; gy <= 100000; gy += 700) {
      for (std::int32_t gx = -100000; gx <= 100000; gx += 700) {
        const IntPoint3 ground(v.eye.x + gx, v.eye.y + gy, 0);
        // Within the circle the ground octagon holds (its edges come to 0.924 d).
        if (std::hypot(double(gx), double(gy)) > 0.92 * c.viewDistance) continue;
        IntPoint3 p;
        transform_apply(ground, camera->getWorldToCamera(), p);
        if (p.y < 20) continue;
        // Depth runs along y in camera space, hence the division by p.y. The limits of 140 and 100
        // stay 20 inside half of the 320 by 240 view, which keeps border points out of the check.
        const double sx = 256.0 * p.x / p.y, sz = 256.0 * p.z / p.y;
        if (std::abs(sx) > 140 || std::abs(sz) > 100) continue;
        ++seen;
        EXPECT_TRUE(covered(c.details[0], ground.x >> 10, ground.y >> 10)) << gx << "," << gy;
      }
    }
    // Guards against filters that skip nearly all samples and leave the check above empty.
    EXPECT_GT(seen, 50);
    for (std::int32_t level = 1; level <= c.topLevel; ++level) {
      const GridCamera::DetailData& f = c.details[level - 1];
      for (std::int32_t r = 0; r < f.rows(); ++r) {
        const GridRange<std::int32_t>& s = f.spans[static_cast<std::size_t>(r)];
        for (std::int32_t x = s.min; x <= s.max; ++x) {
          // Relative positions cannot be compared across levels, as each level has its own camera
          // square. They are made absolute first, and >> 1 then gives the parent, for negatives
          // too: -5 becomes -3.
          const std::int32_t column = f.cameraSquare.x + x, row = f.cameraSquare.y + f.firstRow + r;
          ASSERT_TRUE(covered(c.details[level], column >> 1, row >> 1)) << level << ": " << column << "," << row;
        }
      }
    }
  }
}

TEST(GridCamera, AFrustumThatMissesTheGroundKeepsThePreviousRegion) {
  const auto camera = make_camera(320, 240);
  const IntPoint3 eye(0, 0, 500);
  camera->setWorldTransform(view_transform(eye, 0, 10));
  GridCamera c;
  configure(c, 2000);
  c.update(*camera, eye, {0, 1, 0});
  ASSERT_GT(c.details[0].rows(), 0);
  const auto before = c.details[0].spans;
  const std::int32_t firstRow = c.details[0].firstRow;
  // The eye stays over the same x and y, so the relative spans of the two frames can be compared
  // directly.
  const IntPoint3 high(0, 0, 50000);
  camera->setWorldTransform(view_transform(high, 0, -90));  // straight up
  c.update(*camera, high, {0, 0, 1});
  EXPECT_EQ(c.details[0].firstRow, firstRow);
  ASSERT_EQ(c.details[0].spans.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(c.details[0].spans[i].min, before[i].min);
    EXPECT_EQ(c.details[0].spans[i].max, before[i].max);
  }
}

// The strategic map's sequence: the top-down region is scanned at the
// frame's finest level, and the level range set after it takes effect on it.
TEST(GridCamera, TopDownViewKeepsTheLevelsUntilTheRangeIsSet) {
  const auto perspective = make_camera(320, 240);
  const IntPoint3 eye(50000, 60000, 3000);
  perspective->setWorldTransform(view_transform(eye, 0, 20));
  GridCamera c;
  configure(c);
  c.update(*perspective, eye, {0, 1, 0});
  ASSERT_EQ(c.finestLevel, 0);
  KrOrthogonalCamera top(IntRect(0, 0, 319, 239), IntRect(-20000, 15000, 20000, -15000), 1, 1.0f, false);
  c.setLevelDistances(0, nullptr);
  c.setViewDistance(200000);
  c.updateOrtho(top, eye);
  EXPECT_EQ(c.perspective, 0);
  EXPECT_EQ(c.finestLevel, 0);
  EXPECT_EQ(c.coarsestLevel, 6);
  const GridCamera::DetailData& fine = c.details[0];
  // The extent is widened by one square before rounding down: -16024 >> 10 is -16 and 16024 >> 10
  // is 15, which makes 32 rows.
  EXPECT_EQ(fine.firstRow, (-15000 - 1024) >> 10);
  ASSERT_EQ(fine.rows(), ((15000 + 1024) >> 10) - fine.firstRow + 1);
  // The left end goes one column further out, as in the polygon scan: -21024 >> 10 is -21, less 1
  // is -22. The right end is 20.
  EXPECT_EQ(fine.spans[0].min, ((-20000 - 1024) >> 10) - 1);
  EXPECT_EQ(fine.spans[0].max, (20000 + 1024) >> 10);
  // No update follows, so details[2] has to be usable from the scan already made.
  c.setLevelRange({2, 3});
  EXPECT_EQ(c.finestLevel, 2);
  EXPECT_EQ(c.topLevel, 6);
  EXPECT_GT(c.details[2].rows(), 0);
  EXPECT_TRUE(covered(c.details[2], (eye.x + 19000) >> 12, (eye.y - 14000) >> 12));
}

TEST(GridCamera, ScanOfASquareAndDegeneratePolygons) {
  std::int32_t firstRow = 99;
  std::vector<GridRange<std::int32_t>> spans;
  // Rows -1 to 3 count both ends, which gives 5 spans. The left end moves one column out, from -2
  // to -3, while the right stays at 4.
  const IntPoint2 square[4] = {{-2, -1}, {-2, 3}, {4, 3}, {4, -1}};  // clockwise, as the octagon
  grid_scan_polygon(square, 4, firstRow, spans);
  EXPECT_EQ(firstRow, -1);
  ASSERT_EQ(spans.size(), 5u);
  for (const auto& s : spans) {
    EXPECT_EQ(s.min, -3);
    EXPECT_EQ(s.max, 4);
  }
  // A polygon without height, or with fewer than three points, has no spans; the 5 left from the
  // scan before must be cleared.
  const IntPoint2 flat[3] = {{0, 2}, {5, 2}, {9, 2}};
  grid_scan_polygon(flat, 3, firstRow, spans);
  EXPECT_TRUE(spans.empty());
  grid_scan_polygon(square, 2, firstRow, spans);
  EXPECT_TRUE(spans.empty());
}

TEST(GridCamera, LevelsFromTheFileStayWithinTheTenRecords) {
  const auto camera = make_camera(320, 240);
  const IntPoint3 eye(0, 0, 800);
  camera->setWorldTransform(view_transform(eye, 0, 10));
  GridCamera c;
  c.setTerrain(4, 0, 14, 0, 100);  // a level range the records cannot hold
  // details is indexed by level, so the 14 above and the 12 below both have to be held to kLevels
  // - 1.
  c.setLevelDistances(3, kBands);
  c.setLevelRange({0, 12});
  c.setViewDistance(100000);
  c.update(*camera, eye, {0, 1, 0});
  EXPECT_EQ(c.levelMax, GridCamera::kLevels - 1);
  EXPECT_LE(c.topLevel, GridCamera::kLevels - 1);
  EXPECT_LE(c.coarsestLevel, GridCamera::kLevels - 1);
}

}  // namespace
