/*
 * Projects points to the screen and tests points, spheres and faces against the view, for
 * perspective and orthogonal cameras. lock comes first: it sets the surface's clip rectangle,
 * works out scale and offset from the two viewports and makes the camera current.
 * setObjectTransform then combines the object, camera and screen transforms, which the
 * transforming and testing methods use until the next object or lock. Unlock restores the clip
 * rectangle. Current camera and saved rectangle are shared by all cameras, so one is locked at a
 * time.
 */
#include "kr_cam.h"

#include <algorithm>
#include <cassert>

#include "g_surfac.h"
#include "kr_light.h"
#include "kr_ortho.h"
#include "kr_persp.h"
#include "m_fixed.h"
#include "v_assert.h"

namespace {

constexpr const char* kCamHeader = "..\\vantor\\inc\\kr_cam";
constexpr const char* kPerspHeader = "..\\vantor\\inc\\kr_persp";

KrCamera* current_camera = nullptr;
// There is a single slot: locking a second camera before Unlock would store the first one's
// viewport here and lose the real clip rectangle.
IntRect saved_clip{0, 0, 0, 0};

GFXSurface* locked_surface() {
  KrRenderInterface* ri = kr_current_render_interface();
  return ri != nullptr ? ri->getSurface() : nullptr;
}

// A depth of exactly 0 is taken as 1, so no projection divides by zero.
float reciprocal_depth(std::int32_t depth) { return 1.0f / static_cast<float>(depth == 0 ? 1 : depth); }

std::int32_t nearest(float v) { return wrap::round_to_int(v); }

// An extent of 0 has no scale; it is taken as 1.
float extent(std::int32_t from, std::int32_t to) {
  const std::int32_t e = wrap::sub(to, from);
  return static_cast<float>(e == 0 ? 1 : e);
}

}  // namespace

KrCamera* kr_current_camera() { return current_camera; }

// p lies on the plane, n is its normal and q is the point tested. The products are taken in float,
// where they can't overflow as 32-bit integers would. A point on the plane counts as in front.
bool in_front_of_plane(const IntPoint3& p, const IntPoint3& q, const IntPoint3& n) {
  const float dx = static_cast<float>(wrap::sub(q.x, p.x));
  const float dy = static_cast<float>(wrap::sub(q.y, p.y));
  const float dz = static_cast<float>(wrap::sub(q.z, p.z));
  return static_cast<float>(n.x) * dx + static_cast<float>(n.y) * dy + static_cast<float>(n.z) * dz >= 0.0f;
}

KrCamera::KrCamera(const IntRect& screen, const IntRect& world, std::int32_t nearDistance, bool usesContext)
    : usesContext_(usesContext ? 1 : 0), screenViewport_(screen), worldViewport_(world), nearDistance_(nearDistance) {
  worldToCamera_.identity();
  screenScale_.identity();
  // setObjectTransform writes scale factors into the diagonal, so this rotation can't stay marked
  // as an identity.
  screenScale_.rotation.kind = ROTATION_GENERAL;
  objectToCamera_.identity();
  objectTransform_.identity();
  objectToScreen_.identity();
}

KrCamera::~KrCamera() {
  // Keeps kr_current_camera from returning a destroyed camera.
  if (current_camera == this) current_camera = nullptr;
}

