/*
 * Follows shapes from memory to chunk bytes and files, then through drawing, instancing and
 * collision. A square mesh serves the storing, loading and drawing tests, and the colour in the
 * shared draw log shows which material list was in force, 5 or 9. A Frame clears that log when
 * built, so it must exist before the first render. The search path and the current cell state
 * outlive a test, so whoever sets one puts it back.
 */
#include <gtest/gtest.h>

#include "filstrm.h"
#include "kr_mesh.h"
#include "kr_null.h"
#include "kr_sinst.h"
#include "shape_fixture.h"

namespace {

using shapetest::Frame;
using shapetest::draw_log;
using shapetest::get32;
using shapetest::loaded;
using shapetest::material_list;
using shapetest::stored;

// A shape of one square mesh facing the camera (material 0), radius 40.
KrShape* square_shape(std::int32_t id = 0) {
  auto* mesh = new KrMesh;
  // The normal points along -y, against the camera's +y view, so the square faces the viewer.
  const IntPoint3 n(0, -65536, 0);
  // Vertex 4, at the centre, belongs to no face. The corners lie about 28 from the origin, inside
  // the radius of 40.
  mesh->vertices = {{{-20, 0, -20}, n}, {{20, 0, -20}, n}, {{20, 0, 20}, n}, {{-20, 0, 20}, n}, {{0, 0, 0}, n}};
  mesh->faces = {KrMeshFace{{0, 1, 2, 3}, {0, 0, 0, 0}, 4, 0, {0, 0}}};
  mesh->fRadius = 40;
  auto* shape = new KrShape;
  shape->fIDnumber = id;
  shape->fRadius = 40;
  shape->addPart(mesh);
  return shape;
}

TEST(Shape, SequencesStoreAfterTheList) {
  std::unique_ptr<KrShape> shape(square_shape());
  shape->sequenceLengths = {3, 0x10002};
  const auto bytes = stored(*shape);
  EXPECT_EQ(get32(bytes, 0), 0x00140064u);
  EXPECT_EQ(get32(bytes, 4), shape->getStoredSize());
  // The chunk ends in three 32-bit words: the count 2, then the lengths 3 and 0x10002. The first
  // length is thus 8 bytes from the end and the count 12.
  EXPECT_EQ(get32(bytes, bytes.size() - 8), 3u);
  auto back = loaded(bytes);
  auto* copy = dynamic_cast<KrShape*>(back.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getSequenceCount(), 2);
  EXPECT_EQ(stored(*copy), bytes);
  // A sequence count larger than the chunk holds gives no shape.
  auto bad = bytes;
  // Words are little-endian, so this is the low byte of the count: 2 becomes 255 while only two
  // lengths follow.
  bad[bytes.size() - 12] = 0xFF;
  EXPECT_EQ(loaded(bad), nullptr);
}

class ShapeFiles : public shapetest::ScratchTest {
 protected:
  // The base class must run first, since it sets and creates the folder used as the search path.
  void SetUp() override {
    ScratchTest::SetUp();
    kr_register_classes();
    kr_set_search_path(dir.string());
  }
  void TearDown() override {
    kr_set_search_path(".");
    ScratchTest::TearDown();
  }
  void writeShape(const std::string& name, std::int32_t id) {
    std::unique_ptr<KrShape> shape(square_shape(id));
    shapetest::write_file(dir / name, stored(*shape));
  }
  void writeMaterials(const std::string& name) {
    KrMaterialList list(1, 1);
    list.getMaterial(0)->type = KrMaterial::Palette;
    shapetest::write_file(dir / name, stored(list));
  }
};

TEST_F(ShapeFiles, ExtensionRules) {
  writeShape("tank.hks", 1);
  writeMaterials("tank.hml");
  // Only tank.hks exists so far, so the bare name reaches it; once tank.hk2 is added, the same
  // call returns id 2.
  std::unique_ptr<KrShape> bare(kr_load_shape("tank", nullptr));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->fIDnumber, 1);
  EXPECT_NE(bare->materialList(), nullptr);
  EXPECT_TRUE(bare->ownsMaterialList());
  EXPECT_EQ(bare->getBounds().max.x, 20);  // bounds computed at load
  EXPECT_EQ(kr_load_shape("tank.hk2", nullptr), nullptr);  // its own extension only
  writeShape("tank.hk2", 2);
  std::unique_ptr<KrShape> first(kr_load_shape("tank", nullptr));
  EXPECT_EQ(first->fIDnumber, 2);
  std::unique_ptr<KrShape> named(kr_load_shape("tank.hks", nullptr));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->fIDnumber, 1);
  EXPECT_NE(named->materialList(), nullptr);  // tank.hml of the same stem
  // A file whose root is not a shape gives none.
  KrPartList list;
  // Extension and chunk are in order here, so the class of the root alone decides.
  shapetest::write_file(dir / "plain.hk2", stored(list));
  EXPECT_EQ(kr_load_shape("plain", nullptr), nullptr);
  EXPECT_EQ(kr_load_shape("missing", nullptr), nullptr);
}

