/*
 * Checks the buffer that turns terrain squares into shared, projected corner points and hangs
 * objects on them. A Frame sets up and updates a GridCamera, then hands it to the buffer; squares
 * are added next, and points and objects are looked up last. Columns and rows are relative to the
 * camera's square at the given level, which for kEye is (0, 0) at levels 0 and 1.
 */
#include "grid_buffer.h"

#include <gtest/gtest.h>

#include "grid_square.h"
#include "grid_view_fixture.h"

namespace {

using terrain_test::LockedView;
using terrain_test::view_transform;

constexpr std::int32_t kShift = 9;
const IntPoint3 kEye(100, 200, 600);

// The camera over a terrain of shift 9 looking north and down, at levels
// finest..coarsest with one band end per level.
struct Frame {
  LockedView view{320, 240, view_transform(kEye, 0, 20)};
  GridCamera camera;
  GridBuffer buffer{1000, 500};

  // The order counts. setViewDistance picks a coarsest level from the bands, and setLevelRange
  // then puts the requested one in its place. A buffer given a camera that was not updated is not
  // ready, so update comes before setCamera.
  explicit Frame(std::int32_t finest, std::int32_t coarsest, std::int32_t bandEnd = 30000,
                 std::int32_t viewDistance = 30000) {
    camera.setTerrain(kShift, 0, coarsest, 0, 500);
    const std::int32_t bands[3] = {bandEnd, bandEnd * 2, bandEnd * 3};
    camera.setLevelDistances(3, bands);
    // A count of 0 sets an empty altitude table, which leaves the finest level as requested; with
    // no table set at all it would become 0.
    camera.setLevelAltitudes(0, nullptr);
    camera.setViewDistance(viewDistance);
    camera.setHazeRange(20000, 20000);  // an empty band: a step, never a division
    camera.setLevelRange({finest, coarsest});
    camera.update(view.camera(), kEye, {0, 1, 0});
    buffer.setCamera(&camera);
  }
  // Corners for every square of a level's region.
  void addRegion(std::int32_t level, std::int32_t height = 0) {
    const GridCamera::DetailData& d = camera.details[level];
    const std::int32_t heights[4] = {height, height, height, height};
    for (std::int32_t r = 0; r < d.rows(); ++r) {
      for (std::int32_t x = d.spans[r].min; x <= d.spans[r].max; ++x)
        buffer.addSquareCorners(x, d.firstRow + r, level, heights);
    }
  }
};

TEST(GridBuffer, NeighboursShareCornersAndFinerMidpointsReachCoarserSquares) {
  Frame f(0, 1);
  ASSERT_TRUE(f.buffer.ready());
  const std::int32_t h[4] = {10, 20, 30, 40};
  f.buffer.addSquareCorners(0, 3, 1, h);
  f.buffer.addSquareCorners(1, 3, 1, h);
  GridBuffer::Point* a[4];
  GridBuffer::Point* b[4];
  f.buffer.cornerPoints(0, 3, 1, a);
  f.buffer.cornerPoints(1, 3, 1, b);
  ASSERT_NE(a[GridBuffer::C10], nullptr);
  EXPECT_EQ(a[GridBuffer::C10], b[GridBuffer::C00]);
  EXPECT_EQ(a[GridBuffer::C11], b[GridBuffer::C01]);
  // Two squares have 8 corners and share 2 of them, which leaves 6 points.
  EXPECT_EQ(f.buffer.pointCount(), 6);
  EXPECT_EQ(a[GridBuffer::C01]->height, 20);

  // Subdividing (1, 3): its first child at level 0 is (2 - parity, 6 - parity).
  const GridCamera::DetailData& fine = f.camera.details[0];
  // Four corners, four edge midpoints in ring order, then the centre: 15 is the mean of 10 and 20,
  // 25 of 20 and 30, 35 of 30 and 40, 25 of 40 and 10, and the last 25 of the four corners.
  const std::int32_t nine[9] = {10, 20, 30, 40, 15, 25, 35, 25, 25};
  f.buffer.addQuadPoints(2 - fine.parity[0], 6 - fine.parity[1], 0, nine);
  // The 4 corners are already there from level 1, so nine points add only 5.
  EXPECT_EQ(f.buffer.pointCount(), 11);
  GridBuffer::SquarePoints left, right;
  f.buffer.squarePoints(0, 3, 1, left);
  f.buffer.squarePoints(1, 3, 1, right);
  // Slots 4 to 7 hold edge midpoints and are null where no finer square touches that edge. Slot 6
  // of the left square and slot 4 of the right are the same edge.
  EXPECT_NE(left[6], nullptr);  // the x1 edge it shares with the subdivided square
  EXPECT_EQ(left[4], nullptr);
  EXPECT_EQ(left[5], nullptr);
  EXPECT_EQ(left[7], nullptr);
  EXPECT_EQ(left[6], right[4]);
  GridBuffer::SquarePoints finest;
  f.buffer.squarePoints(2 - fine.parity[0], 6 - fine.parity[1], 0, finest);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(finest[i], nullptr) << i;  // no midpoints at the finest level
}

TEST(GridBuffer, NewPointsMorphFromTheCoarserSurfaceWithDistance) {
  // The coarse edge runs from 100 to 200, so its mean is 150, while the finer point is 400. A band
  // end of 1 puts the point past the morph band, and 1 << 28 puts it far short of it. With
  // gridMorph at 0 the distance has no effect.
  const struct {
    const char* name;
    std::int32_t bandEnd, morph, height;
  } cases[] = {
      {"beyond the morph band: the coarse mean", 1, 1, 150},
      {"nearer than the morph band: its own height", 1 << 28, 1, 400},
      {"morphing off", 1, 0, 400},
  };
  const std::int32_t saved = gridMorph;
  for (const auto& t : cases) {
    gridMorph = t.morph;
    Frame f(0, 1, t.bandEnd, 30000);
    const std::int32_t h[4] = {100, 200, 200, 100};
    f.buffer.addSquareCorners(0, 3, 1, h);
    const GridCamera::DetailData& fine = f.camera.details[0];
    const std::int32_t nine[9] = {100, 200, 200, 100, 400, 400, 400, 400, 400};
    f.buffer.addQuadPoints(-fine.parity[0], 6 - fine.parity[1], 0, nine);
    GridBuffer::SquarePoints p;
    f.buffer.squarePoints(0, 3, 1, p);
    ASSERT_NE(p[4], nullptr) << t.name;
    EXPECT_EQ(p[4]->height, t.height) << t.name;  // x0 edge between 100 and 200
  }
  gridMorph = saved;
}

TEST(GridBuffer, PointsAreHazedProjectedAndOutcoded) {
  Frame f(0, 0);
  f.addRegion(0);
  ASSERT_GT(f.buffer.pointCount(), 100);
  std::int32_t behind = 0, beside = 0, onScreen = 0;
  for (std::int32_t i = 0; i < f.buffer.pointCount(); ++i) {
    const GridBuffer::Point& p = f.buffer.point(i);
    // Frame starts and ends the haze at 20000, so it jumps from 0 to 65535 with nothing between.
    EXPECT_EQ(p.haze, p.distance > 20000 ? 65535 : 0);
    if (p.outcode == GridBuffer::kBehind) ++behind;
    else if (p.outcode != 0) ++beside;
    else ++onScreen;
    if (p.outcode == 0) {
      EXPECT_GE(p.projected.x, 0);
      EXPECT_LT(p.projected.x, 319);
      EXPECT_GE(p.projected.y, 0);
      EXPECT_LT(p.projected.y, 239);
    }
  }
  // These counts keep the loop from passing with one kind of point missing.
  EXPECT_GT(behind, 0);
  EXPECT_GT(beside, 0);
  EXPECT_GT(onScreen, 100);
}

// Far more points and objects than the buffer reserves: every record stays
// reachable (indices, not pointers into storage that grows).
TEST(GridBuffer, GrowsPastItsReserveWithoutLosingPointsOrObjects) {
  // The reserve is 1000 points and 500 objects, so over 5000 points and 600 objects make both
  // grow.
  Frame f(0, 0, 60000, 60000);
  f.addRegion(0, 50);
  ASSERT_GT(f.buffer.pointCount(), 5000);
  const GridCamera::DetailData& d = f.camera.details[0];
  for (std::int32_t r = 0; r + 1 < d.rows(); ++r) {
    for (std::int32_t x = d.spans[r].min; x < d.spans[r].max; ++x) {
      GridBuffer::Point* a[4];
      GridBuffer::Point* b[4];
      f.buffer.cornerPoints(x, d.firstRow + r, 0, a);
      f.buffer.cornerPoints(x + 1, d.firstRow + r, 0, b);
      ASSERT_EQ(a[GridBuffer::C10], b[GridBuffer::C00]);
      ASSERT_EQ(a[GridBuffer::C10]->height, 50);
    }
  }
  std::int32_t attached = 0;
  for (std::int32_t i = 0; i < 600; ++i) {
    const std::int32_t x = kEye.x + (i % 40 - 20) * 300, y = kEye.y + 2000 + (i / 40) * 900;
    attached += f.buffer.addObject(IntRect(x - 50, y - 50, x + 50, y + 50), nullptr) ? 1 : 0;
  }
  // The count takes in the 600 objects whether or not they attached; the walk below finds only
  // those on a point's list.
  EXPECT_EQ(f.buffer.objectCount(), 600);
  std::int32_t linked = 0;
  for (std::int32_t i = 0; i < f.buffer.pointCount(); ++i) {
    for (std::int32_t o = f.buffer.point(i).objects; o != GridBuffer::kNone; o = f.buffer.object(o).next) ++linked;
  }
  EXPECT_EQ(linked, attached);
  EXPECT_GT(attached, 300);
}

TEST(GridBuffer, ObjectsAttachToTheOverlappedSquareNearestTheCamera) {
  Frame f(0, 0);
  f.addRegion(0);
  const IntPoint2& cs = f.camera.details[0].cameraSquare;
  const std::int32_t size = 1 << kShift;
  const std::int32_t x0 = cs.x << kShift, y5 = (cs.y + 5) << kShift;
  GridBuffer::Point* square5[4];
  GridBuffer::Point* square4[4];
  f.buffer.cornerPoints(0, 5, 0, square5);
  f.buffer.cornerPoints(0, 4, 0, square4);
  // The nearest row the box overlaps decides, not its centre. With y5 at 2560, the second box
  // spans y 2460 to 2860 and has its centre in row 5, yet row 4 owns it. The third spans 2660 to
  // 3172, reaches row 6 and stays with row 5.
  const struct {
    const char* name;
    IntRect box;
    bool attached;
    GridBuffer::Point* owner;
  } cases[] = {
      {"inside one square", IntRect(x0 + 100, y5 + 100, x0 + 200, y5 + 200), true, square5[0]},
      {"straddling toward the camera", IntRect(x0 + 100, y5 - 100, x0 + 200, y5 + 300), true, square4[0]},
      {"reaching away from the camera", IntRect(x0 + 100, y5 + 100, x0 + 200, y5 + size + 100), true, square5[0]},
      {"centre outside the grid", IntRect(9000000, 9000000, 9000100, 9000100), false, nullptr},
  };
  for (const auto& t : cases) {
    // A new object becomes the head of the list and the old head its next: square5[0] gets object
    // 0 in the first case, then object 2 with next 0 in the third.
    const std::int32_t before = t.owner != nullptr ? t.owner->objects : GridBuffer::kNone;
    EXPECT_EQ(f.buffer.addObject(t.box, nullptr), t.attached) << t.name;
    const std::int32_t index = f.buffer.objectCount() - 1;
    if (t.owner == nullptr) continue;
    EXPECT_EQ(t.owner->objects, index) << t.name;
    EXPECT_EQ(f.buffer.object(index).next, before) << t.name;
  }
}

TEST(GridBuffer, WithoutALockedCameraNothingIsMade) {
  GridCamera camera;
  camera.setTerrain(kShift, 0, 0, 0, 0);
  GridBuffer buffer(10, 10);
  buffer.setCamera(&camera);
  // The camera was configured but not updated, so the buffer must ignore squares and refuse
  // objects.
  EXPECT_FALSE(buffer.ready());
  const std::int32_t h[4] = {0, 0, 0, 0};
  buffer.addSquareCorners(0, 0, 0, h);
  EXPECT_EQ(buffer.pointCount(), 0);
  EXPECT_FALSE(buffer.addObject(IntRect(0, 0, 10, 10), nullptr));
}

}  // namespace