void KrCamera::lock() {
  // Without a render interface there is no surface to clip, but the camera can still be locked and
  // used for projection.
  if (GFXSurface* surface = locked_surface()) {
    saved_clip = surface->getClipRect();
    surface->setClipRect(screenViewport_.upperL, screenViewport_.lowerR);
  }
  if (usesContext_ != 0) {
    worldToCamera_ = context_.getTransform();
    // The context places the camera in the world; the inverse is what takes world points to the
    // camera.
    worldToCamera_.invert();
  }
  const IntRect& s = screenViewport_;
  const IntRect& w = worldViewport_;
  // Screen x 0 to 320 over world x -160 to 160 gives sx_ 1 and ox_ 160. Screen y 0 to 200 over
  // world y 100 to -100 gives sy_ 1 and oy_ 100, so height 100 lands on row 0.
  sx_ = static_cast<float>(wrap::sub(s.lowerR.x, s.upperL.x)) / extent(w.upperL.x, w.lowerR.x);
  sy_ = -static_cast<float>(wrap::sub(s.lowerR.y, s.upperL.y)) / extent(w.upperL.y, w.lowerR.y);
  one_ = 1.0f;
  ox_ = static_cast<float>(s.upperL.x) - static_cast<float>(w.upperL.x) * sx_;
  oy_ = static_cast<float>(w.upperL.y) * sy_ + static_cast<float>(s.upperL.y);
  current_camera = this;
  // The combined transforms were built with the old scale, so an object has to be set again after
  // each lock.
  objectSet_ = 0;
}

void KrCamera::projectPoints(std::int32_t count, const IntPoint3* points, KrProjectedPoint* out) const {
  for (std::int32_t i = 0; i < count; ++i) project(points[i], out[i]);
}

void KrCamera::transformProjectPoints(std::int32_t count, const void* points, void* out,
                                      std::int32_t sourceStride, std::int32_t destStride, std::int32_t* flags,
                                      std::int32_t* anyBehind) const {
  assert(objectSet_ != 0);
  const auto* src = static_cast<const std::uint8_t*>(points);
  auto* dst = static_cast<std::uint8_t*>(out);
  // Both strides are in bytes, so the points may sit inside larger records.
  for (std::int32_t i = 0; i < count; ++i, src += sourceStride, dst += destStride) {
    const auto& p = *reinterpret_cast<const IntPoint3*>(src);
    auto& q = *reinterpret_cast<KrProjectedPoint*>(dst);
    if (flags == nullptr) {
      transformProject(p, q);
      continue;
    }
    IntPoint3 c;
    transform_apply(p, objectToScreen_, c);
    // The screen scale leaves y at a factor of one_, which is 1, so c.y is still the depth.
    if (c.y >= nearDistance_) {
      flags[i] = 0;
      transformProject(p, q);
    } else {
      // Nothing is written to the output for such a point, so the caller must look at the flag
      // before using it.
      flags[i] = 1;
      // It is only ever raised here; the caller clears it before the call.
      if (anyBehind != nullptr) *anyBehind = 1;
    }
  }
}

// The scale is worked out in lock, so a new viewport counts from the next lock on.
void KrCamera::setScreenViewport(const IntRect& rect) {
  vantor_check(!isLocked(), kCamHeader, 443, "KrCamera::setScreenViewport: must call unlock() first");
  screenViewport_ = rect;
}

bool KrCamera::setWorldViewport(const IntRect& rect) {
  vantor_check(!isLocked(), kCamHeader, 457, "KrCamera::setWorldViewport: must call unlock() first");
  // lock divides by these extents, so a rectangle without width or height is refused and the old
  // one stays.
  if (rect.upperL.x == rect.lowerR.x || rect.upperL.y == rect.lowerR.y) return false;
  worldViewport_ = rect;
  return true;
}

void KrCamera::setLoc(const IntPoint3& point) {
  // lock reads the context only when usesContext_ is set; otherwise a new location would have no
  // effect.
  vantor_check(usesContext_ != 0, kCamHeader, 294, "KrCamera::setLoc: camera does not use context");
  vantor_check(!isLocked(), kCamHeader, 296, "KrCamera::setLoc: must call unlock() first");
  context_.setLoc(point);
}

void KrCamera::setDir(std::int32_t first, std::int32_t second, std::int32_t third) {
  vantor_check(usesContext_ != 0, kCamHeader, 303, "KrCamera::setDir: camera does not use context");
  vantor_check(!isLocked(), kCamHeader, 305, "KrCamera::setDir: must call unlock() first");
  context_.setDir(first, second, third);
}

