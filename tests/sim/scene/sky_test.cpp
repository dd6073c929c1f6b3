// The sky layer: what it sends to the drawing table for eyes below, at and
// above the clouds, looking level and straight down.

#include "SKY.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "draw_recorder.h"
#include "g_bitmap.h"
#include "kr_tex.h"

namespace {

using scene_test::Draw;
using scene_test::draws;
using scene_test::RecordedView;

constexpr std::int32_t kFar = 2818048;
constexpr std::int32_t kClouds = 60000;
constexpr std::int32_t kMaxHaze = 3 << 16;  // the demo palette's four haze levels
constexpr char kCloudName[] = "skytest_cloud";

std::int32_t count_of(std::int32_t entry, std::uint32_t colour = 0xFFFFFFFF, std::uint32_t flags = 0xFFFFFFFF) {
  return static_cast<std::int32_t>(std::count_if(draws().begin(), draws().end(), [&](const Draw& d) {
    return d.entry == entry && (colour == 0xFFFFFFFF || d.colour == colour) && (flags == 0xFFFFFFFF || d.flags == flags);
  }));
}

// A 256-texel cloud picture under a name of its own, for the renderer's material.
void register_cloud_texture() {
  if (KrTextureManager::find(kCloudName) != nullptr) return;
  GFXBitmap* bitmap = GFXBitmap::create(256, 256);
  for (std::int32_t y = 0; y < 256; ++y)
    for (std::int32_t x = 0; x < 256; ++x) *bitmap->pixelAt(x, y) = static_cast<std::uint8_t>((x ^ y) & 16 ? 41 : 30);
  ASSERT_NE(KrTextureManager::addTexture(kCloudName, bitmap), nullptr);
}

BackgroundSettings with_clouds() {
  BackgroundSettings s;
  s.picture = kCloudName;
  return s;
}

void draw_sky(BackgroundRenderer& sky, const EyeRecord& eye, bool haze = true, bool clouds = true) {
  RecordedView view(eye);
  sky.setView(RecordedView::camera(), view.surface(), 100000, eye.position);
  sky.render(haze, clouds);
}

constexpr std::uint32_t kHazedFlat = 0x250;  // per-pixel haze, haze, one shade

TEST(Sky, AtTheCloudHeightTheViewIsFilledAndNoCloudsAreDrawnJustBelowThemTheyAre) {
  register_cloud_texture();
  BackgroundRenderer sky;
  sky.set(with_clouds());
  ASSERT_TRUE(sky.cloudPrepared());
  draw_sky(sky, EyeRecord{0, {0, 0, kClouds}, {0, 0, 0}});
  EXPECT_EQ(count_of(6), 1);
  EXPECT_EQ(count_of(6, SKY_COLOUR), 1);
  EXPECT_EQ(count_of(23), 0);
  EXPECT_EQ(count_of(12, SKY_COLOUR, 0), 0);  // no flat cloud plane either
  EXPECT_EQ(count_of(12, GROUND_COLOUR, 0), 1);

  draw_sky(sky, EyeRecord{0, {0, 0, kClouds - 1}, {4000, 0, 0}});
  EXPECT_EQ(count_of(6), 0);
  ASSERT_EQ(count_of(23), 2);  // the near part, then the far part faded
  const auto first = std::find_if(draws().begin(), draws().end(), [](const Draw& d) { return d.entry == 23; });
  EXPECT_TRUE(first->textured);
  EXPECT_EQ(first->flags & 0x250, 0u);
  const auto far = std::find_if(first + 1, draws().end(), [](const Draw& d) { return d.entry == 23; });
  EXPECT_EQ(far->flags & 0x250, 0x250u);
  EXPECT_EQ(*std::min_element(far->hazes.begin(), far->hazes.end()), 0);
}

TEST(Sky, WithoutAPreparedCloudMaterialTheCloudPlaneIsFlatInTheSkyColour) {
  BackgroundRenderer sky;
  EXPECT_FALSE(sky.cloudPrepared());
  draw_sky(sky, EyeRecord{0, {0, 0, 2000}, {3000, 0, 0}});
  EXPECT_EQ(count_of(23), 0);
  EXPECT_EQ(count_of(12, SKY_COLOUR, 0), 1);

  BackgroundSettings missing;
  missing.picture = "no such cloud.bmp";
  sky.set(missing);
  draw_sky(sky, EyeRecord{0, {0, 0, 2000}, {3000, 0, 0}});
  EXPECT_EQ(count_of(23), 0);
  EXPECT_EQ(count_of(12, SKY_COLOUR, 0), 1);
}

TEST(Sky, LookingStraightUpOrDownTheDirectionFallsBackToXAndTheHorizonBandIsSkipped) {
  BackgroundRenderer sky;
  for (const std::int32_t pitch : {-0x4000, 0x4000}) {
    draw_sky(sky, EyeRecord{0, {0, 0, 3000}, {pitch, 0, 0}});
    EXPECT_EQ(sky.horizontalLength(), 0.0f) << pitch;
    EXPECT_EQ(sky.direction().x, static_cast<float>(kFar)) << pitch;
    EXPECT_EQ(sky.direction().y, 0.0f) << pitch;
    EXPECT_EQ(count_of(12, SKY_COLOUR, kHazedFlat), 0) << pitch;
  }
  draw_sky(sky, EyeRecord{0, {0, 0, 3000}, {0, 0, 0}});  // level: along +y, with the band
  EXPECT_GT(sky.horizontalLength(), 0.0f);
  EXPECT_NEAR(sky.direction().y, static_cast<float>(kFar), 1.0f);
  EXPECT_EQ(count_of(12, SKY_COLOUR, kHazedFlat), 1);
}

TEST(Sky, TheHorizonBandFadesFromTheGroundToTheCloudsByTheHazeOffset) {
  const struct {
    bool haze, clouds;
    std::int32_t top;  // at the cloud height; the ground corners are fully hazed
  } cases[] = {
      {true, true, static_cast<std::int32_t>(0.7f * kMaxHaze)},
      {true, false, 0},
      {false, true, 0},
  };
  for (const auto& c : cases) {
    BackgroundRenderer sky;
    draw_sky(sky, EyeRecord{0, {0, 0, 3000}, {0, 0, 0}}, c.haze, c.clouds);
    const auto band = std::find_if(draws().begin(), draws().end(),
                                   [](const Draw& d) { return d.entry == 12 && d.flags == kHazedFlat; });
    ASSERT_NE(band, draws().end());
    EXPECT_EQ(band->hazes, (std::vector<std::int32_t>{kMaxHaze, c.top, c.top, kMaxHaze})) << c.haze << c.clouds;
  }
}

// The hazed fills read the shade map: a palette without one gets them plain.
TEST(Sky, APaletteWithoutShadeMapsGetsTheHorizonAndFarCloudsUnhazed) {
  register_cloud_texture();
  BackgroundRenderer sky;
  sky.set(with_clouds());
  const EyeRecord eye{0, {0, 0, 3000}, {2000, 0, 0}};
  RecordedView view(eye, false);
  sky.setView(RecordedView::camera(), view.surface(), 100000, eye.position);
  sky.render(true, true);
  EXPECT_EQ(count_of(12, SKY_COLOUR, 0), 1);  // the band
  EXPECT_EQ(count_of(23, 0xFFFFFFFF, 0), 2);  // both cloud parts
  EXPECT_EQ(count_of(12, SKY_COLOUR, kHazedFlat), 0);
}

// The whole layer on a picture from below the clouds, looking level: the
// clouds above, the far ground just below the horizon, and nearer than the
// view distance nothing (the terrain's part).
TEST(Sky, ALevelViewShowsTheCloudsAboveAndTheFarGroundJustBelowTheHorizon) {
  BackgroundRenderer sky;
  const EyeRecord eye{0, {0, 0, 3000}, {0, 0, 0}};
  RecordedView view(eye);
  sky.setView(RecordedView::camera(), view.surface(), 100000, eye.position);
  sky.render(true, true);
  EXPECT_EQ(view.pixel(80, 2), SKY_COLOUR);
  std::int32_t ground = 0;
  for (std::int32_t y = 55; y < 75; ++y) ground += view.pixel(80, y) == GROUND_COLOUR ? 1 : 0;
  EXPECT_GT(ground, 0);
  EXPECT_EQ(view.pixel(80, 110), 0);
}

}  // namespace
