#pragma once
// The sun: a directional light travelling along its aim.

#include "kr_light.h"

class KrSunLight : public KrLight {
 public:
  KrSunLight() = default;

  [[nodiscard]] bool isDirectional() const override { return true; }
  // Base lock, then effective direction := aim * intensity (16.16 each).
  void Lock() override;
  // The direction the light travels (checked: not while locked).
  void SetAim(const IntPoint3& aim);
  [[nodiscard]] const IntPoint3& getAim() const { return aim_; }

 private:
  IntPoint3 aim_{0, 0, 0};
};