IntPoint3 KrCamera::getLoc() const {
  vantor_check(usesContext_ != 0, kCamHeader, 328, "KrCamera::getLoc: camera does not use context");
  return context_.getLoc();
}

void KrCamera::setObjectTransform(const FixedTransform& objectToWorld) {
  FixedRotation& scale = screenScale_.rotation;
  // Stored as 16.16, so an sx_ of 1.5 becomes 98304. This is done here and not in KrCamera::lock
  // because the perspective lock multiplies sx_ and sy_ afterwards.
  scale.m00 = wrap::truncate_to_int(static_cast<double>(sx_) * 65536.0);
  scale.m11 = wrap::truncate_to_int(static_cast<double>(one_) * 65536.0);
  scale.m22 = wrap::truncate_to_int(static_cast<double>(sy_) * 65536.0);
  objectTransform_ = objectToWorld;
  // The order is object to world, world to camera, then camera to screen scale.
  transform_multiply(objectToWorld, worldToCamera_, objectToCamera_);
  transform_multiply(objectToCamera_, screenScale_, objectToScreen_);
  // The inverse leads from camera space back to the object, so its translation is the camera's
  // place in object coordinates.
  FixedTransform back = objectToCamera_;
  back.invert();
  cameraPosition_ = back.translation;
  objectSet_ = 1;
  // Comes last, when the new transforms and camera position are in place.
  if (KrSceneLighting* lighting = kr_current_scene_lighting()) lighting->setObject();
}

void KrCamera::transformPoints(std::int32_t count, const IntPoint3* points, IntPoint3* out) const {
  for (std::int32_t i = 0; i < count; ++i) transform_apply(points[i], objectToCamera_, out[i]);
}

void KrCamera::Unlock() {
  vantor_check(isLocked(), kCamHeader, 180, "KrCamera::Unlock: must call lock() first");
  // The rectangle goes to whichever surface is current now, so the render interface must not
  // change between lock and Unlock.
  if (GFXSurface* surface = locked_surface()) surface->setClipRect(saved_clip.upperL, saved_clip.lowerR);
  current_camera = nullptr;
}

bool KrCamera::isLocked() const { return current_camera == this; }

std::int32_t KrCamera::testScreenBox(std::int32_t x, std::int32_t y) const {
  const IntRect& v = screenViewport_;
  // Treats the point as a box reaching 3 pixels each way. In a viewport from 0 to 319, an x of -4
  // is culled, -3 to 3 touches the side and 4 to 315 is inside, provided y is inside as well.
  if (x + 3 < v.upperL.x || y + 3 < v.upperL.y || x - 3 > v.lowerR.x || y - 3 > v.lowerR.y) return KR_CLIP_CULL;
  if (x + 3 >= v.lowerR.x || y + 3 >= v.lowerR.y || x - 3 <= v.upperL.x || y - 3 <= v.upperL.y) return KR_CLIP_SIDE;
  return KR_CLIP_INSIDE;
}

// ---- perspective ---------------------------------------------------------------

KrPerspectiveCamera::KrPerspectiveCamera(const IntRect& screen, const IntRect& world, std::int32_t nearDistance,
                                         float focalLength, bool usesContext)
    : KrCamera(screen, world, nearDistance, usesContext), focalLength_(focalLength) {}

void KrPerspectiveCamera::SetFocalLength(float f) {
  vantor_check(f >= 20.0f && f <= 2000.0f, kPerspHeader, 124,
               "KrPerspectiveCamera::SetFocalLength: focal length out of range");
  // The scale and side planes are built from this in lock, so it takes effect at the next one.
  focalLength_ = f;
}

