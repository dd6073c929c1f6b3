/*
 * Checks how a mesh is stored, validated on loading and turned into draw calls. Most tests build
 * one square with a separate centre vertex, spoil or bend it, and then either send it through
 * stored and loaded or render it inside a Frame. Rendering needs a material list and a placed
 * object, and its result is read from the shared draw log: which entry was called, with which
 * vertices, shades and clip flag.
 */
#include <gtest/gtest.h>

#include "kr_mesh.h"
#include "kr_sun.h"
#include "shape_fixture.h"

namespace {

using shapetest::DrawCall;
using shapetest::Frame;
using shapetest::draw_log;
using shapetest::get32;
using shapetest::loaded;
using shapetest::material_list;
using shapetest::stored;

constexpr std::int32_t kFacingCamera = -65536;  // normal along -y

// A square of side 2h facing the camera in the x/z plane at depth y, its
// centre vertex (index 4) carrying the normal; material 0.
KrMesh square(std::int32_t h, std::int32_t y = 0, std::int32_t centreNormalY = kFacingCamera) {
  KrMesh m;
  const IntPoint3 n(0, kFacingCamera, 0);
  m.vertices = {{{-h, y, -h}, n}, {{h, y, -h}, n}, {{h, y, h}, n}, {{-h, y, h}, n}, {{0, y, 0}, {0, centreNormalY, 0}}};
  m.textureCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.faces = {KrMeshFace{{0, 1, 2, 3}, {0, 1, 2, 3}, 4, 0, {0, 0}}};
  // With y at 0 the corners lie about 1.41 h from the origin, so 2 h encloses them. A test that
  // moves a vertex further out must raise the radius itself.
  m.fRadius = 2 * h;
  return m;
}

TEST(Mesh, CubeStoresAtItsSizeAndRoundTrips) {
  KrMesh cube;
  for (int i = 0; i < 14; ++i) cube.vertices.push_back({{i, -i, 2 * i}, {0, 0, 65536}});
  for (std::int16_t f = 0; f < 6; ++f)
    cube.faces.push_back(KrMeshFace{{0, 1, 2, 3}, {0, 0, 0, 0}, static_cast<std::int16_t>(8 + f), f, {0, 0}});
  const auto bytes = stored(cube);
  EXPECT_EQ(get32(bytes, 0), 0x00140028u);
  // 36 bytes of base data and counts, 14 vertices of 24 and 6 faces of 28 give 36 + 336 + 168 =
  // 540; the 8 bytes of the chunk header are not counted.
  EXPECT_EQ(get32(bytes, 4), 540u);
  auto back = loaded(bytes);
  ASSERT_NE(dynamic_cast<KrMesh*>(back.get()), nullptr);
  EXPECT_EQ(stored(*back), bytes);

  KrMesh textured = square(10);
  textured.textureCoords = {{0.5f, 1.0f}, {0, 0}, {0, 0}, {0, 0}};
  const auto t = stored(textured);
  // Texture coordinates follow the vertices and are stored as 16.16 fixed point, so 0.5 becomes
  // 32768 and 1.0 becomes 65536.
  EXPECT_EQ(get32(t, 8 + 36 + 5 * 24), 32768u);
  EXPECT_EQ(get32(t, 8 + 36 + 5 * 24 + 4), 65536u);
}

TEST(Mesh, BadIndicesAndCountsAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(KrMesh&);
  } cases[] = {
      {"vertex index", [](KrMesh& m) { m.faces[0].vertices[2] = 5; }},
      {"negative vertex index", [](KrMesh& m) { m.faces[0].vertices[0] = -1; }},
      {"centre", [](KrMesh& m) { m.faces[0].centre = 9; }},
      {"texture index", [](KrMesh& m) { m.faces[0].textures[1] = 4; }},
      {"material", [](KrMesh& m) { m.faces[0].material = -2; }},
      {"beyond the vertex scratch", [](KrMesh& m) { m.vertices.resize(KrMesh::kMaxVertices + 1); }},
  };
  for (const Case& c : cases) {
    KrMesh m = square(10);
    c.spoil(m);
    EXPECT_EQ(loaded(stored(m)), nullptr) << c.what;
  }
  // A face count larger than the chunk holds.
  KrMesh m = square(10);
  auto bytes = stored(m);
  // Past the chunk header, the 24 base bytes and two counts lies the low byte of the face count.
  // Setting it to 255 asks for 255 * 28 = 7140 bytes, far more than the chunk has.
  bytes[8 + 24 + 8] = 0xFF;
  EXPECT_EQ(loaded(bytes), nullptr);
}

