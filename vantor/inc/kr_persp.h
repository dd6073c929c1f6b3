#pragma once
// The perspective camera: projection through a focal length and culling
// against a view pyramid of four side planes and the near distance.

#include "kr_cam.h"

// One side plane {a, b} of unit length in 16.16: a point is inside when
// a * across + b * depth >= 0 (across is x for left/right, z for top/bottom).
struct KrSidePlane {
  std::int32_t a;
  std::int32_t b;
};

class KrPerspectiveCamera : public KrCamera {
 public:
  // The focal length is taken unchecked here (SetFocalLength checks it).
  KrPerspectiveCamera(const IntRect& screen, const IntRect& world, std::int32_t nearDistance,
                      float focalLength, bool usesContext);

  // Base lock, then the scales times the focal length and the side planes.
  void lock() override;
  [[nodiscard]] std::int32_t projectRadius(std::int32_t radius, std::int32_t depth) const override;
  void project(const IntPoint3& p, KrProjectedPoint& out) const override;
  void transformProject(const IntPoint3& p, KrProjectedPoint& out) const override;
  [[nodiscard]] std::int32_t testPoint(const IntPoint3& p) const override;
  [[nodiscard]] std::int32_t testFacing(const KrVertex& face) const override;
  [[nodiscard]] std::int32_t testSphere(const IntPoint3& centre, std::int32_t radius) const override;

  // 20..2000 (checked in the shell's build).
  void SetFocalLength(float f);
  [[nodiscard]] float getFocalLength() const { return focalLength_; }
  // Left, right, top, bottom, valid after lock.
  [[nodiscard]] const KrSidePlane& sidePlane(int i) const { return planes_[i]; }

 private:
  float focalLength_;
  KrSidePlane planes_[4]{};
};
