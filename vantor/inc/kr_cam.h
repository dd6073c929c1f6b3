#pragma once
// Cameras: object-space points into screen positions, and the visibility
// tests every part, mesh and terrain routine asks of the one current camera.
// Camera space has x to the right, y along the view (depth) and z up; screen
// y grows downwards.

#include <cstdint>

#include "kr_base.h"
#include "kr_gfx.h"
#include "m_base.h"
#include "m_matrix.h"

// testPoint / testSphere answers, and the render flags parts pass down.
inline constexpr std::int32_t KR_CLIP_INSIDE = 0;
inline constexpr std::int32_t KR_CLIP_CULL = 1;   // wholly outside
inline constexpr std::int32_t KR_CLIP_NEAR = 2;   // reaches nearer than the near distance
inline constexpr std::int32_t KR_CLIP_SIDE = 4;   // crosses a side of the view
inline constexpr std::int32_t KR_CLIP_UNTESTED = 8;
// testFacing answers.
inline constexpr std::int32_t KR_FRONT_FACE = 16;
inline constexpr std::int32_t KR_BACK_FACE = 32;

// A point with its normal: a mesh vertex, a lit vertex, a face for the facing test.
struct KrVertex {
  IntPoint3 position;
  IntPoint3 normal;
};
static_assert(sizeof(KrVertex) == 24);

class KrCamera {
 public:
  KrCamera(const KrCamera&) = delete;
  KrCamera& operator=(const KrCamera&) = delete;
  virtual ~KrCamera();

  // Saves the current render interface's clip rectangle, clips to the screen
  // viewport, takes the placement and the projection constants; the camera
  // becomes current. Needs a current render interface.
  virtual void lock();
  // A bounding radius at a depth, in pixels (truncated).
  [[nodiscard]] virtual std::int32_t projectRadius(std::int32_t radius, std::int32_t depth) const = 0;
  // A camera-space point onto the screen.
  virtual void project(const IntPoint3& p, KrProjectedPoint& out) const = 0;
  virtual void projectPoints(std::int32_t count, const IntPoint3* points, KrProjectedPoint* out) const;
  // An object-space point through object to screen.
  virtual void transformProject(const IntPoint3& p, KrProjectedPoint& out) const = 0;
  // count points, strides in bytes (pass sizeof of the records). With flags
  // (one per point): 0 projected, 1 nearer than the near distance (not
  // projected, *anyBehind := 1; never cleared here).
  virtual void transformProjectPoints(std::int32_t count, const void* points, void* out,
                                      std::int32_t sourceStride, std::int32_t destStride,
                                      std::int32_t* flags, std::int32_t* anyBehind) const;
  // KR_CLIP_* of an object-space point (a 3-pixel box round its projection).
  [[nodiscard]] virtual std::int32_t testPoint(const IntPoint3& p) const = 0;
  // KR_FRONT_FACE or KR_BACK_FACE of a face {point on it, normal}.
  [[nodiscard]] virtual std::int32_t testFacing(const KrVertex& face) const = 0;
  // KR_CLIP_* of an object-space sphere.
  [[nodiscard]] virtual std::int32_t testSphere(const IntPoint3& centre, std::int32_t radius) const = 0;

  // Copies the rectangle (checked: not while this camera is current).
  void setScreenViewport(const IntRect& rect);
  // As above; a zero width or height is refused (false) since it has no scale.
  bool setWorldViewport(const IntRect& rect);
  [[nodiscard]] const IntRect& getScreenViewport() const { return screenViewport_; }
  [[nodiscard]] const IntRect& getWorldViewport() const { return worldViewport_; }
  void setNearDistance(std::int32_t d) { nearDistance_ = d; }
  [[nodiscard]] std::int32_t getNearDistance() const { return nearDistance_; }
  // World to camera, for cameras without a context.
  void setWorldTransform(const FixedTransform& transform) { worldToCamera_ = transform; }
  // Placement through the context (checked: the camera uses one and is not current).
  void setLoc(const IntPoint3& point);
  void setDir(std::int32_t first, std::int32_t second, std::int32_t third);
  [[nodiscard]] IntPoint3 getLoc() const;

  // Builds object to camera and to screen and the camera position in object
  // space; once per drawn object while locked. The current scene lighting
  // takes the new object.
  void setObjectTransform(const FixedTransform& objectToWorld);
  [[nodiscard]] const FixedTransform& getObjectToCamera() const { return objectToCamera_; }
  [[nodiscard]] const FixedTransform& getObjectToScreen() const { return objectToScreen_; }
  [[nodiscard]] const FixedTransform& getObjectTransform() const { return objectTransform_; }
  [[nodiscard]] const FixedTransform& getWorldToCamera() const { return worldToCamera_; }
  [[nodiscard]] const IntPoint3& getCameraPosition() const { return cameraPosition_; }
  [[nodiscard]] bool isObjectSet() const { return objectSet_ != 0; }
  // Each point through object to camera.
  void transformPoints(std::int32_t count, const IntPoint3* points, IntPoint3* out) const;
  // Puts the saved clip rectangle back; no camera is current.
  void Unlock();
  [[nodiscard]] bool isLocked() const;

  [[nodiscard]] float scaleX() const { return sx_; }
  [[nodiscard]] float scaleY() const { return sy_; }
  [[nodiscard]] float offsetX() const { return ox_; }
  [[nodiscard]] float offsetY() const { return oy_; }

 protected:
  KrCamera(const IntRect& screen, const IntRect& world, std::int32_t nearDistance, bool usesContext);
  // The 3-pixel test of a projected point against the screen viewport.
  [[nodiscard]] std::int32_t testScreenBox(std::int32_t x, std::int32_t y) const;

  FixedTransform worldToCamera_;
  FixedTransform screenScale_;
  FixedTransform objectToCamera_;
  FixedTransform objectTransform_;
  FixedTransform objectToScreen_;
  IntPoint3 cameraPosition_{0, 0, 0};
  std::uint8_t objectSet_ = 0;
  KrContext context_;
  std::uint8_t usesContext_ = 0;
  float sx_ = 1.0f;
  float one_ = 1.0f;
  float sy_ = 1.0f;
  float ox_ = 0.0f;
  float oy_ = 0.0f;
  IntRect screenViewport_;
  IntRect worldViewport_;
  std::int32_t nearDistance_ = 1;
};

// The locked camera, or null outside a frame.
[[nodiscard]] KrCamera* kr_current_camera();

// The plane test of the facing test and the point arrays: dot(n, q - p) >= 0
// in float, so a point on the plane counts as in front.
[[nodiscard]] bool in_front_of_plane(const IntPoint3& p, const IntPoint3& q, const IntPoint3& n);
