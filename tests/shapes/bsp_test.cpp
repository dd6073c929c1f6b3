/*
 * Checks how three kinds of part pick among their children when rendered: by the camera's side of
 * a plane, by projected size, or by the current animation cell. The children log their name and
 * the render argument, so a test reads both choice and order from strings such as "c1:0".
 * Rendering needs a locked camera where position matters, which Frame supplies for as long as it
 * lives. Parts are also stored and loaded again, and those with references that lead nowhere must
 * load as null. Detail scale and cell state are global and are put back after use.
 */
#include <gtest/gtest.h>

#include "kr_bsp.h"
#include "kr_cell.h"
#include "kr_null.h"
#include "kr_persp.h"
#include "shape_fixture.h"

namespace {

using shapetest::LoggingPart;
using shapetest::get32;
using shapetest::loaded;
using shapetest::stored;

// A camera at `eye` looking along +y, the object at the origin.
struct Frame {
  // The world transform is the inverse of the camera's placement; without rotation that is just
  // the negated eye. The object transform is set once the camera is locked.
  explicit Frame(const IntPoint3& eye) {
    FixedTransform world;
    world.identity();
    world.translation = eye;
    world.translation.negate();
    camera.setWorldTransform(world);
    camera.lock();
    FixedTransform object;
    object.identity();
    camera.setObjectTransform(object);
  }
  ~Frame() { camera.Unlock(); }
  // The final false keeps the camera off its own location and direction, so the world transform
  // set above decides where it stands.
  KrPerspectiveCamera camera{IntRect(0, 0, 639, 479), IntRect(-128, 127, 127, -128), 10, 256.0f, false};
};

template <class List>
void add_logging_children(List& list, std::vector<std::string>& log, int n) {
  // Names follow the child index, so a logged "c2" means child 2.
  for (int i = 0; i < n; ++i) list.addPart(new LoggingPart(log, "c" + std::to_string(i)));
}

TEST(BSPPart, DrawsTheFarSideFirst) {
  std::vector<std::string> log;
  KrBSPPart bsp;
  add_logging_children(bsp, log, 4);
  // Node 0: the plane x = 0, front +x; node 3 splits its back side by y.
  bsp.nodes = {{IntPoint3(1, 0, 0), 0, KR_BSP_CHILD | 0, 3},
               {IntPoint3(0, 0, 0), 0, KR_BSP_EMPTY, KR_BSP_EMPTY},
               {IntPoint3(0, 0, 0), 0, KR_BSP_EMPTY, KR_BSP_EMPTY},
               {IntPoint3(0, 1, 0), 0, KR_BSP_CHILD | 1, KR_BSP_CHILD | 2}};
  struct Case {
    const char* what;
    IntPoint3 eye;
    std::vector<std::string> order;
  } cases[] = {
      {"in front of node 0", {50, -50, 0}, {"c1:0", "c2:0", "c0:0"}},
      {"behind node 0", {-50, -50, 0}, {"c0:0", "c1:0", "c2:0"}},
      {"on node 0's plane (e = 0): back first", {0, 50, 0}, {"c2:0", "c1:0", "c0:0"}},
  };
  // KR_BSP_CHILD marks a child number; a plain value is a node index. From 50,-50 the eye is in
  // front of node 0, so its back side, node 3, comes first. There the eye is behind the plane, so
  // front child 1 precedes child 2, and child 0 ends the list. No node names child 3, so it is
  // never drawn.
  for (const Case& c : cases) {
    log.clear();
    Frame frame(c.eye);
    bsp.render(0);
    EXPECT_EQ(log, c.order) << c.what;
  }
}

TEST(BSPPart, TwoNodesRoundTrip) {
  KrBSPPart bsp;
  for (int i = 0; i < 3; ++i) bsp.addPart(new KrNullPart);
  bsp.nodes = {{IntPoint3(0, 0, 1024), 5, KR_BSP_CHILD | 2, 1}, {IntPoint3(1024, 0, 0), -7, KR_BSP_CHILD | 0, KR_BSP_EMPTY}};
  bsp.transforms = {-1, -1};
  const auto bytes = stored(bsp);
  // The word at offset 4 is the chunk's size, after the class id.
  EXPECT_EQ(get32(bytes, 4), 184u);
  auto back = loaded(bytes);
  ASSERT_NE(dynamic_cast<KrBSPPart*>(back.get()), nullptr);
  // Storing the loaded part again and comparing all bytes catches any field that reading or
  // writing loses.
  EXPECT_EQ(stored(*back), bytes);
}

TEST(BSPPart, BadReferencesGiveNoPart) {
  const std::vector<KrBSPNode> bad[] = {
      {{IntPoint3(0, 0, 1), 0, KR_BSP_CHILD | 5, KR_BSP_EMPTY}},  // no child 5
      {{IntPoint3(0, 0, 1), 0, 1, KR_BSP_EMPTY}},                 // no node 1
      {{IntPoint3(0, 0, 1), 0, 0, KR_BSP_EMPTY}},                 // back to the root
      {{IntPoint3(0, 0, 1), 0, 1, 1}, {IntPoint3(0, 0, 1), 0, KR_BSP_EMPTY, KR_BSP_EMPTY}},  // node 1 twice
  };
  for (const auto& nodes : bad) {
    KrBSPPart bsp;
    bsp.addPart(new KrNullPart);
    bsp.nodes = nodes;
    // The part has one child, so just child 0 exists. Refusing at load time keeps render from
    // meeting a missing child or a link back to the root, which would make a walk of the tree
    // endless.
    EXPECT_EQ(loaded(stored(bsp)), nullptr);
  }
}

TEST(DetailPart, ChoosesByProjectedSize) {
  std::vector<std::string> log;
  KrDetailPart detail;
  add_logging_children(detail, log, 3);
  // Each entry is the largest size for its child: 20 still picks child 0, 21 picks child 1 and 61
  // picks child 2.
  detail.fpSizeList = {20, 60, 999};
  detail.fRadius = 100;
  // The eye distance at which the projected radius is a given size.
  std::int32_t at20 = 0, at21 = 0, at41 = 0, at42 = 0, at61 = 0;
  {
    // The block ends the probe's lock before the loop below locks a camera of its own.
    Frame probe(IntPoint3(0, 0, 0));
    // Finds the smallest depth at which a radius of 100 projects to the wanted size or less, then
    // adds the radius, since the size is taken at the near side of the sphere.
    const auto distance_for = [&](std::int32_t size) {
      for (std::int32_t d = 1; d < 100000; ++d)
        if (probe.camera.projectRadius(100, d) <= size) return d + 100;
      return 0;
    };
    at20 = distance_for(20), at21 = distance_for(21), at41 = distance_for(41), at42 = distance_for(42);
    at61 = distance_for(61);
  }
  struct Case {
    std::int32_t distance;
    std::int32_t scale;
    const char* child;
  } cases[] = {{at20, 0x10000, "c0:6"}, {at21, 0x10000, "c1:6"}, {at61, 0x10000, "c2:6"},
               {at41, 0x8000, "c0:6"},  {at42, 0x8000, "c1:6"}};
  // Scale 0x10000 is 1.0 and 0x8000 is one half. Halved, 41 truncates to 20 and stays with child
  // 0, while 42 gives 21 and moves on to child 1.
  for (const Case& c : cases) {
    log.clear();
    Frame frame(IntPoint3(0, -c.distance, 0));
    kr_set_detail_scale(c.scale);
    detail.render(6);
    EXPECT_EQ(log, std::vector<std::string>{c.child}) << c.distance << " " << c.scale;
  }
  kr_set_detail_scale(0x10000);
}

TEST(CellAnimPart, DrawsTheCurrentCell) {
  std::vector<std::string> log;
  KrCellAnimPart anim;
  add_logging_children(anim, log, 3);
  anim.AnimSequence = 1;
  // Cell 0 of sequence 1 shows child 2, cell 1 shows child 0, and cell 2 lies past the end and
  // draws nothing.
  anim.cells = {2, 0};
  const std::uint32_t lengths[2] = {1, 2};
  KrCellState state(2, lengths);
  kr_set_current_cell_state(nullptr);
  anim.render(0);
  EXPECT_TRUE(log.empty());  // no cell state: nothing
  kr_set_current_cell_state(&state);
  anim.render(0);
  state.setCell(1, 1);
  anim.render(4);
  state.setCell(1, 2);  // outside the cells
  anim.render(0);
  // The state is a local variable, so the global pointer must be cleared before it goes out of
  // scope.
  kr_set_current_cell_state(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"c2:0", "c0:4"}));
}

TEST(CellAnimPart, CellsNamingNoChildAreRefused) {
  KrCellAnimPart anim;
  anim.addPart(new KrNullPart);
  anim.cells = {0};
  const auto good = stored(anim);
  EXPECT_EQ(get32(good, 4), 24u + 4 + 32 + 8 + 4);
  EXPECT_NE(loaded(good), nullptr);
  // With one child, 1 is the first index out of range.
  anim.cells = {1};
  EXPECT_EQ(loaded(stored(anim)), nullptr);
}

}  // namespace
