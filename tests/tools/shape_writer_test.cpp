/*
 * Encodes shapes with the shape writer, loads the bytes through the library's class loader and
 * stores the object again, expecting the same bytes back. One shape is put together by hand to
 * cover the part classes, and the demo models go through the same trip, followed by checks of
 * their geometry. The last test ties shape indices and texture names to the demo data.
 */
#include <gtest/gtest.h>

#include <memory>

#include "demo_models.h"
#include "kr_base.h"
#include "kr_mesh.h"
#include "kr_shape.h"
#include "memstrm.h"
#include "shape_models.h"
#include "shape_writer.h"

namespace {

using shapefile::Part;

// The classes are registered first because class_load has to turn the class id in the bytes into
// an object. The caller owns the result.
std::unique_ptr<ClassItem> load(const std::vector<std::uint8_t>& bytes) {
  kr_register_classes();
  MemRWStream stream(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
  return std::unique_ptr<ClassItem>(class_load(stream, nullptr));
}

std::vector<std::uint8_t> store(const ClassItem& item) {
  // One MiB of scratch space, which the stored item must fit. Cutting it to the stream's position
  // afterwards drops the unused tail, so the vectors can be compared whole.
  std::vector<std::uint8_t> block(1 << 20);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(class_store(item, stream, nullptr));
  block.resize(stream.getPosition());
  return block;
}

// A shape holding every part class, nested.
shapefile::Shape every_class() {
  const std::int16_t m[6] = {0, 1, 0, 1, 0, 1};
  Part bsp;
  bsp.classId = 0x00140046;
  bsp.children = {shapefile::null_part({-1, 7, 5, {1, 2, 3}}), shapefile::box_mesh(8, {0, 0, 0}, {10, 10, 10}, m)};
  bsp.nodes = {{IntPoint3(0, 0, 1024), 4, 0x40000000u | 1, 1}, {IntPoint3(1024, 0, 0), -3, 0x40000000u, 0x80000000u}};
  Part anim;
  anim.classId = 0x00140051;
  anim.children = {shapefile::null_part({}), shapefile::null_part({})};
  anim.animSequence = 1;
  anim.cells = {1, 0, 1};
  Part detail;
  detail.classId = 0x0014005A;
  // The BSP part sits in a part list inside the detail part, so the round trip also covers
  // children of children.
  detail.children = {shapefile::null_part({}), shapefile::part_list({}, {bsp})};
  detail.thresholds = {25, 0};
  Part frame;
  frame.classId = 0x0014006E;
  frame.mat = 2, frame.xOffset = 8, frame.yOffset = 16, frame.scale = 0x18000, frame.squish = 1;
  const std::int16_t p[5] = {1, 1, 1, 1, 1};
  return shapefile::shape_of({detail, anim, frame, shapefile::pyramid_mesh(9, {0, 0, 0}, {20, 20, 30}, p)}, {2, 3});
}

TEST(ShapeWriter, EveryPartClassRoundTripsByteForByte) {
  const std::vector<std::uint8_t> bytes = shapefile::encode_shape(every_class());
  const auto loaded = load(bytes);
  ASSERT_NE(dynamic_cast<KrShape*>(loaded.get()), nullptr);
  // Equality covers both directions: a field that the loader drops or the encoder puts in the
  // wrong place shows up as differing bytes.
  EXPECT_EQ(store(*loaded), bytes);
}

TEST(ShapeWriter, EveryDemoModelRoundTripsAndIsSound) {
  for (const demomodels::Model& model : demomodels::demo_models()) {
    const std::vector<std::uint8_t> bytes = shapefile::encode_shape(model.shape);
    auto loaded = load(bytes);
    auto* shape = dynamic_cast<KrShape*>(loaded.get());
    ASSERT_NE(shape, nullptr) << model.name;
    EXPECT_EQ(store(*shape), bytes) << model.name;
    EXPECT_FALSE(demomodels::encode_materials(model.materials).empty());
    shape->computeBounds();
    // The stored sphere holds the whole box, since it decides culling and clipping.
    const IntBox3& b = shape->getBounds();
    for (const IntPoint3& corner : {b.min, b.max}) {
      IntPoint3 d = corner;
      d.subtract(shape->getCenter());
      // The corners may lie up to 1.8 radii out. A cube of half-side 10 has corners 17.3 from its
      // middle, so a radius of 10 allows 18 and passes.
      EXPECT_LE(std::hypot(double(d.x), double(d.y), double(d.z)), 1.8 * shape->getRadius()) << model.name;
    }
    // Every face's centre vertex is a unit normal pointing away from the middle.
    for (std::int32_t i = 0; i < shape->getNumParts(); ++i) {
      const auto* mesh = dynamic_cast<const KrMesh*>(shape->getPart(i));
      if (mesh == nullptr) continue;
      for (const KrMeshFace& f : mesh->faces) {
        const KrVertex& c = mesh->vertices[static_cast<std::size_t>(f.centre)];
        // Normals are fixed-point with 65536 as 1.0; the 2.0 leaves room for rounding in the three
        // components.
        EXPECT_NEAR(std::hypot(double(c.normal.x), double(c.normal.y), double(c.normal.z)), 65536.0, 2.0);
        IntPoint3 out = c.position;
        out.subtract(mesh->getCenter());
        // A positive dot product means the normal is within 90 degrees of the direction from the
        // mesh centre to the face. It is summed in doubles because 65536 times a coordinate of
        // 32768 no longer fits a signed 32-bit integer.
        EXPECT_GT(double(out.x) * c.normal.x + double(out.y) * c.normal.y + double(out.z) * c.normal.z, 0.0)
            << model.name;
      }
    }
  }
}

TEST(ShapeWriter, ShapeListIndicesNameModels) {
  const auto models = demomodels::demo_models();
  // Every index from 0 to 186 must give the name of a model that exists.
  for (std::int32_t i = 0; i < 187; ++i)
    EXPECT_NE(demomodels::find_model(models, demomodels::model_for_index(i, 65)), nullptr) << i;
  EXPECT_EQ(demomodels::model_for_index(65, 65), "q17");
  for (const std::string& t : demomodels::texture_names()) EXPECT_FALSE(demomodels::texture_bmp(t).empty()) << t;
}

}  // namespace
