/*
 * Pins down the arithmetic of the orthogonal and perspective cameras: viewport scales, projection,
 * clip answers for points and spheres, facing, and placement from a location and direction. A
 * camera is built, locked, given an object transform, asked, and unlocked again; Locked wraps that
 * order in its constructor and destructor. Points lie in a space where y is depth and z points up,
 * and unless a test moves it the camera stands at the origin looking along +y. The last test
 * checks which misuses are reported in shell builds.
 */
#include <gtest/gtest.h>

#include "kr_ortho.h"
#include "kr_persp.h"
#include "shape_fixture.h"

namespace {

const IntRect kScreen(0, 0, 639, 479);
// The upper edge is 127 and the lower one -128, so height grows upwards here while screen rows
// grow downwards.
const IntRect kWorld(-128, 127, 127, -128);

FixedTransform identity() {
  FixedTransform t;
  t.identity();
  return t;
}

// A camera locked outside a frame (no render interface: the clip rectangle is left alone).
template <class Camera>
struct Locked {
  template <class... Args>
  explicit Locked(Args... args) : camera(args...) {
    camera.lock();
    camera.setObjectTransform(identity());
  }
  // Unlocks even when an assertion leaves the test early, so the next camera can be locked.
  ~Locked() { camera.Unlock(); }
  Camera camera;
};

TEST(Camera, ScalesFollowTheViewports) {
  KrOrthogonalCamera ortho(kScreen, kWorld, 1, 1.0f, false);
  ortho.lock();
  // 639 / 255 = 2.50588 and 479 / 255 = 1.87843. The offsets place the world's left and top edges
  // at pixel 0: 128 * 2.50588 = 320.753 and 127 * 1.87843 = 238.561.
  EXPECT_NEAR(ortho.scaleX(), 2.50588f, 1e-5);
  EXPECT_NEAR(ortho.scaleY(), 1.87843f, 1e-5);
  EXPECT_NEAR(ortho.offsetX(), 320.75294f, 1e-4);
  EXPECT_NEAR(ortho.offsetY(), 238.56078f, 1e-4);
  ortho.Unlock();

  KrPerspectiveCamera persp(kScreen, kWorld, 1, 256.0f, false);
  persp.lock();
  // The orthogonal scale times the focal length: 2.50588 * 256 = 641.506.
  EXPECT_NEAR(persp.scaleX(), 641.506f, 1e-3);
  EXPECT_NEAR(persp.scaleY(), 480.878f, 1e-3);
  // Side planes scaled to unit length by the integer square root (truncated).
  const KrSidePlane planes[4] = {{58661, 29330}, {-58867, 29203}, {-58867, 29203}, {58661, 29330}};
  // For the first plane the length of 256,128 is 286.2, cut to 286, so a is 256 * 65536 / 286 =
  // 58661. With 127 the length becomes 285 and a is 58867. A rounded or floating-point root would
  // give other numbers.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(persp.sidePlane(i).a, planes[i].a) << i;
    EXPECT_EQ(persp.sidePlane(i).b, planes[i].b) << i;
  }
  persp.Unlock();
  EXPECT_EQ(kr_current_camera(), nullptr);
}

TEST(Camera, PerspectiveProjectsThroughTheFocalLength) {
  Locked<KrPerspectiveCamera> l(kScreen, kWorld, 10, 256.0f, false);
  KrProjectedPoint p;
  // At depth 256 the focal length cancels out: 320.753 + 127 * 2.50588 = 639 and 238.561 + 128 *
  // 1.87843 = 479.
  l.camera.transformProject(IntPoint3(127, 256, -128), p);
  EXPECT_EQ(p.x, 639);  // the view's edges at a depth of the focal length
  EXPECT_EQ(p.y, 479);
  EXPECT_EQ(p.z, 256);
  EXPECT_FLOAT_EQ(p.w, 1.0f / 256.0f);
  // A depth of 0 is taken as 1 instead of dividing by zero.
  KrProjectedPoint zero, one;
  l.camera.project(IntPoint3(3, 0, 2), zero);
  l.camera.project(IntPoint3(3, 1, 2), one);
  EXPECT_EQ(zero.x, one.x);
  EXPECT_EQ(zero.y, one.y);
  // The depth in the result stays 0; the replacement by 1 serves the division alone.
  EXPECT_EQ(zero.z, 0);
}

