/*
 * Checks how view modes are chosen and where the eye and camera end up, with the player, eye and
 * view state held in globals that SetUp puts back to known values. A test selects a mode, which
 * also reports the frame as drawn, then calls view_update to move the eye, often many times
 * because it approaches its place in steps. The mouse tests add a headless window whose scripted
 * input steers the external camera.
 */
#include "VIEW.h"

#include "FINDVIEW.h"
#include "SIM.h"
#include "STRINGS.h"
#include "TIME.h"
#include "WORLD.h"

#include "platform/window.h"
#include "sim_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // 0x4000 is a quarter of the 65536-unit turn and points the aircraft west, so behind it means
    // a larger x.
    player_object.angles = {0, 0, 0x4000};
    player_eye.position = player_object.position;
    player_eye.angles = player_object.angles;
    camera = Kr_CAM{};
    camera.eye = &player_eye;
  }
  // Returns 1 if the mode changed and 0 if it was already the drawn one. The repaint call belongs
  // to each selection, because the next one is compared with the mode drawn last.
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
  // The expected distances are five times the gap but at least 5000: 800 would give 4000 and is
  // raised to 5000, while 2000 gives 10000 and 7000 gives 35000.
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
    // The first pass changes the heading and the mode, so the second needs the starting state
    // again.
    SetUp();
    ASSERT_EQ(select(mode), 1);
    player_object.angles.heading = 0x2000;
    view_update();
    EXPECT_EQ(view_eye().position, player_object.position);
    EXPECT_EQ(view_eye().angles.heading, 0x2000);
    view_set_heading(camera);
    // The cast reads the angle as signed, so a quarter turn the other way compares as -16384 even
    // if it is stored as 49152.
    EXPECT_EQ(static_cast<std::int16_t>(camera.view_angles.heading), mode == 1 ? 16384 : -16384);
    EXPECT_TRUE(view_is_interior());
    EXPECT_EQ(view_panel_flag(), 1);
  }
}

TEST_F(ViewTest, TheRearViewFollowsBehindAndAboveTheGround) {
  ASSERT_EQ(select(VIEW_REAR), 1);
  // One update does not bring the eye all the way, so it gets 50 to settle before its position is
  // compared.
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

// The mouse holds the external camera: the pointer and buttons come from the
// headless backend's scripted input, as a player's would.
class ViewMouse : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ASSERT_TRUE(open_headless_sim_windows());
  }
  void TearDown() override { platform::reset_windows_for_tests(); }
  // The pointer at (x, y) with only the button (0 left, 1 right) held from now on.
  static void hold(std::int32_t button, std::int32_t x, std::int32_t y) {
    using platform::InputKind;
    // Both buttons are released first, otherwise the one held by the previous case would still
    // count. Draining the queue below delivers the scripted events before the view reads them.
    platform::script_input({{0, InputKind::button_up, 0, 0},
                            {0, InputKind::button_up, 1, 0},
                            {0, InputKind::pointer, x, y},
                            {0, InputKind::button_down, button, 1}});
    platform::Message m;
    while (platform::peek_message(m)) {
    }
  }
};

TEST_F(ViewMouse, TheMouseMovesTheExternalCameraWithinItsLimits) {
  ASSERT_EQ(select(VIEW_REAR), 1);
  // The cases build on each other: the zoom of 4500 left by the second is still expected in the
  // two turning cases, and the starting pitch of -1000 stays until the left button is used.
  struct Case {
    std::int32_t button, x, y;
    std::int16_t distance, pitch;
  };
  // The right button zooms (4500..18000); the left turns, the pitch within +-16000.
  for (const Case c : {Case{1, 320, 479, 18000, -1000}, Case{1, 320, 0, 4500, -1000}, Case{0, 320, 479, 4500, 16000},
                       Case{0, 320, 0, 4500, -16000}}) {
    hold(c.button, c.x, c.y);
    for (std::int32_t i = 0; i < 60; ++i) view_update();
    EXPECT_EQ(view_distance(), c.distance) << c.button << " at " << c.y;
    EXPECT_EQ(view_pitch_offset(), c.pitch) << c.button << " at " << c.y;
  }
  // The pointer far right of the window would turn by 5104: at most 4000 a call.
  hold(0, 1919, 240);
  // The difference is taken in 16 bits, so it stays right if the heading wraps past half a turn.
  const std::int16_t before = view_heading_offset();
  view_update();
  EXPECT_EQ(static_cast<std::int16_t>(view_heading_offset() - before), 4000);
}

}  // namespace
