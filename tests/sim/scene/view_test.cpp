#include "VIEW.h"

#include "FINDVIEW.h"
#include "SIM.h"
#include "STRINGS.h"
#include "TIME.h"
#include "WORLD.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_sim_strings();
    world_reset();
    view_reset();
    time_set_base(60);
    time_update(60);
    player_object.position = {10000, 10000, 3000};
    player_object.angles = {0, 0, 0x4000};
    player_eye.position = player_object.position;
    player_eye.angles = player_object.angles;
    camera = Kr_CAM{};
    camera.eye = &player_eye;
  }
  std::int16_t select(std::int16_t mode, WorldObject* target = nullptr) {
    const std::int16_t changed = set_view_mode(mode, camera, &player_object, target);
    view_repaint_panels(0);  // the frame is drawn
    return changed;
  }
  Kr_CAM camera;
};

TEST(FindViewPoint, FramesTwoObjectsFromTheSide) {
  struct Case {
    std::int32_t apart, distance;
    bool far;
  };
  for (const Case c : {Case{800, 5000, false}, Case{2000, 10000, false}, Case{7000, 35000, true}}) {
    const IntPoint3 a{1000, 2000, 5000}, b{1000 + c.apart, 2000, 5000};
    std::int32_t distance = 0;
    IntPoint3 point;
    IntEulerAngles angles;
    EXPECT_EQ(find_view_point(a, b, distance, point, angles, false), c.far) << c.apart;
    EXPECT_EQ(distance, c.distance) << c.apart;
    EXPECT_EQ(point.x, (a.x + b.x) >> 1);
    EXPECT_EQ(point.y, 2000);
  }
}

TEST_F(ViewTest, TheLastDrawnModeIsNotSelectedAgain) {
  EXPECT_EQ(select(VIEW_COCKPIT), 1);
  EXPECT_EQ(select(VIEW_COCKPIT), 0);
  EXPECT_TRUE(view_is_cockpit());
  EXPECT_EQ(select(3), 1);
  EXPECT_FALSE(view_is_cockpit());
  EXPECT_EQ(camera.eye, &view_eye());
  EXPECT_EQ(select(VIEW_COCKPIT), 1);
  EXPECT_EQ(camera.eye, &player_eye) << "the cockpit gives the camera its eye back";
}

TEST_F(ViewTest, SideViewsLookFromThePlayersEyeWithoutSeeking) {
  for (const std::int16_t mode : {1, 2}) {
    SetUp();
    ASSERT_EQ(select(mode), 1);
    player_object.angles.heading = 0x2000;
    view_update();
    EXPECT_EQ(view_eye().position, player_object.position);
    EXPECT_EQ(view_eye().angles.heading, 0x2000);
    view_set_heading(camera);
    EXPECT_EQ(static_cast<std::int16_t>(camera.view_angles.heading), mode == 1 ? 16384 : -16384);
    EXPECT_TRUE(view_is_interior());
    EXPECT_EQ(view_panel_flag(), 1);
  }
}

TEST_F(ViewTest, TheRearViewFollowsBehindAndAboveTheGround) {
  ASSERT_EQ(select(VIEW_REAR), 1);
  for (std::int32_t i = 0; i < 50; ++i) view_update();
  const IntPoint3& eye = view_eye().position;
  // A quarter of 4500 behind the aircraft heading west (+x is east).
  EXPECT_NEAR(eye.x, player_object.position.x + 1125, 60);
  EXPECT_GT(eye.z, player_object.position.z);
  EXPECT_EQ(view_panel_flag(), 0);
  view_crash_distance();
  EXPECT_EQ(view_distance(), 10000);
}

TEST_F(ViewTest, AnEyeInTheGroundIsPitchedUntilClear) {
  player_object.position.z = 50;
  player_eye.position = player_object.position;
  ASSERT_EQ(select(3), 1);  // in front, looking back down at the aircraft
  view_update();
  EXPECT_GE(view_eye().position.z, 200);
}

TEST_F(ViewTest, TitlesNameTheModeDrawnLast) {
  struct Case {
    std::int16_t mode;
    const char* title;
  };
  for (const Case c : {Case{3, "FRONT VIEW"}, Case{6, "REAR VIEW"}, Case{VIEW_COCKPIT, ""}}) {
    (void)select(c.mode);
    EXPECT_EQ(std::string(view_title()), c.title);
  }
  WorldObject target;
  target.position = {12000, 12000, 0};
  (void)select(9, &target);
  EXPECT_EQ(std::string(view_title()), "REVERSE ENGAGEMENT VIEW");
}

}  // namespace
