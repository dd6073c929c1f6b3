#pragma once
// Fixtures of the 3-D library's tests: a recording drawing function table,
// a memory surface that draws through it, the checks' reports, and a frame
// (render interface, camera, lighting) locked in the library's order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "g_poly.h"
#include "g_surfac.h"
#include "g_table.h"
#include "v_assert.h"

namespace shapetest {

// One call of a polygon or line entry, with what the polygon held.
struct DrawCall {
  int entry = 0;
  std::vector<GFXPolyVertex> vertices;
  std::vector<std::int32_t> shades;
  std::vector<GFXTexCoord> textures;
  std::uint32_t flags = 0;
  std::uint32_t colour = 0;
  const GFXBitmap* texture = nullptr;
  bool clipFlag = false;
};

inline std::vector<DrawCall>& draw_log() {
  static std::vector<DrawCall> log;
  return log;
}

inline void record(int entry, GFXSurface* s, GFXPolygon* p, std::uint32_t colour, bool withShades, bool withTextures) {
  DrawCall call;
  call.entry = entry;
  call.flags = p->flags;
  call.colour = colour;
  call.texture = p->texture;
  call.clipFlag = s->testFlag(kSurfClip);
  for (std::int32_t i = 0; i < p->count; ++i) {
    call.vertices.push_back(*p->vertices[i]);
    if (withShades && p->shades != nullptr) call.shades.push_back(p->shades[i]);
    if (withTextures && p->texCoords != nullptr) call.textures.push_back(*p->texCoords[i]);
  }
  draw_log().push_back(std::move(call));
}

inline const GFXFunctionTable& recording_table() {
  static const GFXFunctionTable table = [] {
    GFXFunctionTable t{};
    t.line = [](GFXSurface* s, const IntPoint2& a, const IntPoint2& b, std::uint32_t colour) {
      DrawCall call;
      call.entry = 2;
      call.colour = colour;
      call.clipFlag = s->testFlag(kSurfClip);
      call.vertices.push_back(GFXPolyVertex{a.x, a.y, 0, 0});
      call.vertices.push_back(GFXPolyVertex{b.x, b.y, 0, 0});
      draw_log().push_back(call);
    };
    t.polyFlat = [](GFXSurface* s, GFXPolygon* p, std::uint32_t c) { record(12, s, p, c, false, false); };
    t.polyShaded = [](GFXSurface* s, GFXPolygon* p, std::uint32_t c) { record(13, s, p, c, true, false); };
    t.polyTextured = [](GFXSurface* s, GFXPolygon* p) { record(14, s, p, p->colour, false, true); };
    t.polyTexturedOneShade = [](GFXSurface* s, GFXPolygon* p) { record(15, s, p, p->colour, true, true); };
    t.polyTexturedShaded = [](GFXSurface* s, GFXPolygon* p) { record(16, s, p, p->colour, true, true); };
    t.polyPerspective = [](GFXSurface* s, GFXPolygon* p) { record(23, s, p, p->colour, false, true); };
    t.polyPerspectiveOneShade = [](GFXSurface* s, GFXPolygon* p) { record(24, s, p, p->colour, true, true); };
    t.polyPerspectiveShaded = [](GFXSurface* s, GFXPolygon* p) { record(25, s, p, p->colour, true, true); };
    return t;
  }();
  return table;
}

// Installs the recording table on memory surfaces for the test's life.
class RecordingTable {
 public:
  RecordingTable() : previous_(GFXMemSurface::setFunctionTable(&recording_table())) { draw_log().clear(); }
  ~RecordingTable() { GFXMemSurface::setFunctionTable(previous_); }
  RecordingTable(const RecordingTable&) = delete;
  RecordingTable& operator=(const RecordingTable&) = delete;

 private:
  const GFXFunctionTable* previous_;
};

// Keeps the checks' reports (the shell's build answers Retry and goes on).
class Reports : public Vantor_AssertEnvironment {
 public:
  Reports() {
    vantor_assert().setOptions(ASSERT_OPT_NO_LOG);
    vantor_assert().setEnvironment(this);
  }
  ~Reports() override {
    vantor_assert().setEnvironment(nullptr);
    vantor_assert().setOptions(0);
  }
  Answer show_box(BoxKind, const char* caption, const char* text) override {
    captions.emplace_back(caption);
    texts.emplace_back(text);
    return Answer::retry;
  }
  void debug_break() override {}
  void end_process(int) override {}

