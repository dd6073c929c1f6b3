// The mission score, the shape list, the player's start and the crash.

#include "SIM.h"
#include "MAIN.h"
#include "SNARIO.h"
#include "INPUT.h"
#include "TIME.h"
#include "scenario_writer.h"
#include "shapelist_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(MissionScore, Rules) {
  struct Case {
    std::int32_t points, destroyed, total;
    bool crashed, one, several;
    std::int32_t score;
  };
  // The rows fit a multiplier of destroyed * 19 / total + 1 in whole numbers: 5 of 10 gives 95 /
  // 10 + 1 = 10. Deductions come first: 1000 for crashed, 500 for one, 1500 for several. The
  // multiplier is used only for points above 2499, so 3000 with crashed falls to 2000 and stays
  // there.
  const Case cases[] = {
      {1200, 0, 10, false, false, false, 1200},
      {9000, 0, 10, false, false, false, 5000},       // capped at 5000, x (0 + 1)
      {5000, 10, 10, false, false, false, 99990},     // x 20 = 100000, limited
      {3000, 5, 10, false, false, false, 3000 * 10},  // x (95 / 10 + 1)
      {3000, 1, 3, true, false, false, 2000},         // 2000 is not above 2499
      {1000, 0, 0, true, false, false, 0},            // below 1 becomes 0
      {2000, 0, 0, false, true, false, 1500},
      {4000, 0, 0, false, false, true, 2500 * 1},     // no side-1 objects: a multiplier of 1
      {4000, 3, 0, false, false, false, 4000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mission_score(c.points, c.destroyed, c.total, c.crashed, c.one, c.several), c.score)
        << c.points << " " << c.destroyed << "/" << c.total;
}

TEST(ShapeList, RoundTripsAndRefusesNamesOutsideTheBlock) {
  ShapeList list;
  list.player = 2;
  list.kinds = {0, 1, 4};
  list.names = {"box", "tank", "q17"};
  std::vector<std::uint8_t> bytes = shape_list_encode(list);
  ShapeList back;
  ASSERT_TRUE(shape_list_decode(bytes, back));
  EXPECT_EQ(back.player, 2);
  EXPECT_EQ(back.kinds, list.kinds);
  EXPECT_EQ(back.names, list.names);

  std::vector<std::uint8_t> unterminated = bytes;
  // The last byte is the terminator of "q17"; without it the name would run out of the block.
  unterminated.back() = 'x';
  EXPECT_FALSE(shape_list_decode(unterminated, back));
  EXPECT_TRUE(back.names.empty());
  std::vector<std::uint8_t> far_offset = bytes;
  // Four bytes, three 4-byte kinds and the first offset come before it, so it is byte 20.
  far_offset[4 + 4 * 3 + 4] = 200;  // the second name's offset
  EXPECT_FALSE(shape_list_decode(far_offset, back));
  // Ten bytes end inside the kinds, which run from byte 4 to 15.
  EXPECT_FALSE(shape_list_decode(std::span(bytes).first(10), back));
}

class PlayerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    world_reset();
    // player_shape 2 is the last of the three shapes, and radius 50 is what the player object has
    // to take over.
    shape_set.assign(3, ShapeInfo{50, {}, 0});
    player_shape = 2;
    sim_mission = SimMission{};
    time_init();
    time_set_base(NOMINAL_FRAME_TICKS);
    time_update(NOMINAL_FRAME_TICKS);  // the nominal factor 256
  }
};

TEST_F(PlayerStart, GroundStartHasGearDownAndIdleThrottle) {
  player_object.position = IntPoint3(1000, 1000, 0);
  sim_player_init();
  // A height of 0 makes this a ground start, and the player is raised to stand at 67.
  EXPECT_EQ(player_object.position.z, 67);
  EXPECT_EQ(throttle, 0);
  EXPECT_EQ(gear_motion, -1);
  EXPECT_EQ(sim_gear_position(), 1);
  EXPECT_EQ(player_object.radius, 50);
  EXPECT_EQ(active_list_a.size(), 1u);
}

TEST_F(PlayerStart, AirborneStartHasGearUpAndFullThrottle) {
  player_object.position = IntPoint3(1000, 1000, 3000);
  sim_player_init();
  EXPECT_EQ(player_object.position.z, 3000);
  EXPECT_EQ(throttle, 256);
  EXPECT_EQ(sim_gear_position(), 0);
}

TEST_F(PlayerStart, CrashEndsTheLoopAfterItsCountdownWithTwoExplosions) {
  player_object.position = IntPoint3(1000, 1000, 3000);
  sim_player_init();
  sim_goes_on = 1;
  mission_result = MissionResult{};
  sim_crash();
  EXPECT_EQ(mission_result.status, MISSION_STATUS_CRASHED);
  EXPECT_EQ(crash_countdown, CRASH_COUNTDOWN_START);
  std::int32_t steps = 0;
  // Each step takes the time factor 256 off the countdown. The limit of 1000 turns a countdown
  // that never ends into a failed check instead of a hang.
  while (sim_goes_on != 0 && steps < 1000) {
    sim_crash_countdown();
    ++steps;
  }
  EXPECT_EQ(steps, 40);  // 10240 at the nominal factor of 256
  EXPECT_EQ(second_explosion_threshold, 0);
}