TEST(Camera, TestPointUsesAThreePixelBox) {
  Locked<KrPerspectiveCamera> l(kScreen, kWorld, 10, 256.0f, false);
  struct Case {
    const char* what;
    IntPoint3 point;
    std::int32_t screenX;
    std::int32_t answer;
  } cases[] = {
      {"two pixels inside the right edge", {493, 1000, 0}, 637, KR_CLIP_SIDE},
      {"four pixels inside", {490, 1000, 0}, 635, KR_CLIP_INSIDE},
      {"centre", {0, 1000, 0}, 321, KR_CLIP_INSIDE},
      {"far right", {700, 1000, 0}, 770, KR_CLIP_CULL},
  };
  // The screen position is rounded, then the box reaches three pixels to each side. 637 + 3 passes
  // the edge at 639, so the point needs side clipping, while 635 + 3 = 638 fits. At 770 the whole
  // box is outside.
  for (const Case& c : cases) {
    KrProjectedPoint p;
    l.camera.transformProject(c.point, p);
    EXPECT_EQ(p.x, c.screenX) << c.what;
    EXPECT_EQ(l.camera.testPoint(c.point), c.answer) << c.what;
  }
  EXPECT_EQ(l.camera.testPoint(IntPoint3(0, 9, 0)), KR_CLIP_CULL);  // nearer than near
}

TEST(Camera, TestSphereAgainstNearAndSides) {
  Locked<KrPerspectiveCamera> l(kScreen, kWorld, 100, 256.0f, false);
  struct Case {
    const char* what;
    IntPoint3 centre;
    std::int32_t radius;
    std::int32_t answer;
  } cases[] = {
      {"inside", {0, 1000, 0}, 50, KR_CLIP_INSIDE},
      {"across the near distance and the left plane", {-60, 110, 0}, 40, KR_CLIP_NEAR | KR_CLIP_SIDE},
      {"wholly nearer, straddling a side", {-20, 40, 0}, 40, KR_CLIP_CULL},
      {"across the right plane", {500, 1000, 0}, 50, KR_CLIP_SIDE},
      {"beyond the left plane", {-800, 1000, 0}, 50, KR_CLIP_CULL},
      {"across the near distance only", {0, 120, 0}, 30, KR_CLIP_NEAR},
  };
  // Near is 100. A centre at depth 110 with radius 40 spans 70 to 150 and so crosses it. At depth
  // 40 the same sphere ends at 80, which culls it whatever the side planes say.
  for (const Case& c : cases) EXPECT_EQ(l.camera.testSphere(c.centre, c.radius), c.answer) << c.what;
}

TEST(Camera, FacingByCameraPositionOrTurnedNormal) {
  {
    Locked<KrPerspectiveCamera> persp(kScreen, kWorld, 10, 256.0f, false);
    // The camera sits at the origin looking along +y.
    EXPECT_EQ(persp.camera.testFacing({IntPoint3(0, 500, 0), IntPoint3(0, -65536, 0)}), KR_FRONT_FACE);
    EXPECT_EQ(persp.camera.testFacing({IntPoint3(0, 500, 0), IntPoint3(0, 65536, 0)}), KR_BACK_FACE);
    // The perspective test asks which side of the plane the camera is on, and exactly on it counts
    // as the front.
    EXPECT_EQ(persp.camera.testFacing({IntPoint3(0, 0, 0), IntPoint3(0, 65536, 0)}), KR_FRONT_FACE);  // on the plane
  }
  Locked<KrOrthogonalCamera> ortho(kScreen, kWorld, 10, 2.0f, false);
  EXPECT_EQ(ortho.camera.testFacing({IntPoint3(0, 500, 0), IntPoint3(0, -65536, 0)}), KR_FRONT_FACE);
  // The orthogonal test looks at the turned normal alone. One that points sideways, edge-on to the
  // view, counts as the back, unlike the on-plane case above.
  EXPECT_EQ(ortho.camera.testFacing({IntPoint3(0, 500, 0), IntPoint3(65536, 0, 0)}), KR_BACK_FACE);
  // Every sphere and point is clipped fully.
  EXPECT_EQ(ortho.camera.testSphere(IntPoint3(0, 0, 0), 5), KR_CLIP_NEAR | KR_CLIP_SIDE);
  EXPECT_EQ(ortho.camera.testPoint(IntPoint3(99999, 0, 0)), KR_CLIP_NEAR | KR_CLIP_SIDE);
  KrProjectedPoint p;
  // x is 320.753 - 160.376 = 160.4 and y is 238.561 - 119.280 = 119.3, each rounded. No depth
  // division takes place, so w stays 1.
  ortho.camera.transformProject(IntPoint3(-128, 5, 127), p);  // zoom 0.5 halves the offsets
  EXPECT_EQ(p.x, 160);
  EXPECT_EQ(p.y, 119);
  EXPECT_FLOAT_EQ(p.w, 1.0f);
}