  // True when the one report so far carries message, header and line.
  [[nodiscard]] bool saw(const std::string& message, const std::string& header, int line) const {
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == message && captions[i].find(header + " @ " + std::to_string(line)) != std::string::npos)
        return true;
    return false;
  }
  std::vector<std::string> captions, texts;
};

}  // namespace shapetest

#include "kr_base.h"
#include "kr_part.h"
#include "memstrm.h"
#include "shapes_fixture.h"

namespace shapetest {

// A leaf that logs its renders into a shared list.
class LoggingPart : public KrPartBase {
 public:
  LoggingPart(std::vector<std::string>& log, std::string name) : log_(&log), name_(std::move(name)) {}
  void render(std::int32_t flags) override { log_->push_back(name_ + ":" + std::to_string(flags)); }
  std::uint32_t getClassId() const override { return class_id(20, 120); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// The chunk bytes of an object as class_store writes them.
inline std::vector<std::uint8_t> stored(const ClassItem& item) {
  std::vector<std::uint8_t> block(1 << 20);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  EXPECT_TRUE(class_store(item, stream, nullptr));
  block.resize(stream.getPosition());
  return block;
}

// The object loaded from chunk bytes (null when none); registers the classes.
inline std::unique_ptr<ClassItem> loaded(const std::vector<std::uint8_t>& bytes) {
  kr_register_classes();
  MemRWStream stream(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
  return std::unique_ptr<ClassItem>(class_load(stream, nullptr));
}

}  // namespace shapetest

#include "g_bitmap.h"
#include "kr_gfx.h"
#include "kr_light.h"
#include "kr_mat.h"
#include "kr_persp.h"
#include "kr_tex.h"

namespace shapetest {

inline FixedTransform placed_at(const IntPoint3& at) {
  FixedTransform t;
  t.identity();
  t.translation = at;
  return t;
}

// A 640 x 480 frame drawn through the recording table: render interface,
// a perspective camera at the origin looking along +y (near 10, focal 256)
// and a scene lighting, locked in the library's order.
struct Frame {
  explicit Frame(std::int32_t nearDistance = 10)
      : surface(GFXMemSurface::create(640, 480)),
        ri(surface.get()),
        camera(IntRect(0, 0, 639, 479), IntRect(-128, 127, 127, -128), nearDistance, 256.0f, false) {
    lighting.setAmbient(4096);
    ri.lock();
    camera.lock();
    lighting.lock();
  }
  ~Frame() {
    lighting.unlock();
    camera.Unlock();
    ri.unlock();
  }
  // The object transform of the next draw.
  void place(const IntPoint3& at) { camera.setObjectTransform(placed_at(at)); }

  RecordingTable table;
  std::unique_ptr<GFXMemSurface> surface;
  KrRenderInterface ri;
  KrPerspectiveCamera camera;
  KrSceneLighting lighting;
};

// A prepared list of one set; each material given as {type, lighting, flags,
// palette index}; texture materials use the 16 x 16 texture "tex".
struct MaterialSpec {
  std::int32_t type, lighting;
  std::uint32_t flags;
  std::int32_t paletteIndex;
};
inline std::unique_ptr<KrMaterialList> material_list(const std::vector<MaterialSpec>& specs) {
  if (KrTextureManager::getTexture("tex", nullptr) == nullptr)
    KrTextureManager::addTexture("tex", GFXBitmap::create(16, 16));
  auto list = std::make_unique<KrMaterialList>(static_cast<std::int32_t>(specs.size()), 1);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    KrMaterial* m = list->getMaterial(static_cast<std::int32_t>(i));
    m->type = specs[i].type;
    m->lighting = specs[i].lighting;
    m->flags = specs[i].flags;
    m->paletteIndex = specs[i].paletteIndex;
    if (m->type == KrMaterial::Texture) m->setName("tex");
  }
  list->prepare(nullptr);
  return list;
}

}  // namespace shapetest