namespace {

// Scales (a, b) to unit length in 16.16; a zero plane stays zero.
KrSidePlane unit_plane(std::int32_t a, std::int32_t b) {
  // Unsigned arithmetic makes a sum past 32 bits wrap, where signed overflow would be undefined.
  const std::uint32_t sum = static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(a) +
                            static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(b);
  const std::int64_t len = std::max<std::uint32_t>(int_sqrt(sum), 1u);
  // (3, 4) has length 5 and becomes (39321, 52428). The product is taken in 64 bits because the
  // shift to 16.16 would overflow 32.
  return {wrap::low32(std::int64_t{a} * 65536 / len), wrap::low32(std::int64_t{b} * 65536 / len)};
}

std::int32_t plane_distance(const KrSidePlane& plane, std::int32_t across, std::int32_t depth) {
  return wrap::add(fixed_mul(plane.a, across), fixed_mul(plane.b, depth));
}

}  // namespace

void KrPerspectiveCamera::lock() {
  KrCamera::lock();
  // The base lock computes both scales afresh each time, so the focal length does not pile up over
  // repeated locks.
  sx_ *= focalLength_;
  sy_ *= focalLength_;
  const std::int32_t f = wrap::truncate_to_int(focalLength_);
  const IntRect& w = worldViewport_;
  // The planes are left, right, top and bottom, each positive on the inside. With f 100 and a left
  // edge of -50, a point at x -60 and depth 100 gives -6000 + 5000 before scaling, which is
  // negative and so outside.
  planes_[0] = unit_plane(f, wrap::neg(w.upperL.x));
  planes_[1] = unit_plane(wrap::neg(f), w.lowerR.x);
  planes_[2] = unit_plane(wrap::neg(f), w.upperL.y);
  planes_[3] = unit_plane(f, wrap::neg(w.lowerR.y));
}

std::int32_t KrPerspectiveCamera::projectRadius(std::int32_t radius, std::int32_t depth) const {
  // The larger scale is used, so the size holds for the axis on which the sphere looks biggest.
  return wrap::truncate_to_int(static_cast<float>(radius) * std::max(sx_, sy_) /
                               static_cast<float>(depth == 0 ? 1 : depth));
}

void KrPerspectiveCamera::project(const IntPoint3& p, KrProjectedPoint& out) const {
  // y is the depth and z points up, which is why z is subtracted below. With sx_ 100 and ox_ 160,
  // x 50 at depth 200 lands on column 185.
  const float w = reciprocal_depth(p.y);
  out.x = nearest(static_cast<float>(p.x) * sx_ * w + ox_);
  out.y = nearest(oy_ - static_cast<float>(p.z) * sy_ * w);
  out.z = p.y;
  out.w = w;
}

void KrPerspectiveCamera::transformProject(const IntPoint3& p, KrProjectedPoint& out) const {
  assert(objectSet_ != 0);
  IntPoint3 s;
  transform_apply(p, objectToScreen_, s);
  const float w = reciprocal_depth(s.y);
  // The scale is already part of objectToScreen_, so only the division by depth is left.
  out.x = nearest(static_cast<float>(s.x) * w + ox_);
  out.y = nearest(oy_ - static_cast<float>(s.z) * w);
  out.z = s.y;
  out.w = w;
}

std::int32_t KrPerspectiveCamera::testPoint(const IntPoint3& p) const {
  assert(objectSet_ != 0);
  IntPoint3 c;
  transform_apply(p, objectToCamera_, c);
  // This has to come before projecting, since a point behind the eye would be mirrored onto the
  // screen.
  if (c.y < nearDistance_) return KR_CLIP_CULL;
  KrProjectedPoint s;
  project(c, s);
  return testScreenBox(s.x, s.y);
}

std::int32_t KrPerspectiveCamera::testFacing(const KrVertex& face) const {
  assert(objectSet_ != 0);
  // Face and camera position are both in object coordinates, so the face needs no transform.
  return in_front_of_plane(face.position, cameraPosition_, face.normal) ? KR_FRONT_FACE : KR_BACK_FACE;
}