TEST_F(PlayerStart, WithoutDamageTheGroundLiftsTheAircraft) {
  // With Q17 set, the crash puts the aircraft at CRASH_HEIGHT and starts no countdown.
  sim_mission.Q17 = 1;
  player_object.position = IntPoint3(1000, 1000, 3000);
  sim_player_init();
  sim_crash();
  EXPECT_EQ(player_object.position.z, CRASH_HEIGHT);
  EXPECT_EQ(crash_countdown, 0);
}

// The AA shells lead the player by world object 1's speed.
TEST_F(PlayerStart, PlayerStepFillsThePlayersWorldObject) {
  world_objects.assign(2, WorldObject{});
  player_object.position = IntPoint3(1000, 1000, 3000);
  sim_player_init();
  const IntPoint3 before = player_object.position;
  sim_player_step();
  // The recorded position is the one held before the step.
  EXPECT_EQ(world_objects[1].position, before);
  EXPECT_EQ(world_objects[1].speed, 200);  // the airborne start's speed
  EXPECT_EQ(player_frame_count, 1u);
}

// The command keys, with the player standing on the ground.
class Keys : public PlayerStart {
 protected:
  void SetUp() override {
    PlayerStart::SetUp();
    sim_running = 1;
    player_object.position = IntPoint3(1000, 1000, 0);
    sim_player_init();
  }
  void press(std::uint8_t key) {
    // The key goes straight to the command handler, with no frame run between presses.
    sim_input.key = key;
    (void)sim_key_command(0);
  }
  // Installs a scenario whose one objective is open or already decided.
  static void objectives(bool decided) {
    Scenario s;
    s.objects.resize(2);
    s.route_points = {IntPoint3(0, 0, 0)};
    // At play mode 1 single_play holds and campaign_play does not, so g decides the objective or
    // leaves it open.
    const std::uint16_t g = scenario_add_goal(s, decided ? goal::single_play() : goal::campaign_play());
    const std::uint16_t m = scenario_add_message(s, "X");
    s.objectives = {ObjectiveRecord{g, g, m, m, 10, 0, 0}};
    Scenario decoded;
    ScenarioFault fault;
    ASSERT_TRUE(scenario_decode(scenario_encode(s), decoded, fault)) << fault.text;
    scenario_install(std::move(decoded));
    sim_mission.Play_Mode = 1;
  }
};

TEST_F(Keys, ThrottleStaysInsideItsRange) {
  struct Step {
    std::uint8_t key;
    std::int16_t throttle;
  };
  // 0x6B and 0x6D move the throttle by 30 and do nothing when the result would leave 0 to 256: 232
  // + 30 = 262 stays at 232, and 13 - 30 stays at 13.
  const Step steps[] = {{0x6D, 0}, {'9', 256}, {0x6B, 256}, {'8', 232}, {0x6B, 232}, {0x6D, 202},
                        {'2', 43}, {0x6D, 13}, {0x6D, 13}, {0x6B, 43}, {'1', 0}};
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(throttle, s.throttle) << "key " << int{s.key};
  }
}

TEST_F(Keys, StoreSlotsAndGear) {
  // 0xBA and 0xDD step forward and 0xDB back, wrapping between 9 and 0.
  const std::pair<std::uint8_t, std::int16_t> steps[] = {{'K', 8}, {0xBA, 9}, {0xDD, 0}, {0xDB, 9}, {'H', 0}, {'E', 2}};
  for (const auto& [key, slot] : steps) {
    press(key);
    EXPECT_EQ(selected_slot, slot) << "key " << int{key};
  }
  press('G');
  EXPECT_EQ(gear_motion, 1);
}

TEST_F(Keys, QuitShowsWhetherTheMissionIsComplete) {
  for (const bool decided : {false, true}) {
    objectives(decided);
    press('Q');
    EXPECT_EQ(end_menu_lines[0], decided ? "THE BATTLE IS OVER." : "THE MISSION IS NOT COMPLETE!");
    EXPECT_EQ(end_menu_lines[1], decided ? "DO YOU WISH TO:" : "QUITTING NOW LEAVES ALLIES AT RISK!");
    EXPECT_EQ(sim_current_callback(), &sim_mode_end_menu);
  }
}

TEST_F(Keys, EndMenuEscResumesAndEnterEnds) {
  objectives(false);
  // Esc in flight opens the end menu; the second Esc, passed in by sim_run_frame, goes to the menu
  // and hands the frames back to sim_frame.
  press(0x1B);
  sim_goes_on = 1;
  EXPECT_EQ(sim_run_frame(0x1B, 0, 0, 0), 1);
  EXPECT_EQ(sim_current_callback(), &sim_frame);
  press('Q');
  // In the menu Enter ends the loop, and the frame returns 0.
  EXPECT_EQ(sim_run_frame(0x0D, 0, 0, 0), 0);
}

}  // namespace
