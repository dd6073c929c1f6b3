/*
 * Checks what parts share: identity, storage, overlap tests and the drawing of their bounds,
 * together with lists that nest parts. Lists are filled with parts made by new, searched through
 * their nested levels, and sent through stored and loaded, where the bytes are also damaged to see
 * what the loader refuses. The overlap tests bring a sphere or box into the part's own space with
 * a transform first. The last tests render a box's edges into the draw log and shorten a chunk.
 */
#include <gtest/gtest.h>

#include "kr_null.h"
#include "kr_persp.h"
#include "shape_fixture.h"

namespace {

using shapetest::get32;
using shapetest::loaded;
using shapetest::stored;

KrNullPart* null_part(std::int32_t id, IntPoint3 centre = {0, 0, 0}, std::int32_t radius = 0) {
  auto* p = new KrNullPart;
  p->fIDnumber = id;
  p->fCenter = centre;
  p->fRadius = radius;
  return p;
}

TEST(PartList, TwoNullPartsStoreAndReload) {
  KrPartList list;
  list.fIDnumber = 5;
  list.addPart(null_part(6, {1, 2, 3}, 40));
  list.addPart(null_part(7));
  const std::vector<std::uint8_t> bytes = stored(list);
  // The list takes 8 bytes of header, 24 of base data and 4 for the count, and each null part adds
  // 8 + 24: 36 + 64 = 100.
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(get32(bytes, 0), 0x0014003Cu);
  EXPECT_EQ(get32(bytes, 4), 92u);
  EXPECT_EQ(get32(bytes, 32), 2u);
  EXPECT_EQ(get32(bytes, 36), 0x00140078u);
  EXPECT_EQ(get32(bytes, 40), 24u);
  auto back = loaded(bytes);
  auto* copy = dynamic_cast<KrPartList*>(back.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->getNumParts(), 2);
  EXPECT_EQ(copy->getPart(0)->getRadius(), 40);
  EXPECT_EQ(stored(*copy), bytes);
}

TEST(PartList, SearchFindsTheListFirstAndSlotsForReplacement) {
  KrPartList list;
  list.fIDnumber = 3;
  auto* inner = new KrPartList;
  inner->fIDnumber = 4;
  inner->addPart(null_part(9));
  list.addPart(null_part(3));
  list.addPart(inner);
  // The list and its first child share the number 3; the list is looked at before its children and
  // wins.
  EXPECT_EQ(list.findPart(3), &list);
  EXPECT_EQ(list.findPart(9), inner->getPart(0));
  EXPECT_EQ(list.findPart(42), nullptr);
  // The slot is the address of the pointer inside the inner list. Writing to it replaces the part
  // in place but frees nothing, so the old part is deleted first.
  KrPartBase** slot = list.findPartSlot(9);
  ASSERT_EQ(slot, &inner->getPart(0));
  delete *slot;
  *slot = null_part(10);
  EXPECT_NE(list.findPart(10), nullptr);
}

TEST(PartList, OpenChildSizeMakesTheListOpen) {
  class OpenPart : public KrNullPart {
   public:
    std::uint32_t getStoredSize() const override { return 0; }
  };
  KrPartList list;
  list.addPart(null_part(1));
  EXPECT_EQ(list.getStoredSize(), 24u + 4 + 32);
  list.addPart(new OpenPart);
  // One child of unknown size makes the sum meaningless, so the list reports 0 itself instead of
  // adding up the rest.
  EXPECT_EQ(list.getStoredSize(), 0u);
  // The open size is back-patched on store, and the list reloads.
  const auto bytes = stored(list);
  EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
  EXPECT_NE(loaded(bytes), nullptr);
}

TEST(PartList, BadCountsGiveNoObject) {
  KrPartList list;
  list.addPart(null_part(1));
  std::vector<std::uint8_t> bytes = stored(list);
  // The counts try a value that is -1 when read as signed, one larger than the single child
  // present, and one whose product with a child's 32 bytes wraps to 0 in 32 bits.
  for (const std::uint32_t count : {0xFFFFFFFFu, 3u, 0x10000000u}) {
    std::vector<std::uint8_t> bad = bytes;
    for (int i = 0; i < 4; ++i) bad[32 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    EXPECT_EQ(loaded(bad), nullptr) << count;
  }
}

TEST(PartList, NestingIsBounded) {
  KrPartList* root = new KrPartList;
  KrPartList* at = root;
  // Counting the root, this builds kMaxDepth + 3 nested lists, which is more than the loader
  // accepts.
  for (int i = 0; i < KrPartList::kMaxDepth + 2; ++i) {
    auto* next = new KrPartList;
    at->addPart(next);
    at = next;
  }
  const auto bytes = stored(*root);
  delete root;
  // Lists nested too deep are dropped like any child that does not load.
  auto back = loaded(bytes);
  int depth = 0;
  // A list counts when it still has its one child, so the innermost survivor, whose child was
  // dropped, ends the walk without being counted.
  for (auto* list = dynamic_cast<KrPartList*>(back.get()); list != nullptr && list->getNumParts() == 1;
       list = dynamic_cast<KrPartList*>(list->getPart(0)))
    ++depth;
  EXPECT_EQ(depth, KrPartList::kMaxDepth);
}

TEST(PartBase, SphereOverlapByApproximateDistance) {
  FixedTransform t;
  t.identity();
  KrNullPart a;
  a.fRadius = 50;
  // The centres are 100 apart, so radii of 50 and 50 just touch and count as an overlap, while 50
  // and 49 fall short by one.
  EXPECT_TRUE(a.intersectsSphere(t, KrSphere{IntPoint3(100, 0, 0), 50}));
  EXPECT_FALSE(a.intersectsSphere(t, KrSphere{IntPoint3(100, 0, 0), 49}));
  // The transform moves the other sphere into this part's space.
  t.translation.set(-60, 0, 0);
  // The centre moves from 100 to 40, which is inside the radius of 50 even for a sphere of radius
  // 0.
  EXPECT_TRUE(a.intersectsSphere(t, KrSphere{IntPoint3(100, 0, 0), 0}));
}

TEST(PartBase, BoxOverlapTriesEveryEdge) {
  KrNullPart a;
  a.bounds = IntBox3(IntPoint3(-10, -10, -10), IntPoint3(10, 10, 10));
  FixedTransform t;
  t.identity();
  // Testing corners alone would miss the two bars, and testing one box's edges against the other
  // would miss a box that lies wholly inside. Touching at a single corner still counts as overlap.
  struct Case {
    const char* what;
    IntBox3 other;
    bool overlap;
  } cases[] = {
      {"a shared corner", IntBox3(IntPoint3(10, 10, 10), IntPoint3(20, 20, 20)), true},
      // A cross: no corner of either box lies in the other.
      {"a bar through the middle", IntBox3(IntPoint3(-30, -2, -2), IntPoint3(30, 2, 2)), true},
      {"a bar crossing off-centre", IntBox3(IntPoint3(-5, -30, 8), IntPoint3(-3, 30, 30)), true},
      {"an enclosing box", IntBox3(IntPoint3(-50, -50, -50), IntPoint3(50, 50, 50)), true},
      {"apart", IntBox3(IntPoint3(11, 11, -5), IntPoint3(30, 30, 5)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(a.intersectsBox(t, c.other), c.overlap) << c.what;
}

}  // namespace

namespace {

TEST(PartBase, RenderBoundsDrawsTwelveEdgesInOrder) {
  shapetest::Frame frame(100);
  KrNullPart p;
  p.fRadius = 20;
  p.bounds = IntBox3(IntPoint3(-10, -10, -10), IntPoint3(10, 10, 10));
  frame.place(IntPoint3(0, 1000, 0));
  p.renderBounds(KR_CLIP_UNTESTED);
  const auto& log = shapetest::draw_log();
  ASSERT_EQ(log.size(), 12u);
  // Corners: c0 min, c1 +x, c2 +y (deeper), c3 +z (higher on screen).
  EXPECT_LT(log[0].vertices[0].x, log[0].vertices[1].x);   // (0,1)
  EXPECT_GT(log[2].vertices[0].y, log[2].vertices[1].y);   // (0,3)
  for (const auto& call : log) EXPECT_EQ(call.colour, 0u);
  EXPECT_EQ(log[3].vertices[0].x, log[4].vertices[0].x);   // (4,1) and (4,2) start at c4
  shapetest::draw_log().clear();
  // The nearest point of the sphere is at 110 - 20 = 90, in front of the near distance of 100. The
  // box is then left out entirely; its edges are not cut.
  frame.place(IntPoint3(0, 110, 0));  // the sphere crosses the near distance
  p.renderBounds(KR_CLIP_UNTESTED);
  EXPECT_TRUE(shapetest::draw_log().empty());
}

}  // namespace

namespace {

TEST(PartBase, DataOverrunningTheirChunkAreRefused) {
  KrNullPart p;
  std::vector<std::uint8_t> bytes = shapetest::stored(p);
  EXPECT_NE(shapetest::loaded(bytes), nullptr);
  // This is the low byte of the chunk's length, which was 24, the size of the base data.
  bytes[4] = 20;  // the chunk claims fewer bytes than the part reads
  EXPECT_EQ(shapetest::loaded(bytes), nullptr);
}

}  // namespace
