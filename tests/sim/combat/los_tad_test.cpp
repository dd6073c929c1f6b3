/*
 * Checks how the target display picks, cycles and holds a target, and how terrain hides a unit
 * from the player. The tests build units directly in the global world_objects and vehicle_pool,
 * report them as drawn, then run tad_update and read the choice back as an object index. The last
 * test loads a generated world instead and runs whole combat steps.
 */
#include "LOS_TAD.h"

#include "DOBJ.h"
#include "combat_fixture.h"

#include "SCENE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class TargetDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(12);
    player_object.position = {0, 0, 3000};
    sim_set_view_mode(0);
  }
  static DynamicObject& unit(std::size_t index, std::uint8_t kind, const IntPoint3& at) {
    WorldObject& o = world_objects[index];
    o.kind = kind;
    o.type = 5;
    o.flags = WO_ACTIVE;
    o.position = at;
    const std::int32_t v = vehicle_alloc(static_cast<std::uint16_t>(65 + o.type), at);
    o.vehicle = static_cast<std::uint8_t>(v);
    return vehicle_pool[static_cast<std::size_t>(v)];
  }
  static void show(std::size_t index, DynamicObject& d) {
    // Units shown this way become candidates: both flags are set, and the point 320, 180 lies on
    // the glass, unlike 10, 10 in the range test.
    d.flags2 = static_cast<std::uint8_t>(d.flags2 | DO2_ON_SCREEN);
    d.flags = static_cast<std::uint8_t>(d.flags | DO_TRACKED);
    tad_object_drawn(static_cast<std::int32_t>(index), 320, 180);
  }
  static std::int32_t current() {
    const WorldObject* t = tad_current_target();
    return t != nullptr ? object_index(*t) : -1;
  }
};

TEST_F(TargetDisplayTest, TheNextTargetKeyCyclesBetweenCandidates) {
  show(5, unit(5, 0, {0, 5000, 0}));
  show(9, unit(9, 0, {0, 6000, 0}));
  tad_update(0);
  EXPECT_EQ(current(), 5);
  // The request is acted on by the next tad_update, and for that one update; past the last
  // candidate the choice wraps to the first.
  tad_next_target();
  tad_update(0);
  EXPECT_EQ(current(), 9);
  tad_next_target();
  tad_update(0);
  EXPECT_EQ(current(), 5);
  tad_update(0);
  EXPECT_EQ(current(), 5) << "without a request the target stays";
}

TEST_F(TargetDisplayTest, OnlyUnitsOnTheGlassAndInRangeAreChosen) {
  DynamicObject& off = unit(3, 0, {0, 5000, 0});
  show(3, off);
  tad_object_drawn(3, 10, 10);
  // At the player's own height of 3000 the distance is y alone, so 24599 is just out of range and
  // 24598 just inside it.
  unit(4, 0, {0, 24599, 3000});
  show(4, vehicle_pool[world_objects[4].vehicle]);
  tad_update(0);
  EXPECT_EQ(current(), -1);
  world_objects[4].position.y = 24598;
  // The object and its vehicle each hold a position, so both are moved to stay in step.
  vehicle_pool[world_objects[4].vehicle].position.y = 24598;
  tad_update(0);
  EXPECT_EQ(current(), 4);
  // 24598 / 21 truncates to 1171, so the text is "1171M".
  EXPECT_EQ(tad_distance_text(), std::to_string(24598 / 21) + "M");
  sim_set_view_mode(2);
  tad_update(0);
  EXPECT_EQ(current(), 4) << "outside the cockpit the selection rests";
  sim_set_view_mode(0);
}

// Over the demo world: a site beyond the crest of the northern hills is
// hidden from a pilot low on their slope and seen again from high above.
TEST_F(TargetDisplayTest, AUnitBehindAHillLosesItsSeenFlagWithinEightSteps) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "los_demo";
  fs::remove_all(dir);
  ASSERT_EQ(std::system((std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir.string() + " > /dev/null").c_str()), 0);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  // scene_setup is given no path, so the working directory must already be the generated world.
  scene_setup(0);
  constexpr std::int32_t kOffset = WORLD_OFFSET;
  IntPoint3 at{kOffset, kOffset + 54000, 0};
  at.z = ground_height(at);
  ASSERT_GT(at.z, 500) << "the demo world is loaded";
  DynamicObject& site = unit(6, 5 | WO_SIDE, at);
  // Set by hand, so that the steps below have a flag to clear.
  site.flags = static_cast<std::uint8_t>(site.flags | DO_TRACKED);
  player_object.position = {kOffset, kOffset + 32000, 700};
  ASSERT_FALSE(terrain_line_clear(player_object.position, at));
  for (std::int32_t step = 0; step < 8; ++step) combat_world_step();
  EXPECT_EQ(site.flags & DO_TRACKED, 0);
  // Only the height changes, so regaining the flag is due to the cleared line of sight.
  player_object.position.z = 3500;
  ASSERT_TRUE(terrain_line_clear(player_object.position, at));
  for (std::int32_t step = 0; step < 8; ++step) combat_world_step();
  EXPECT_NE(site.flags & DO_TRACKED, 0);
  scene_teardown();
  fs::current_path(old);
}

}  // namespace
