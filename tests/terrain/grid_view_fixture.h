#pragma once
// Perspective cameras for the terrain view tests, placed by their axes in
// world space (camera x right, y ahead, z up).

#include <cmath>
#include <cstdint>
#include <memory>

#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "kr_gfx.h"
#include "kr_light.h"
#include "kr_persp.h"
#include "m_matrix.h"

namespace terrain_test {

struct Axis {
  double x, y, z;
};

inline std::int32_t fixed16(double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); }

// World to camera for an eye whose view runs along heading (0 north, +x at
// 90) pitched down by `down` degrees.
inline FixedTransform view_transform(const IntPoint3& eye, double headingDegrees, double downDegrees) {
  const double h = headingDegrees * M_PI / 180, p = downDegrees * M_PI / 180;
  const Axis ahead{std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), -std::sin(p)};
  const Axis right{std::cos(h), -std::sin(h), 0};
  const Axis up{right.y * ahead.z - right.z * ahead.y, right.z * ahead.x - right.x * ahead.z,
                right.x * ahead.y - right.y * ahead.x};
  FixedTransform t;
  t.rotation.m00 = fixed16(right.x), t.rotation.m01 = fixed16(ahead.x), t.rotation.m02 = fixed16(up.x);
  t.rotation.m10 = fixed16(right.y), t.rotation.m11 = fixed16(ahead.y), t.rotation.m12 = fixed16(up.y);
  t.rotation.m20 = fixed16(right.z), t.rotation.m21 = fixed16(ahead.z), t.rotation.m22 = fixed16(up.z);
  t.rotation.kind = ROTATION_GENERAL;
  IntPoint3 back = eye;
  back.negate();
  rotation_apply(back, t.rotation, t.translation);
  return t;
}

// A w x h view of about 60 degrees across, near distance 10.
inline std::unique_ptr<KrPerspectiveCamera> make_camera(std::int32_t w, std::int32_t h) {
  const std::int32_t half = 148;
  return std::make_unique<KrPerspectiveCamera>(IntRect(0, 0, w - 1, h - 1),
                                               IntRect(-half, half * h / w, half, -half * h / w), 10, 256.0f, false);
}

// A w x h memory surface with its render interface, camera and scene
// lighting (ambient only) locked for a frame, as the scene holds them.
class LockedView {
 public:
  LockedView(std::int32_t w, std::int32_t h, const FixedTransform& worldToCamera)
      : previous_(GFXMemSurface::setFunctionTable(&gfx_plain_table)),
        spans_(span_buffer_alloc(3072)),
        surface_(GFXMemSurface::create(w, h)),
        ri_(surface_.get()),
        camera_(make_camera(w, h)) {
    camera_->setWorldTransform(worldToCamera);
    lighting_.setAmbient(0x8000);
    ri_.lock();
    surface_->clear(0);
    camera_->lock();
    lighting_.lock();
  }
  ~LockedView() {
    lighting_.unlock();
    camera_->Unlock();
    ri_.unlock();
    if (spans_) span_buffer_free();
    GFXMemSurface::setFunctionTable(previous_);
  }
  LockedView(const LockedView&) = delete;
  LockedView& operator=(const LockedView&) = delete;

  [[nodiscard]] KrPerspectiveCamera& camera() { return *camera_; }
  [[nodiscard]] GFXMemSurface& surface() { return *surface_; }
  [[nodiscard]] std::uint8_t pixel(std::int32_t x, std::int32_t y) const { return *surface_->getAddress(x, y); }

 private:
  const GFXFunctionTable* previous_;
  bool spans_;
  std::unique_ptr<GFXMemSurface> surface_;
  KrRenderInterface ri_;
  std::unique_ptr<KrPerspectiveCamera> camera_;
  KrSceneLighting lighting_;
};

}  // namespace terrain_test