std::int32_t KrPerspectiveCamera::testSphere(const IntPoint3& centre, std::int32_t radius) const {
  assert(objectSet_ != 0);
  // Grows the radius by about a twentieth: 1000 becomes 1049.
  const std::int32_t r = wrap::add(radius, wrap::low32(wrap::sar64(std::int64_t{3276} * radius, 16)));
  IntPoint3 p;
  transform_apply(centre, objectToCamera_, p);
  // Held in 64 bits so that adding or taking off r can't overflow.
  const std::int64_t depth = p.y;
  if (nearDistance_ > depth + r) return KR_CLIP_CULL;
  const std::int32_t result = nearDistance_ > depth - r ? KR_CLIP_NEAR : KR_CLIP_INSIDE;
  const std::int32_t d[4] = {plane_distance(planes_[0], p.x, p.y), plane_distance(planes_[1], p.x, p.y),
                             plane_distance(planes_[3], p.z, p.y), plane_distance(planes_[2], p.z, p.y)};
  bool crosses = false;
  for (const std::int32_t di : d) {
    // With r 1049, a distance of -1100 to one plane is enough to cull, 500 marks a crossing and
    // 2000 is clear of that plane.
    if (di < wrap::neg(r)) return KR_CLIP_CULL;
    if (di < r) crosses = true;
  }
  return crosses ? (result | KR_CLIP_SIDE) : result;
}

// ---- orthogonal ----------------------------------------------------------------

KrOrthogonalCamera::KrOrthogonalCamera(const IntRect& screen, const IntRect& world, std::int32_t nearDistance,
                                       float scale, bool usesContext)
    : KrCamera(screen, world, nearDistance, usesContext), zoom_(1.0f / scale) {}

std::int32_t KrOrthogonalCamera::projectRadius(std::int32_t radius, std::int32_t) const {
  // zoom_ is one divided by the scale given to the constructor, so a scale of 2 halves the size.
  // Depth plays no part.
  return wrap::truncate_to_int(static_cast<float>(radius) * std::max(sx_, sy_) * zoom_);
}

void KrOrthogonalCamera::project(const IntPoint3& p, KrProjectedPoint& out) const {
  out.x = nearest(static_cast<float>(p.x) * sx_ * zoom_ + ox_);
  out.y = nearest(oy_ - static_cast<float>(p.z) * sy_ * zoom_);
  out.z = p.y;
  // Nothing shrinks with distance, so the weight is the same at every depth.
  out.w = 1.0f;
}

void KrOrthogonalCamera::transformProject(const IntPoint3& p, KrProjectedPoint& out) const {
  assert(objectSet_ != 0);
  IntPoint3 s;
  transform_apply(p, objectToScreen_, s);
  // objectToScreen_ holds sx_ and sy_ but not zoom_, so that is applied here.
  out.x = nearest(static_cast<float>(s.x) * zoom_ + ox_);
  out.y = nearest(oy_ - static_cast<float>(s.z) * zoom_);
  out.z = s.y;
  out.w = 1.0f;
}

// No test is made; the answer is that the point may need clipping at the near plane and the sides.
std::int32_t KrOrthogonalCamera::testPoint(const IntPoint3&) const { return KR_CLIP_NEAR | KR_CLIP_SIDE; }

std::int32_t KrOrthogonalCamera::testFacing(const KrVertex& face) const {
  IntPoint3 n;
  rotation_apply(face.normal, objectToCamera_.rotation, n);
  // All view lines are parallel, so the turned normal's y alone decides: -5 faces the camera,
  // while 0, seen edge on, counts as a back face.
  return wrap::neg(n.y) < 1 ? KR_BACK_FACE : KR_FRONT_FACE;
}

// As with testPoint, nothing is culled, so each sphere is reported as possibly crossing.
std::int32_t KrOrthogonalCamera::testSphere(const IntPoint3&, std::int32_t) const {
  return KR_CLIP_NEAR | KR_CLIP_SIDE;
}