TEST(Mesh, FacesGoToTheirModesEntry) {
  struct Case {
    shapetest::MaterialSpec material;
    int entry;
  } cases[] = {
      {{KrMaterial::Palette, KrMaterial::Unlit, 0, 7}, 12},
      {{KrMaterial::Palette, KrMaterial::Smooth, 0, 7}, 13},
      {{KrMaterial::Texture, KrMaterial::Unlit, 0, 0}, 14},
      {{KrMaterial::Texture, KrMaterial::Flat, 0, 0}, 15},
      {{KrMaterial::Texture, KrMaterial::Smooth, KrMaterial::kPerspective, 0}, 25},
  };
  for (const Case& c : cases) {
    Frame frame;
    auto list = material_list({c.material});
    frame.ri.setMaterialList(list.get());
    KrMesh m = square(20);
    frame.place(IntPoint3(0, 500, 0));
    m.render(KR_CLIP_UNTESTED);
    ASSERT_EQ(draw_log().size(), 1u) << c.entry;
    EXPECT_EQ(draw_log()[0].entry, c.entry);
    EXPECT_EQ(draw_log()[0].vertices.size(), 4u);
  }
}

TEST(Mesh, CentreVertexDecidesFacing) {
  Frame frame;
  auto list = material_list({{KrMaterial::Palette, KrMaterial::Unlit, 0, 3}});
  frame.ri.setMaterialList(list.get());
  KrMesh away = square(20, 0, 65536);  // corners face the camera, the centre does not
  frame.place(IntPoint3(0, 500, 0));
  away.render(0);
  EXPECT_TRUE(draw_log().empty());
  frame.ri.setMaterialList(nullptr);  // no list: nothing, and no crash
  KrMesh facing = square(20);
  facing.render(0);
  EXPECT_TRUE(draw_log().empty());
}

TEST(Mesh, FlagsZeroSkipTheSphereTestAndClipping) {
  KrSunLight sun;  // outlives the frame's lighting
  sun.SetIntensity(0x8000);
  sun.SetAim(IntPoint3(0, 65536, 0));  // travelling away from the camera: lights the faces towards it
  Frame frame;
  auto list = material_list({{KrMaterial::Texture, KrMaterial::Flat, 0, 0}});
  frame.ri.setMaterialList(list.get());
  // The light list is changed between unlock and lock, so the new sun is locked along with the
  // rest.
  frame.lighting.unlock();
  frame.lighting.addLight(&sun);
  frame.lighting.lock();
  KrMesh m = square(20);
  m.vertices[0].normal.set(0, 65536, 0);  // a corner turned away lights nothing of a flat face
  frame.surface->setFlag(kSurfClip);
  frame.place(IntPoint3(5000, 500, 0));  // far outside the view
  m.render(KR_CLIP_UNTESTED);
  EXPECT_TRUE(draw_log().empty());
  // Flags of 0 tell the mesh that it is wholly in view, so it skips the sphere test that rejected
  // it just before. It also draws with clipping off, and must put the surface's flag back
  // afterwards, as the next checks show.
  m.render(0);
  ASSERT_EQ(draw_log().size(), 1u);
  EXPECT_FALSE(draw_log()[0].clipFlag);
  EXPECT_TRUE(frame.surface->testFlag(kSurfClip));
  EXPECT_EQ(draw_log()[0].shades.at(0), 4096 + 0x4000 + 0x4000);  // the centre vertex's intensity
}

TEST(Mesh, FacesAreCutAtTheNearDistance) {
  auto list = material_list({{KrMaterial::Palette, KrMaterial::Unlit, 0, 3}});
  {
    Frame frame(100);
    frame.ri.setMaterialList(list.get());
    KrMesh quad = square(20);
    // Placed at depth 150, this corner lands at -50 while the others stay at 150. Cutting it off
    // leaves five points, which go out as a quad and a triangle. The radius of 300 keeps the moved
    // corner inside the sphere.
    quad.vertices[0].position.y = -200;  // only corner 0 nearer than the near distance
    quad.fRadius = 300;
    frame.place(IntPoint3(0, 150, 0));
    quad.render(KR_CLIP_UNTESTED);
    ASSERT_EQ(draw_log().size(), 2u);
    EXPECT_EQ(draw_log()[0].vertices.size(), 4u);
    EXPECT_EQ(draw_log()[1].vertices.size(), 3u);
    EXPECT_EQ(draw_log()[0].vertices[0].z, 100);  // the cut point lies on the near plane
    EXPECT_EQ(draw_log()[1].vertices[2].z, 100);
  }
  draw_log().clear();
  {
    Frame frame(100);
    frame.ri.setMaterialList(list.get());
    KrMesh tri = square(20);
    // Repeating the third index in the fourth slot marks a triangle. With corners 1 and 2 behind
    // the near plane, corner 0 and two cut points remain, which is still one triangle.
    tri.faces[0].vertices[3] = 2;  // a triangle 0, 1, 2
    tri.vertices[1].position.y = -200;
    tri.vertices[2].position.y = -200;
    tri.fRadius = 300;
    frame.place(IntPoint3(0, 150, 0));
    tri.render(KR_CLIP_UNTESTED);
    ASSERT_EQ(draw_log().size(), 1u);
    EXPECT_EQ(draw_log()[0].vertices.size(), 3u);
    EXPECT_EQ(draw_log()[0].vertices[1].z, 100);
    EXPECT_EQ(draw_log()[0].vertices[2].z, 100);
  }
}

}  // namespace
