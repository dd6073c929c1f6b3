#pragma once
// A memory surface whose drawing table records the fills and polygons the
// 3-D layer sends it (entry, colour, flags, corners, hazes) before drawing
// them, locked with a render interface and the scene camera for one view.

#include <cstdint>
#include <memory>
#include <vector>

#include "KRNEW.h"
#include "DUMMY.h"
#include "g_pal.h"
#include "g_poly.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "gfx_make.h"
#include "kr_gfx.h"
#include "kr_persp.h"

namespace scene_test {

struct Draw {
  std::int32_t entry = 0;  // the drawing table's slot
  std::uint32_t colour = 0;
  std::uint32_t flags = 0;
  std::vector<IntPoint2> corners;
  std::vector<std::int32_t> hazes;
  bool textured = false;
};

inline std::vector<Draw>& draws() {
  static std::vector<Draw> list;
  return list;
}

inline void record(std::int32_t entry, const GFXPolygon& p, std::uint32_t colour) {
  Draw d{entry, colour, p.flags, {}, {}, p.texture != nullptr};
  for (std::int32_t i = 0; i < p.count; ++i) {
    d.corners.emplace_back(p.vertices[i]->x, p.vertices[i]->y);
    if (p.hazes != nullptr) d.hazes.push_back(p.hazes[i]);
  }
  draws().push_back(d);
}

inline const GFXFunctionTable& recording_table() {
  static const GFXFunctionTable table = [] {
    GFXFunctionTable t = gfx_plain_table;
    t.fillRect = [](GFXSurface* s, const IntRect& r, std::uint32_t c) {
      draws().push_back({6, c, 0, {}, {}, false});
      gfx_plain_table.fillRect(s, r, c);
    };
    t.polyFlat = [](GFXSurface* s, GFXPolygon* p, std::uint32_t c) {
      record(12, *p, c);
      gfx_plain_table.polyFlat(s, p, c);
    };
    t.polyTextured = [](GFXSurface* s, GFXPolygon* p) {
      record(14, *p, 0);
      gfx_plain_table.polyTextured(s, p);
    };
    t.polyPerspective = [](GFXSurface* s, GFXPolygon* p) {
      record(23, *p, 0);
      gfx_plain_table.polyPerspective(s, p);
    };
    return t;
  }();
  return table;
}

// The scene camera set for an eye on a w x h surface with the demo palette,
// locked with a render interface while the object lives.
class RecordedView {
 public:
  // shaded: the demo palette with its shade and haze maps, else colours alone.
  explicit RecordedView(const EyeRecord& eye, bool shaded = true, std::int32_t w = 160, std::int32_t h = 120)
      : previous_table_(GFXMemSurface::setFunctionTable(&recording_table())),
        spans_(span_buffer_alloc(3072)),
        palette_(shaded ? gfxmake::make_palette(gfxmake::demo_palette_spec()) : std::make_unique<GFXPalette>()),
        surface_(GFXMemSurface::create(w, h)),
        eye_(eye),
        ri_(surface_.get()) {
    surface_->setPalette(palette_.get(), 0, 256);
    surface_->clear(0);
    record_.eye = &eye_;
    record_.width = static_cast<std::int16_t>(w);
    record_.height = static_cast<std::int16_t>(h);
    IntEulerAngles angles;
    krnew_set_view_camera(record_, angles, 0);
    ri_.lock();
    camera().lock();
    draws().clear();
  }
  ~RecordedView() {
    camera().Unlock();
    ri_.unlock();
    if (spans_) span_buffer_free();
    GFXMemSurface::setFunctionTable(previous_table_);
  }
  RecordedView(const RecordedView&) = delete;
  RecordedView& operator=(const RecordedView&) = delete;

  [[nodiscard]] static KrPerspectiveCamera& camera() { return krnew_scene_camera(); }
  [[nodiscard]] GFXSurface* surface() const { return surface_.get(); }
  [[nodiscard]] std::uint8_t pixel(std::int32_t x, std::int32_t y) const { return *surface_->getAddress(x, y); }

 private:
  const GFXFunctionTable* previous_table_;
  bool spans_;
  std::unique_ptr<GFXPalette> palette_;
  std::unique_ptr<GFXMemSurface> surface_;
  EyeRecord eye_;
  Kr_CAM record_;
  KrRenderInterface ri_;
};

}  // namespace scene_test
