/*
 * Checks the layer between the simulation's records and the 3-D renderer. A render interface
 * follows the global output surface, a view record sets up the shared scene camera and the screen
 * clip, and the world render walks a list of draw records, running their routines and updating
 * their on-screen flag. The tests drive this through globals such as screen_output and
 * player_object, so the values set before a call decide its result.
 */
#include "KRNEW.h"

#include "DUMMY.h"
#include "MAIN.h"
#include "SCENE.h"
#include "SIM.h"
#include "WORLD.h"
#include "kr_persp.h"
#include "SCREEN.h"
#include "WNDPROC.h"
#include "g_surfac.h"
#include "kr_gfx.h"
#include "platform/backend.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(KrnewRenderInterface, FollowsTheOutputSurfaceThroughTheWindowProceduresRebind) {
  platform::use_backend(platform::Backend::headless);
  platform::reset_windows_for_tests();
  window_proc_hooks() = {};
  ASSERT_TRUE(register_window_class(1));
  // Registering the window class fills the hook that was just emptied; the display switch below
  // goes through it.
  ASSERT_NE(window_proc_hooks().rebind_render_interface, nullptr);

  const std::unique_ptr<GFXMemSurface> window(GFXMemSurface::create(64, 48));
  const std::unique_ptr<GFXMemSurface> full(GFXMemSurface::create(64, 48));
  GFXSurface* const saved = screen_output;
  screen_output = nullptr;
  EXPECT_EQ(krnew_render_interface(), nullptr);
  screen_output = window.get();
  KrRenderInterface* const first = krnew_render_interface();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getSurface(), window.get());
  EXPECT_EQ(krnew_render_interface(), first);

  screen_output = full.get();  // the display switched
  window_proc_hooks().rebind_render_interface();
  ASSERT_NE(krnew_render_interface(), nullptr);
  EXPECT_EQ(krnew_render_interface()->getSurface(), full.get());

  // The interface refers to a surface owned by this test, so it is released before both surfaces
  // are destroyed at the end of the scope.
  krnew_release_render_interface();
  screen_output = saved;
  window_proc_hooks() = {};
  platform::reset_windows_for_tests();
}

TEST(KrnewViewCamera, AScaleOfTwoHundredAndFiftySixGivesASixtyFourDegreeFieldAndTheClip) {
  EyeRecord eye;
  Kr_CAM record;
  record.eye = &eye;
  record.width = 640;
  record.height = 480;
  IntEulerAngles angles;
  // The offset moves the window by half its value: -50 turns 119 into 94 and -119 into -144. With
  // the near distance of 256, a half width of 159 gives 2 x atan(159 / 256), about 63.7 degrees.
  const struct {
    std::int32_t offset, top, bottom;
  } cases[] = {{0, 119, -119}, {-50, 94, -144}};
  for (const auto& c : cases) {
    krnew_set_view_camera(record, angles, c.offset);
    const IntRect& world = krnew_scene_camera().getWorldViewport();
    EXPECT_EQ(world.upperL.x, -159);  // 2 x 159 before halving
    EXPECT_EQ(world.lowerR.x, 159);
    EXPECT_EQ(world.upperL.y, c.top);
    EXPECT_EQ(world.lowerR.y, c.bottom);
  }
  EXPECT_EQ(krnew_scene_camera().getNearDistance(), 256);
  EXPECT_EQ(krnew_scene_camera().getScreenViewport().lowerR.x, 639);
  // The last case had an offset of -50, yet the clip still ends at the last pixel, 639 and 479:
  // the offset shifts only the world viewport.
  EXPECT_EQ(screen_clip_rect.right, 639);
  EXPECT_EQ(screen_clip_rect.bottom, 479);
}

TEST(KrnewStores, AnEyeMoreThanThirtyBelowTheAircraftDrawsTheStoresAfterIt) {
  player_object.position = {1000, 2000, 3000};
  player_object.angles = {0, 0, 0};
  // 3000 - 2969 is 31 and counts as below; exactly 30 does not.
  EXPECT_EQ(krnew_player_stores_order({1000, 2000, 2969}), STORES_AFTER);
  EXPECT_EQ(krnew_player_stores_order({1000, 2000, 2970}), STORES_BEFORE);
  player_object.angles = {0, 0x8000, 0};  // inverted: below the plane is above
  EXPECT_EQ(krnew_player_stores_order({1000, 2000, 3031}), STORES_AFTER);
}

// Records whose routines ran, by the world render's second-flag rules.
TEST(KrnewWorldRender, SecondFlagsDecideRoutinesAndTheHeightTheScreenMarks) {
  // Static, because the routine is a lambda without captures and can reach only such a variable.
  static std::vector<DrawRecord*> ran;
  EyeRecord eye{0, {0, 0, 1000}, {0, 0, 0}};
  Kr_CAM record;
  record.width = 640;
  record.height = 480;
  IntEulerAngles angles;
  // The attached flag wins over the hidden one. The last two cases start with the on-screen flag
  // set, so a false mark shows that the render clears it.
  const struct {
    std::uint8_t flags2;
    IntPoint3 at;
    bool routine, marked;
  } cases[] = {
      {DO2_HIDDEN, {0, 5000, 1000}, false, false},
      {DO2_HIDDEN | DO2_ATTACHED, {0, 5000, 1000}, true, true},
      {DO2_NO_ROUTINE | DO2_ATTACHED, {0, 5000, 1000}, false, true},
      {DO2_ATTACHED | DO2_ON_SCREEN, {0, -5000, 1000}, true, false},     // behind the eye
      {DO2_ATTACHED | DO2_ON_SCREEN, {90000, 5000, 1000}, true, false},  // outside the clip
  };
  // The mark needs the player above 450, so at 450 each case ends unmarked while the routines
  // still run as listed.
  for (const std::int32_t height : {450, 451}) {
    player_object.position = {0, 0, height};
    for (const auto& c : cases) {
      ran.clear();
      DrawRecord o;
      o.shape = 0xFFFF;
      o.flags2 = c.flags2;
      o.position = c.at;
      o.routine = [](DrawRecord& r) { ran.push_back(&r); };
      DrawRecord* list[1] = {&o};
      record.eye = nullptr;
      krnew_render_world(record, list, 1);
      EXPECT_TRUE(ran.empty());  // no eye: nothing at all
      record.eye = &eye;
      krnew_set_view_camera(record, angles, 0);
      krnew_render_world(record, list, 1);
      EXPECT_EQ(!ran.empty(), c.routine) << int{c.flags2};
      EXPECT_EQ((o.flags2 & DO2_ON_SCREEN) != 0, c.marked && height > 450) << int{c.flags2} << " at " << height;
    }
  }
}

}  // namespace
