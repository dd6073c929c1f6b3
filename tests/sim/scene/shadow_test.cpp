// The player's shadow over a flat terrain and the box shadows of buildings.

#include "SHADOW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../../terrain/grid_fixture.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "WORLD.h"
#include "demo_world.h"
#include "draw_recorder.h"
#include "g_pal.h"
#include "kr_base.h"
#include "g_bitmap.h"
#include "grid_file.h"
#include "kr_tex.h"

namespace {

using scene_test::Draw;
using scene_test::draws;
using scene_test::RecordedView;
using namespace terrain_test;

// Straight down at length 65536, the length aim() also gives, so an expected ground point keeps
// the object's own x and y.
constexpr IntPoint3 kDown{0, 0, -65536};
constexpr char kShadowName[] = "shadowtest_shb";

// Flat ground at height 0, 16 squares of 512 on a side.
struct FlatGround {
  GridFile file;
  FlatGround() {
    const auto bitmap = corner_bitmap(16, 16, [](int, int) { return std::uint8_t{0}; });
    // gtest's fatal ASSERT macros cannot be used in a constructor. If authoring fails here, the
    // test is marked failed but still runs on with this file.
    EXPECT_TRUE(author(file, -1, *bitmap, HeightTable(0, 8)));
  }
};

// Several tests need this texture, so the name is looked up first and a second call adds nothing.
// The ASSERT at the end leaves only this helper: the calling test goes on.
void register_shadow_texture() {
  if (KrTextureManager::find(kShadowName) != nullptr) return;
  GFXBitmap* bitmap = GFXBitmap::create(16, 16);
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 16; ++x) *bitmap->pixelAt(x, y) = 12;
  ASSERT_NE(KrTextureManager::addTexture(kShadowName, bitmap), nullptr);
}

// The player's parameters.
void player_parameters(ObjShadow& s) {
  s.setup(300, kShadowName, 2);
  s.setFadeLevel(4);
  s.setFadeDistance(5000);
  s.setNearDistance(8000);
  s.setMaxHeight(50000);
}

// The expected levels fit 2 + 2 * height / 5000 in whole-number division, capped at 4: 2500 gives
// 3, 4999 still gives 3 and 5000 gives 4. The near limit is separate and includes 8000 itself, so
// there the shadow is fully faded yet still near.
TEST(ObjShadow, TheLevelFadesFromTheBaseOnTheGroundToTheFadeLevelAtTheFadeDistance) {
  FlatGround ground;
  ObjShadow shadow;
  player_parameters(shadow);
  const struct {
    std::int32_t height, level;
    bool near;
  } cases[] = {{1, 2, true}, {2500, 3, true}, {4999, 3, true}, {5000, 4, true}, {8000, 4, true}, {9000, 4, false}};
  for (const auto& c : cases) {
    shadow.update(&ground.file, {4000, 4000, c.height}, kDown, {0, 0, 0});
    ASSERT_TRUE(shadow.visible()) << c.height;
    EXPECT_EQ(shadow.level(), c.level) << c.height;
    EXPECT_EQ(shadow.near(), c.near) << c.height;
    EXPECT_EQ(shadow.groundPoint(), IntPoint3(4000, 4000, 0)) << c.height;
  }
  ObjShadow unfaded;
  unfaded.setup(300, kShadowName, 2);
  // At this height the player's settings would give 2 + 2 * 4000 / 5000 = 3, so a 2 shows that the
  // height played no part.
  unfaded.update(&ground.file, {4000, 4000, 4000}, kDown, {0, 0, 0});
  EXPECT_EQ(unfaded.level(), 2);  // no fade level: always the base
}

TEST(ObjShadow, ASunRayThatMissesTheGroundHidesTheShadow) {
  FlatGround ground;
  ObjShadow shadow;
  player_parameters(shadow);
  shadow.update(&ground.file, {4000, 4000, 3000}, kDown, {0, 0, 0});
  // The shadow has to be visible first, so that the miss below must clear a flag that was set.
  ASSERT_TRUE(shadow.visible());
  shadow.update(&ground.file, {4000, 4000, 50001}, kDown, {0, 0, 0});  // beyond the ray's length
  EXPECT_FALSE(shadow.visible());
  shadow.update(&ground.file, {4000, 4000, 3000}, {0, 0, 65536}, {0, 0, 0});  // a sun below the horizon
  EXPECT_FALSE(shadow.visible());
  shadow.update(nullptr, {4000, 4000, 3000}, kDown, {0, 0, 0});
  EXPECT_FALSE(shadow.visible());
}

