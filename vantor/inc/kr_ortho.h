#pragma once
// The orthogonal camera: parallel projection with a zoom factor (the top-down
// map). It culls nothing: every sphere and point answers "clip fully".

#include "kr_cam.h"

class KrOrthogonalCamera : public KrCamera {
 public:
  // zoom := 1 / scale.
  KrOrthogonalCamera(const IntRect& screen, const IntRect& world, std::int32_t nearDistance, float scale,
                     bool usesContext);

  [[nodiscard]] std::int32_t projectRadius(std::int32_t radius, std::int32_t depth) const override;
  void project(const IntPoint3& p, KrProjectedPoint& out) const override;
  void transformProject(const IntPoint3& p, KrProjectedPoint& out) const override;
  [[nodiscard]] std::int32_t testPoint(const IntPoint3& p) const override;
  [[nodiscard]] std::int32_t testFacing(const KrVertex& face) const override;
  [[nodiscard]] std::int32_t testSphere(const IntPoint3& centre, std::int32_t radius) const override;

  void setScale(float s) { zoom_ = 1.0f / s; }
  [[nodiscard]] float getZoom() const { return zoom_; }

 private:
  float zoom_;
};
