#pragma once
// Lights and scene lighting: a scalar intensity per vertex (16.16, 0..65535)
// from an ambient level and up to ten lights. Directional lights are summed
// into one object-space vector per drawn object; other lights are asked one
// by one.

#include <cstdint>

#include "kr_cam.h"
#include "m_base.h"
#include "m_matrix.h"

class KrSceneLighting;

class KrLight {
 public:
  KrLight() = default;
  KrLight(const KrLight&) = delete;
  KrLight& operator=(const KrLight&) = delete;
  virtual ~KrLight() = default;

  virtual void updateForSphere(const IntPoint3& centre, std::int32_t radius, KrSceneLighting& lighting) {}
  virtual void update(KrSceneLighting& lighting) {}
  [[nodiscard]] virtual bool isDirectional() const = 0;
  // Non-directional lights answer these; the base reports a check and answers 0.
  [[nodiscard]] virtual std::int32_t CalcIntensity(const KrVertex& vertex) const;
  [[nodiscard]] virtual std::int32_t CalcIntensity(const IntPoint3& point) const;
  // Locks the light for a frame (checked: not already locked).
  virtual void Lock();

  // Checked: not while locked.
  void SetIntensity(std::int32_t intensity);
  [[nodiscard]] std::int32_t getIntensity() const { return intensity_; }
  [[nodiscard]] bool isLocked() const { return locked_ != 0; }
  void unlockLight() { locked_ = 0; }
  [[nodiscard]] std::int32_t effectiveIntensity() const { return effectiveIntensity_; }
  [[nodiscard]] const IntPoint3& effectiveDirection() const { return effectiveDirection_; }

 protected:
  std::uint8_t locked_ = 0;
  std::int32_t intensity_ = 0;
  std::int32_t effectiveIntensity_ = 0;
  IntPoint3 effectiveDirection_{0, 0, 0};
};

class KrSceneLighting {
 public:
  static constexpr std::int32_t kMaxLights = 10;

  KrSceneLighting();
  KrSceneLighting(const KrSceneLighting&) = delete;
  KrSceneLighting& operator=(const KrSceneLighting&) = delete;
  ~KrSceneLighting();

  void setAmbient(std::int32_t level) { ambient_ = level; }
  [[nodiscard]] std::int32_t getAmbient() const { return ambient_; }
  // Adds a light (not owned); false with a warning when ten are held.
  bool addLight(KrLight* light);
  // The first entry equal to light is replaced by the last; absent: nothing.
  void removeLight(const KrLight* light);
  [[nodiscard]] std::int32_t lightCount() const { return lightCount_; }

  // Locks every light, takes the current object; becomes current.
  void lock();
  void unlock();
  // World to object := the inverse of the current camera's object transform,
  // when one is set.
  void setObject();
  // The directional sums for the frame's object (terrain) or a mesh's sphere.
  void prepare();
  void prepareForSphere(const IntPoint3& centre, std::int32_t radius);
  // 0..65535 for a vertex {position, normal} in object space.
  [[nodiscard]] std::int32_t calcIntensity(const KrVertex& vertex) const;
  // 0..65535 for a point: full directional light.
  [[nodiscard]] std::int32_t calcPointIntensity(const IntPoint3& point) const;

  [[nodiscard]] std::int32_t sumIntensity() const { return sumIntensity_; }
  [[nodiscard]] const IntPoint3& sunVector() const { return sunVector_; }

 private:
  template <class Update>
  void sum(Update update);

  FixedTransform worldToObject_;
  std::int32_t ambient_ = 0;
  std::int32_t sumIntensity_ = 0;
  IntPoint3 sumDirection_{0, 0, 0};
  IntPoint3 sunVector_{0, 0, 0};
  std::int32_t lightCount_ = 0;
  std::int32_t otherCount_ = 0;
  KrLight* lights_[kMaxLights]{};
  KrLight* others_[kMaxLights]{};
};

// The locked scene lighting, or null outside a frame.
[[nodiscard]] KrSceneLighting* kr_current_scene_lighting();