// An angle of 0x8000 is half of a 65536-unit turn. One half turn in pitch or roll puts the object
// upside down and mirrors its outline; both together leave it upright and facing the other way, so
// the fourth row is not flipped.
TEST(ObjShadow, TheQuadIsScaledByTheRadiusAndFlippedWhenInvertedAboutOneAxis) {
  FlatGround ground;
  ObjShadow shadow;
  player_parameters(shadow);
  const struct {
    IntEulerAngles angles;
    bool flipped;
  } cases[] = {{{0, 0, 0}, false}, {{0, 0x8000, 0}, true}, {{0x8000, 0, 0}, true}, {{0x8000, 0x8000, 0}, false}};
  for (const auto& c : cases) {
    shadow.update(&ground.file, {4000, 4000, 500}, kDown, c.angles);
    EXPECT_EQ(shadow.flipped(), c.flipped) << c.angles.pitch << "," << c.angles.roll;
  }
  // The last row left the object turned about, so the placement is computed again with zero
  // angles. The unit corner (1, 1, 0) then lands at 4000 + 300 in both x and y.
  shadow.update(&ground.file, {4000, 4000, 500}, kDown, {0, 0, 0});
  IntPoint3 corner;
  transform_apply(IntPoint3(1, 1, 0), shadow.placement(), corner);
  EXPECT_EQ(corner, IntPoint3(4300, 4300, 0));
}

// Seen from above, the inverted aircraft's quad starts at the last corner.
TEST(ObjShadow, AnInvertedAircraftsShadowIsDrawnInTheReversedVertexOrder) {
  register_shadow_texture();
  FlatGround ground;
  ObjShadow shadow;
  player_parameters(shadow);
  const EyeRecord eye{0, {4000, 2000, 3000}, {-0x2000, 0, 0}};
  for (const bool inverted : {false, true}) {
    shadow.update(&ground.file, {4000, 4000, 200}, kDown, {0, inverted ? 0x8000 : 0, 0});
    // A new view for each pass, opened before render, so that the list read below holds just this
    // pass's quad.
    RecordedView view(eye);
    shadow.render(0);
    ASSERT_EQ(draws().size(), 1u) << inverted;
    const Draw& d = draws().front();
    EXPECT_EQ(d.entry, 23) << inverted;  // near: perspective
    EXPECT_EQ(d.flags, 0x28u) << inverted;
    ASSERT_EQ(d.corners.size(), 4u);
    KrProjectedPoint expected{};
    IntPoint3 seen;
    // The expected screen point is worked out apart from the recorded draw: corner 3 goes through
    // the shadow's placement into camera space and is then projected. The placement already
    // contains the roll, so the same corner serves both passes.
    RecordedView::camera().setObjectTransform(shadow.placement());
    transform_apply({1, -1, 0}, RecordedView::camera().getObjectToCamera(), seen);  // corner 3
    RecordedView::camera().project(seen, expected);
    const IntPoint2 last(expected.x, expected.y);
    // Upright, corner 3 is sent last; inverted, the order is reversed and it comes first. Without
    // the reversal the mirrored quad would wind the other way on screen.
    EXPECT_EQ(inverted ? d.corners.front() : d.corners.back(), last) << inverted;
  }
}

// ---- box shadows ----

const IntBox3 kBox{{-10, -20, 0}, {30, 40, 50}};

// A sun aim of length 65536, as the sun's.
IntPoint3 aim(double x, double y, double z) {
  // The vector must not be zero, since its length is the divisor. For (30000, 30000, -40000) the
  // length is about 58310 and k about 1.1239, which gives (33717, 33717, -44957) after truncation.
  const double k = 65536.0 / std::sqrt(x * x + y * y + z * z);
  return {static_cast<std::int32_t>(x * k), static_cast<std::int32_t>(y * k), static_cast<std::int32_t>(z * k)};
}
// The bottom corners of kBox, clockwise from above with +x right and +y up. The expected triples
// below are runs of three in this cyclic order.
const IntPoint3 kC0{-10, -20, 0}, kC1{-10, 40, 0}, kC2{30, 40, 0}, kC3{30, -20, 0};

// The sun vector is the way the light travels, so the shadow falls toward its (x, y). The middle
// corner of a triple is the one the light points at: (+, +) gives kC2. A heading of 0x8000 turns
// that same light into (-, -) in the object's frame, which gives kC0.
TEST(BoxShadow, TheSunsQuadrantPicksTheFootprintCornersAndTheOffsetDropsByTheBoxsHeight) {
  const struct {
    IntPoint3 sun;
    std::int32_t heading;
    IntPoint3 corners[3];
  } cases[] = {
      {aim(30000, 30000, -40000), 0, {kC1, kC2, kC3}},
      {aim(-30000, 30000, -40000), 0, {kC0, kC1, kC2}},
      {aim(-30000, 0, -40000), 0, {kC0, kC1, kC2}},  // y = 0 counts as y >= 0
      {aim(-30000, -30000, -40000), 0, {kC3, kC0, kC1}},
      {aim(30000, -30000, -40000), 0, {kC2, kC3, kC0}},
      {aim(30000, 30000, -40000), 0x8000, {kC3, kC0, kC1}},  // the sun in the object's frame
  };
  for (const auto& c : cases) {
    BoxShadow shadow;
    shadow.place(kBox, c.heading, c.sun);
    const auto& p = shadow.points();
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(p[i], c.corners[i]) << c.sun.x << "," << c.sun.y << " corner " << i;
      const IntPoint3 offset(p[i + 3].x - p[i].x, p[i + 3].y - p[i].y, p[i + 3].z - p[i].z);
      EXPECT_EQ(offset.z, 0);
      // Along the ray, 50 down: the horizontal run is 50 * horizontal / vertical.
      EXPECT_NEAR(std::hypot(offset.x, offset.y), 50.0 * std::hypot(c.sun.x, c.sun.y) / -c.sun.z, 1.5);
    }
    EXPECT_EQ(shadow.reach(), p[4].approxLength());
  }
}

