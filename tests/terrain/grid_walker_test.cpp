#include "grid_walker.h"

#include <gtest/gtest.h>

#include <random>

#include "grid_fixture.h"

namespace {

using namespace terrain_test;

// 16 x 16 squares of 512: a plateau of index 125 (1000) in squares 4..11,
// ground at index 0 (0) elsewhere.
struct Plateau {
  GridFile file;
  GridLineWalker walker{&file};
  Plateau() {
    const auto bitmap = corner_bitmap(16, 16, [](int x, int y) {
      return static_cast<std::uint8_t>(x >= 4 && x <= 12 && y >= 4 && y <= 12 ? 125 : 0);
    });
    EXPECT_TRUE(author(file, -1, *bitmap, HeightTable(0, 8)));
  }
};

TEST(GridLineWalker, APlateauBlocksALineAtItsHeightOnly) {
  Plateau t;
  const auto across = [](std::int32_t z) { return IntSegment3({100, 4000, z}, {8000, 4100, z}); };
  EXPECT_FALSE(t.walker.intersect(across(1001), 0));
  EXPECT_TRUE(t.walker.intersect(across(1000), 0));
  EXPECT_TRUE(t.walker.intersect(across(999), -1));
  // Every octant, both majors.
  const IntPoint2 centre(4000, 4000);
  for (const IntPoint2 dir : {IntPoint2(3000, 1000), IntPoint2(1000, 3000), IntPoint2(-3000, 1000), IntPoint2(-1000, 3000),
                              IntPoint2(3000, -1000), IntPoint2(1000, -3000), IntPoint2(-3000, -1000),
                              IntPoint2(-1000, -3000)}) {
    const IntPoint3 from(centre.x - dir.x, centre.y - dir.y, 990);
    const IntPoint3 to(centre.x + dir.x, centre.y + dir.y, 990);
    EXPECT_TRUE(t.walker.intersect(IntSegment3(from, to), 0)) << dir.x << "," << dir.y;
    EXPECT_FALSE(t.walker.intersect(IntSegment3(IntPoint3(from, 1010), IntPoint3(to, 1010)), 0)) << dir.x << "," << dir.y;
  }
}

TEST(GridLineWalker, ASegmentInOneCellIsTestedAtItsEndOnly) {
  Plateau t;
  const IntSegment3 down({4100, 4100, 1500}, {4100, 4100, 500});
  EXPECT_FALSE(t.walker.intersect(down, 0));
  ASSERT_TRUE(t.walker.intersect(down, -1));
  EXPECT_EQ(t.walker.lastHit(), IntPoint3(4100, 4100, 1000));
  EXPECT_EQ(t.walker.lastNormal(), IntPoint3(0, 0, 512));
  EXPECT_FALSE(t.walker.intersect(IntSegment3({4100, 4100, 900}, {4100, 4100, 500}), -1));  // wholly below
  // Ending under the plateau without crossing an edge below it.
  const IntSegment3 into({1900, 4100, 1100}, {2300, 4100, 990});
  EXPECT_FALSE(t.walker.intersect(into, 0));
  ASSERT_TRUE(t.walker.intersect(into, -1));
  EXPECT_NEAR(t.walker.lastHit().z, 1000, 1);
}

TEST(GridLineWalker, NoDatabaseOrNoGroundIsClear) {
  GridLineWalker none;
  EXPECT_FALSE(none.intersect(IntSegment3({0, 0, -100}, {9000, 9000, -100}), -1));
  Plateau t;
  EXPECT_FALSE(t.walker.intersect(IntSegment3({-90000, 100, -50}, {-20000, 300, -50}), 0));  // outside
}

// A rough random terrain of 256 x 256 squares: the walk agrees with a
// sampling oracle except where the line grazes the ground.
TEST(GridLineWalker, AgreesWithABruteForceOracleOnRandomSegments) {
  std::mt19937 random(22);
  GridFile file;
  const auto bitmap = corner_bitmap(256, 256, [&](int x, int y) {
    const int wave = 60 + (x * 7 + y * 3) % 50 + ((x / 16 + y / 16) % 3) * 30;
    return static_cast<std::uint8_t>(wave + static_cast<int>(random() % 40));
  });
  ASSERT_TRUE(author(file, -1, *bitmap, HeightTable(-500, 20)));
  file.setOrigin({-1, -1});
  GridLineWalker walker(&file);
  const auto ground = [&](std::int64_t x, std::int64_t y) {
    return file.getHeight({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}).height;
  };
  // The least clearance of the line over the ground, sampled every `every` units.
  const auto clearance = [&](const IntSegment3& s, std::int64_t every) {
    const std::int64_t dx = s.end.x - s.start.x, dy = s.end.y - s.start.y, dz = s.end.z - s.start.z;
    const std::int64_t n = std::max<std::int64_t>(1, std::max(std::abs(dx), std::abs(dy)) / every);
    std::int64_t least = INT64_MAX;
    for (std::int64_t i = 0; i <= n; ++i) {
      const std::int64_t x = s.start.x + dx * i / n, y = s.start.y + dy * i / n, z = s.start.z + dz * i / n;
      least = std::min(least, z - ground(x, y));
    }
    return least;
  };
  // How deep the line goes under the ground within a square's width after it first touches it.
  const auto first_dip = [&](const IntSegment3& s) {
    const std::int64_t dx = s.end.x - s.start.x, dy = s.end.y - s.start.y, dz = s.end.z - s.start.z;
    const std::int64_t n = std::max<std::int64_t>(1, std::max(std::abs(dx), std::abs(dy)) / 8);
    std::int64_t least = INT64_MAX, contact = -1;
    for (std::int64_t i = 0; i <= n && (contact < 0 || i <= contact + 64); ++i) {
      const std::int64_t x = s.start.x + dx * i / n, y = s.start.y + dy * i / n, z = s.start.z + dz * i / n;
      const std::int64_t c = z - ground(x, y);
      if (c <= 0 && contact < 0) contact = i;
      if (contact >= 0) least = std::min(least, c);
    }
    return least;
  };
  std::uniform_int_distribution<std::int32_t> coordinate(-65000, 64999);
  std::uniform_int_distribution<std::int32_t> lift(8, 2500);  // end points clear of grazing
  int blocked = 0, grazing = 0;
  for (int i = 0; i < 1000; ++i) {
    IntPoint2 a(coordinate(random), coordinate(random)), b(coordinate(random), coordinate(random));
    if (i % 4 == 0) b = IntPoint2(std::clamp(a.x + (b.x - a.x) / 40, -65000, 64999), std::clamp(a.y + (b.y - a.y) / 40, -65000, 64999));
    const IntSegment3 s({a, ground(a.x, a.y) + lift(random)}, {b, ground(b.x, b.y) + lift(random)});
    const bool walked = walker.intersect(s, 0);
    const bool sampled = clearance(s, 8) <= 0;
    if (walked != sampled) {
      // Sampling misses the sharpest dips: the dense oracle decides, within grazing.
      ++grazing;
      const std::int64_t dense = clearance(s, 1);
      EXPECT_TRUE(walked ? dense <= 2 : dense >= -2) << i << " walked " << walked << " clearance " << dense << ": "
                                                     << s.start.x << "," << s.start.y << "," << s.start.z << " -> "
                                                     << s.end.x << "," << s.end.y << "," << s.end.z;
    }
    // Where the line only touches the ground the plane of the next triangle may
    // take the hit; check the hit where the line clearly goes under.
    if (!walked || first_dip(s) > -8) continue;
    ++blocked;
    ASSERT_TRUE(walker.intersect(s, -1)) << i;
    const IntPoint3 hit = walker.lastHit();
    // Floored height terms, truncated plane normals and hit coordinates: the
    // error grows with the slope.
    const IntPoint3 n = walker.lastNormal();
    EXPECT_EQ(n.z, 512) << i;
    EXPECT_NEAR(hit.z, ground(hit.x, hit.y), 3 + 2 * (std::abs(n.x) + std::abs(n.y)) / n.z) << i << ": " << s.start.x << "," << s.start.y << "," << s.start.z << " -> " << s.end.x << "," << s.end.y << "," << s.end.z << " hit " << hit.x << "," << hit.y;
  }
  EXPECT_GT(blocked, 200);
  EXPECT_LT(grazing, 20);
}

}  // namespace