TEST(Shape, InstallsItsListAndSwitchesClippingOff) {
  Frame frame;
  auto own = material_list({{KrMaterial::Palette, KrMaterial::Unlit, 0, 5}});
  auto other = material_list({{KrMaterial::Palette, KrMaterial::Unlit, 0, 9}});
  std::unique_ptr<KrShape> shape(square_shape());
  // The list is only lent: `own` keeps ownership and, declared earlier, outlives the shape.
  shape->setMaterialList(own.get());
  frame.ri.setMaterialList(other.get());
  // Set beforehand, so that the log can show it off during the draw and the later check can show
  // it restored.
  frame.surface->setFlag(kSurfClip);
  frame.place(IntPoint3(0, 500, 0));
  shape->render(KR_CLIP_UNTESTED);
  ASSERT_EQ(draw_log().size(), 1u);
  EXPECT_EQ(draw_log()[0].colour, 5u);
  EXPECT_FALSE(draw_log()[0].clipFlag);  // wholly inside: no 2-D clipping
  EXPECT_EQ(frame.ri.getMaterialList(), other.get());
  EXPECT_TRUE(frame.surface->testFlag(kSurfClip));
  frame.place(IntPoint3(0, -500, 0));  // behind the camera
  shape->render(KR_CLIP_UNTESTED);
  EXPECT_EQ(draw_log().size(), 1u);
  shape->setMaterialList(nullptr);
}

TEST(ShapeInstance, OverrideLeavesTheShapesOwnList) {
  Frame frame;
  std::unique_ptr<KrShape> shape(square_shape());
  // release() and the ownership flag belong together: the shape now frees this list, while
  // `damaged` stays with the test.
  shape->setMaterialList(material_list({{KrMaterial::Palette, KrMaterial::Unlit, 0, 5}}).release());
  shape->setOwnsMaterialList(true);
  KrMaterialList* own = shape->materialList();
  auto damaged = material_list({{KrMaterial::Palette, KrMaterial::Unlit, 0, 9}});
  KrShapeInstance instance(shape.get(), true);
  instance.context().setLoc(IntPoint3(0, 500, 0));
  instance.setOverride(damaged.get());
  instance.render(KR_CLIP_UNTESTED);
  ASSERT_EQ(draw_log().size(), 1u);
  EXPECT_EQ(draw_log()[0].colour, 9u);
  EXPECT_EQ(shape->materialList(), own);
  EXPECT_TRUE(shape->ownsMaterialList());  // freed once, by the shape (ASan)
  EXPECT_EQ(instance.getCellState(), nullptr);
  const std::uint32_t lengths[1] = {1};
  KrCellState elsewhere(1, lengths);
  kr_set_current_cell_state(&elsewhere);
  instance.render(KR_CLIP_UNTESTED);
  EXPECT_EQ(kr_current_cell_state(), &elsewhere);  // no sequences: left alone
  // `elsewhere` is a local, so the global pointer must be cleared before it goes out of scope.
  kr_set_current_cell_state(nullptr);
}

// A part whose box tests are counted.
class CountingPart : public KrNullPart {
 public:
  explicit CountingPart(std::int32_t& calls) : calls_(&calls) {}
  // Counts the call and leaves the answer to the base class.
  bool intersects(const FixedTransform& t, const KrPartBase& other) const override {
    ++*calls_;
    return KrNullPart::intersects(t, other);
  }

 private:
  std::int32_t* calls_;
};

TEST(ShapeInstance, CollideTestsTheRootsFirst) {
  std::int32_t calls = 0;
  const auto make = [&calls] {
    auto* shape = new KrShape;
    shape->fRadius = 30;
    auto* part = new CountingPart(calls);
    part->fRadius = 10;
    shape->addPart(part);
    shape->computeBounds();
    // Set after computeBounds so that these boxes stand. At distance 100 the roots span -20..20
    // and 80..120 and are apart; at 15 they overlap, and so do the parts, -10..10 and 5..25.
    shape->bounds = IntBox3(IntPoint3(-20, -20, -20), IntPoint3(20, 20, 20));
    part->bounds = IntBox3(IntPoint3(-10, -10, -10), IntPoint3(10, 10, 10));
    return std::unique_ptr<KrShape>(shape);
  };
  auto sa = make(), sb = make();
  KrShapeInstance a(sa.get(), false), b(sb.get(), false);
  const FixedTransform here = shapetest::placed_at(IntPoint3(0, 0, 0));
  EXPECT_FALSE(KrShapeInstance::collide(a, here, b, shapetest::placed_at(IntPoint3(100, 0, 0))));
  EXPECT_EQ(calls, 0);
  KrShapeInstance::Pair pair{};
  EXPECT_TRUE(KrShapeInstance::collide(a, here, b, shapetest::placed_at(IntPoint3(15, 0, 0)), &pair));
  EXPECT_EQ(pair.a, sa->getPart(0));
  EXPECT_EQ(pair.b, sb->getPart(0));
}

TEST(CellState, BadSequencesAreFatalInBothBuilds) {
  shapetest::Reports reports;
  // The reports must be installed first, because the constructor itself raises the check; the
  // retry answer lets it finish with an empty state.
  KrCellState bad(0, nullptr);
  // The message is compared whole, so its exact wording matters; header and line need only occur
  // in the caption.
  EXPECT_TRUE(reports.saw("KrCellState::KrCellState: invalid sequence coune or length", "..\\vantor\\inc\\kr_cell", 139));
  EXPECT_EQ(bad.getSequenceCount(), 0);
  EXPECT_EQ(bad.getCell(0), -1);
}

}  // namespace