TEST(BoxShadow, TwoQuadsAreDrawnTexturedAndTranslucentBesideTheBox) {
  register_shadow_texture();
  BoxShadow shadow;
  shadow.setup(kShadowName, 1);
  shadow.place(IntBox3({3900, 3900, 0}, {4100, 4100, 300}), 0, aim(-30000, 30000, -40000));
  const EyeRecord eye{0, {4000, 1000, 2000}, {-0x1400, 0, 0}};
  RecordedView view(eye);
  // The box was placed in world coordinates, so the object transform must be the identity; another
  // one would move the quads away from where the eye looks.
  RecordedView::camera().setObjectTransform([] {
    FixedTransform t;
    t.identity();
    return t;
  }());
  shadow.render(0);
  ASSERT_EQ(draws().size(), 2u);
  for (const Draw& d : draws()) {
    EXPECT_EQ(d.entry, 14);
    EXPECT_EQ(d.flags, 0x28u);
    EXPECT_TRUE(d.textured);
    EXPECT_EQ(d.corners.size(), 4u);
  }
  EXPECT_TRUE(view.surface()->testFlag(kSurfMask));
  std::int32_t drawn = 0;
  for (std::int32_t y = 0; y < 120; ++y)
    for (std::int32_t x = 0; x < 160; ++x) drawn += view.pixel(x, y) != 0 ? 1 : 0;
  EXPECT_GT(drawn, 50);  // both quads face the rasterizer's way
}

// ---- the player's shadow in the demo world ----

// The demo's first mission set up as far as the scene, the sun and the
// player's shadow, drawn through the world render on a memory surface.
class DemoShadow : public scene_test::DemoWorld {
 protected:
  static void SetUpTestSuite() { write_demo("shadow_demo"); }
  void SetUp() override {
    DemoWorld::SetUp();
    scene_setup(0);
    kr_set_search_path(".");
    krnew_sun_setup();
    player_shadow_create(300);
  }
  void TearDown() override {
    player_object = DynamicObject{};
    scene_teardown();
    DemoWorld::TearDown();
  }
  // The view from behind and above the aircraft, the aircraft itself not drawn.
  static std::vector<std::uint8_t> picture(bool hidden) {
    const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(160, 120));
    const std::unique_ptr<GFXPalette> palette(GFXPalette::load("reserved.pal"));
    const bool spans = span_buffer_alloc(3072);
    // The global output is swapped for the memory surface before the render interface is rebound.
    // The interface is released again before the old pointer comes back and the surface is
    // destroyed on return.
    GFXSurface* const saved = screen_output;
    screen_output = surface.get();
    surface->setPalette(palette.get(), 0, 256);
    surface->clear(0);
    krnew_rebind_render_interface();
    player_object.position = IntPoint3(131072, 131072, 400);
    player_object.angles = IntEulerAngles(0, 0, 0);
    player_object.flags2 = hidden ? DO2_HIDDEN : 0;
    EyeRecord eye{0, {131072, 131072 - 1800, 1000}, {-0x1800, 0, 0}};
    scene_test::render_world_from(eye, 160, 120);
    std::vector<std::uint8_t> pixels;
    surface->lock();
    // Copying row by row gives a tight 160 * 120 = 19200 bytes, whatever the surface's row
    // spacing.
    for (std::int32_t y = 0; y < 120; ++y) pixels.insert(pixels.end(), surface->getAddress(0, y), surface->getAddress(0, y) + 160);
    surface->unlock();
    krnew_release_render_interface();
    screen_output = saved;
    if (spans) span_buffer_free();
    return pixels;
  }
};

TEST_F(DemoShadow, TheVisibleAircraftsShadowDarkensTheGroundWhereTheSunRayMeetsIt) {
  const std::vector<std::uint8_t> without = picture(true);
  ASSERT_NE(player_shadow(), nullptr);
  EXPECT_FALSE(player_shadow()->visible());  // a hidden aircraft's shadow is not followed
  const std::vector<std::uint8_t> with = picture(false);
  ASSERT_TRUE(player_shadow()->visible());
  EXPECT_EQ(player_shadow()->level(), 2);  // near the ground
  std::int32_t changed = 0, top = 120, bottom = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    if (with[i] == without[i]) continue;
    ++changed;
    top = std::min<std::int32_t>(top, static_cast<std::int32_t>(i / 160));
    bottom = std::max<std::int32_t>(bottom, static_cast<std::int32_t>(i / 160));
  }
  // This count also guards the next check: top starts at 120, so it would pass even if no pixel
  // had changed.
  EXPECT_GT(changed, 100);
  EXPECT_GT(top, 30);  // on the ground, below the horizon
}

}  // namespace