TEST(Camera, TransformProjectPointsFlagsPointsNearerThanNear) {
  Locked<KrPerspectiveCamera> l(kScreen, kWorld, 100, 256.0f, false);
  struct Record {
    IntPoint3 point;
    std::int32_t spare;
  };
  // The spare word makes the input step larger than a point, so a wrong stride would show at the
  // second record.
  Record in[3] = {{{0, 500, 0}, 0}, {{10, 800, 0}, 0}, {{0, 50, 0}, 0}};
  KrProjectedPoint out[3]{};
  std::int32_t flags[3] = {9, 9, 9};
  std::int32_t anyBehind = 7;
  l.camera.transformProjectPoints(2, in, out, sizeof(Record), sizeof(KrProjectedPoint), flags, &anyBehind);
  // With no point nearer than 100 the summary is not written and keeps its 7. A caller has to
  // clear it first, as done below. The per-point flags are written either way, 0 or 1.
  EXPECT_EQ(anyBehind, 7);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(out[1].z, 800);
  anyBehind = 0;
  l.camera.transformProjectPoints(3, in, out, sizeof(Record), sizeof(KrProjectedPoint), flags, &anyBehind);
  EXPECT_EQ(anyBehind, 1);
  EXPECT_EQ(flags[2], 1);
}

TEST(Camera, ContextPlacementIsInverted) {
  // The final true lets setLoc and setDir place the camera.
  KrPerspectiveCamera camera(kScreen, kWorld, 10, 256.0f, true);
  camera.setLoc(IntPoint3(1000, 2000, 300));
  camera.setDir(0, 0, 0x4000);  // a quarter turn of heading
  camera.lock();
  camera.setObjectTransform(identity());
  EXPECT_EQ(camera.getCameraPosition(), IntPoint3(1000, 2000, 300));
  IntPoint3 p;
  // The camera's own position has to land on the origin. As it is far from zero and the camera is
  // turned, this fails if rotation and translation are inverted in the wrong order.
  camera.transformPoints(1, &camera.getCameraPosition(), &p);
  EXPECT_EQ(p, IntPoint3(0, 0, 0));
  camera.Unlock();
}

TEST(Camera, ZeroWorldViewportIsRefused) {
  KrOrthogonalCamera camera(kScreen, kWorld, 1, 1.0f, false);
  // The width is 0, and the scale divides by it. The call reports failure and leaves the former
  // viewport in place.
  EXPECT_FALSE(camera.setWorldViewport(IntRect(5, 0, 5, 10)));
  EXPECT_EQ(camera.getWorldViewport().upperL, kWorld.upperL);
  EXPECT_EQ(camera.getWorldViewport().lowerR, kWorld.lowerR);
  EXPECT_TRUE(camera.setWorldViewport(IntRect(0, 10, 20, 0)));
}

TEST(Camera, ShellChecks) {
  shapetest::Reports reports;
  KrPerspectiveCamera camera(kScreen, kWorld, 1, 256.0f, false);
  camera.SetFocalLength(20);
  camera.SetFocalLength(2000);
  EXPECT_TRUE(reports.texts.empty());
  // 20 and 2000 pass without a report, 10 is below the range.
  camera.SetFocalLength(10);
  camera.setLoc(IntPoint3(0, 0, 0));
  camera.lock();
  camera.setScreenViewport(kScreen);
  camera.Unlock();
  // The second unlock has no matching lock and is one of the four expected reports.
  camera.Unlock();
  // Without the shell build the same misuse is silent, so the test ends after checking that
  // nothing was reported.
  if constexpr (!vantor_shell_build) {
    EXPECT_TRUE(reports.texts.empty());
    return;
  }
  EXPECT_TRUE(reports.saw("KrPerspectiveCamera::SetFocalLength: focal length out of range", "..\\vantor\\inc\\kr_persp", 124));
  EXPECT_TRUE(reports.saw("KrCamera::setLoc: camera does not use context", "..\\vantor\\inc\\kr_cam", 294));
  EXPECT_TRUE(reports.saw("KrCamera::setScreenViewport: must call unlock() first", "..\\vantor\\inc\\kr_cam", 443));
  EXPECT_TRUE(reports.saw("KrCamera::Unlock: must call lock() first", "..\\vantor\\inc\\kr_cam", 180));
  EXPECT_EQ(reports.texts.size(), 4u);
}

}  // namespace
