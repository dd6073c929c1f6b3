/*
 * Checks the player's damage model: how much health a hit takes from a part, which part is picked,
 * and how health turns into visible damage and positions on the airframe. The cases share one
 * health array, where 100 is undamaged. The first hit after a reset is swallowed, so the set-up
 * spends it before each test.
 */
#include "DAMAGE.h"

#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(3);
    damage_apply(0, PART_FUSELAGE);  // a mission's first hit does nothing
  }
  static std::int16_t health(std::int32_t part) { return damage_health()[static_cast<std::size_t>(part)]; }
};

TEST_F(DamageTest, TheFirstHitOfAMissionChangesNothing) {
  // The hit being tested is the one made in SetUp. It must leave both the health and the log
  // untouched.
  EXPECT_EQ(health(PART_FUSELAGE), 100);
  EXPECT_EQ(combat_count("damage"), 0);
}

TEST_F(DamageTest, HitsTakeDamageByTypeOverArmour) {
  struct Case {
    const char* name;
    std::int32_t type, part;
    std::int16_t left;
  };
  // Each part starts from 100, so anti-aircraft fire costs a wing 20 but the fuselage 12, while
  // either missile type takes its part straight to 0.
  const Case cases[] = {
      {"a class-2 missile destroys an engine", 1, PART_LEFT_ENGINE, 0},
      {"anti-aircraft fire on a wing", DAMAGE_TYPE_AA, PART_RIGHT_WING, 80},
      {"anti-aircraft fire on the fuselage", DAMAGE_TYPE_AA, PART_FUSELAGE, 88},
      {"a type-0 missile on a tail", 0, PART_LEFT_TAIL, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    damage_apply(c.type, c.part);
    EXPECT_EQ(health(c.part), c.left) << c.name;
  }
}

TEST_F(DamageTest, TheNoDamageOptionAndBadArgumentsChangeNothing) {
  // The option is switched off again before the bad type 9 and the bad part 7 are tried, or it
  // would hide whether those are rejected.
  sim_mission.Q17 = 1;
  damage_apply(DAMAGE_TYPE_AA, PART_LEFT_WING);
  sim_mission.Q17 = 0;
  damage_apply(9, PART_LEFT_WING);
  damage_apply(0, 7);
  for (std::int32_t part = 0; part < DAMAGE_PARTS; ++part) EXPECT_EQ(health(part), 100);
}

TEST_F(DamageTest, PicksNeverRepeatAndCoverEveryPart) {
  std::int32_t last = damage_pick_part(), seen[DAMAGE_PARTS] = {}, after_fuselage_left_wing = 0;
  for (std::int32_t i = 0; i < 4000; ++i) {
    const std::int32_t part = damage_pick_part();
    ASSERT_NE(part, last);
    ++seen[part];
    // Avoiding repeats must not make some follow-up impossible, so this pair is counted on its
    // own.
    if (last == PART_FUSELAGE && part == PART_LEFT_WING) ++after_fuselage_left_wing;
    last = part;
  }
  for (const std::int32_t n : seen) EXPECT_GT(n, 0);
  EXPECT_GT(seen[PART_FUSELAGE], seen[PART_LEFT_TAIL]);
  EXPECT_GT(after_fuselage_left_wing, 0);
}

TEST_F(DamageTest, TheLookFollowsTheHealth) {
  // The values sit next to the limits. A wing shows state 1 below 66 and state 2 below 33, and a
  // tail shows state 1 below 50, so 50 itself still looks whole.
  damage_health()[PART_LEFT_WING] = 65;   // kind 3: below 66
  damage_health()[PART_RIGHT_WING] = 32;  // kind 3: below 33
  damage_health()[PART_LEFT_TAIL] = 49;   // kind 2: below 50
  damage_health()[PART_RIGHT_TAIL] = 50;
  damage_visual_states();
  // Stops the test before the indexing below could run past a list that is too short.
  ASSERT_GE(player_object.counters.size(), 8u);
  EXPECT_EQ(player_object.counters[PART_LEFT_WING], 1);
  EXPECT_EQ(player_object.counters[PART_RIGHT_WING], 2);
  EXPECT_EQ(player_object.counters[PART_LEFT_TAIL], 1);
  EXPECT_EQ(player_object.counters[PART_RIGHT_TAIL], 0);
  EXPECT_EQ(player_object.counters[PART_FUSELAGE], 0);
}

TEST_F(DamageTest, PartOffsetsTurnWithTheAircraft) {
  player_object.angles = {0, 0, 0};
  EXPECT_EQ(damage_part_offset(PART_RIGHT_WING).x, 125);
  player_object.angles = {0, 0, 0x8000};  // heading reversed
  const IntPoint3 turned = damage_part_offset(PART_RIGHT_WING);
  // Half a turn mirrors the offset of 125. The tolerance of 1 allows for rounding in the rotation.
  EXPECT_NEAR(turned.x, -125, 1);
  EXPECT_NEAR(turned.y, 0, 1);
}

}  // namespace
