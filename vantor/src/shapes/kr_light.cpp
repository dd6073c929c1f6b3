/*
 * Works out how brightly a scene's lights fall on vertices and points. lock() freezes the lights,
 * takes the current object's transform and makes the scene current; prepare() or
 * prepareForSphere() then folds directional lights into one total and one vector, and lists the
 * others. The intensity queries read those results, so a prepare step has to come before them, and
 * again after setObject() changes the object.
 */
#include "kr_light.h"

#include <algorithm>

#include "kr_sun.h"
#include "m_fixed.h"
#include "v_assert.h"

namespace {

constexpr const char* kLightHeader = "..\\vantor\\inc\\kr_light";
constexpr const char* kSunHeader = "..\\vantor\\inc\\kr_sun";

KrSceneLighting* current_lighting = nullptr;

// Limits a sum to the 16-bit intensity range, so 70000 becomes 65535 and a negative sum becomes 0.
std::int32_t clamp_intensity(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 65535)); }

}  // namespace

KrSceneLighting* kr_current_scene_lighting() { return current_lighting; }

std::int32_t KrLight::CalcIntensity(const KrVertex&) const {
  // The scene puts only non-directional lights on the list it queries, so a light of that kind
  // needs its own calculation in place of this one.
  vantor_check(false, kLightHeader, 197, "KrLight::CalcIntensity: oops!");
  return 0;
}

std::int32_t KrLight::CalcIntensity(const IntPoint3&) const {
  vantor_check(false, kLightHeader, 203, "KrLight::CalcIntensity: oops!");
  return 0;
}

void KrLight::Lock() {
  vantor_check(locked_ == 0, kLightHeader, 106, "KrLight::Lock: must call unlock() first");
  locked_ = 1;
}

void KrLight::SetIntensity(std::int32_t intensity) {
  vantor_check(locked_ == 0, kLightHeader, 181, "KrLight::SetIntensity: must call unlock() first");
  intensity_ = intensity;
}

// Works out the scaled direction once per lock. It stays valid because the aim and the intensity
// may be changed only while the light is unlocked.
void KrSunLight::Lock() {
  KrLight::Lock();
  effectiveDirection_.set(fixed_mul(aim_.x, intensity_), fixed_mul(aim_.y, intensity_), fixed_mul(aim_.z, intensity_));
  effectiveIntensity_ = intensity_;
}

void KrSunLight::SetAim(const IntPoint3& aim) {
  vantor_check(locked_ == 0, kSunHeader, 100, "KrSunLight::SetAim: must call unlock() first");
  aim_ = aim;
}

KrSceneLighting::KrSceneLighting() { worldToObject_.identity(); }

KrSceneLighting::~KrSceneLighting() {
  if (current_lighting == this) current_lighting = nullptr;
}

// Stores the bare pointer, so the light must outlive its place in the list. Adding one light twice
// would make lock() lock it twice and fail the check in KrLight::Lock().
bool KrSceneLighting::addLight(KrLight* light) {
  if (lightCount_ >= kMaxLights) {
    if constexpr (vantor_shell_build)
      vantor_report(ASSERT_WARNING, kLightHeader, "KrSceneLighting::addLight: light list full", 0);
    return false;
  }
  lights_[lightCount_++] = light;
  return true;
}

void KrSceneLighting::removeLight(const KrLight* light) {
  for (std::int32_t i = 0; i < lightCount_; ++i) {
    if (lights_[i] != light) continue;
    // The last light fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    lights_[i] = lights_[--lightCount_];
    lights_[lightCount_] = nullptr;
    return;
  }
}

void KrSceneLighting::lock() {
  for (std::int32_t i = 0; i < lightCount_; ++i) lights_[i]->Lock();
  setObject();
  current_lighting = this;
}

void KrSceneLighting::unlock() {
  for (std::int32_t i = 0; i < lightCount_; ++i) lights_[i]->unlockLight();
  current_lighting = nullptr;
}

void KrSceneLighting::setObject() {
  const KrCamera* camera = kr_current_camera();
  // With no object set, the previous transform stays in use, which is the identity at first.
  if (camera == nullptr || !camera->isObjectSet()) return;
  worldToObject_ = camera->getObjectTransform();
  worldToObject_.invert();
}

template <class Update>
void KrSceneLighting::sum(Update update) {
  std::int32_t intensity = 0;
  IntPoint3 direction(0, 0, 0);
  otherCount_ = 0;
  for (std::int32_t i = 0; i < lightCount_; ++i) {
    KrLight& light = *lights_[i];
    update(light);
    if (light.isDirectional()) {
      // Directional lights act the same everywhere, so any number of them cost one dot product per
      // vertex. The others depend on position and are kept for separate queries.
      intensity = wrap::add(intensity, light.effectiveIntensity());
      direction.add(light.effectiveDirection());
    } else {
      others_[otherCount_++] = &light;
    }
  }
  // Half of the directional light is a constant share; the other half comes through the direction
  // and depends on how a vertex faces.
  sumIntensity_ = intensity / 2;
  sumDirection_.set(direction.x >> 5, direction.y >> 5, direction.z >> 5);
  rotation_apply(sumDirection_, worldToObject_.rotation, sunVector_);
}

void KrSceneLighting::prepare() {
  sum([this](KrLight& light) { light.update(*this); });
}

void KrSceneLighting::prepareForSphere(const IntPoint3& centre, std::int32_t radius) {
  sum([&](KrLight& light) { light.updateForSphere(centre, radius, *this); });
}

std::int32_t KrSceneLighting::calcIntensity(const KrVertex& vertex) const {
  // Directions point the way the light travels, so a normal turned against them has a negative dot
  // product. The negation makes that side brighter and the far side darker.
  const std::int32_t facing = wrap::neg(vertex.normal.dot(sunVector_)) >> 12;
  std::int64_t intensity = wrap::add(wrap::add(ambient_, sumIntensity_), facing);
  if (otherCount_ > 0) {
    std::int64_t other = 0;
    for (std::int32_t i = 0; i < otherCount_; ++i) other += others_[i]->CalcIntensity(vertex);
    // The other lights are limited on their own first, so a negative total from them cannot darken
    // the vertex.
    intensity += clamp_intensity(other);
  }
  return clamp_intensity(intensity);
}

std::int32_t KrSceneLighting::calcPointIntensity(const IntPoint3& point) const {
  // A point has no normal, so the halved directional sum is doubled back to full strength: 40000
  // was stored as 20000 and counts as 40000 here.
  std::int64_t intensity = std::int64_t{ambient_} + 2 * std::int64_t{sumIntensity_};
  for (std::int32_t i = 0; i < otherCount_; ++i) intensity += others_[i]->CalcIntensity(point);
  return clamp_intensity(intensity);
}
