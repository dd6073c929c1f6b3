/*
 * Checks the player's weapons after release: bombs falling freely or corrected onto a target,
 * homing missiles that hit or miss, and unguided rockets. Each test fires through playerw_fire,
 * finds the new record in the shared weapon table and advances it with weapon_update_all. The end
 * of a flight is read from the event log, because the record is then no longer active.
 */
#include "PWEAPONS.h"

#include "DOBJ.h"
#include "ENHANCE.h"
#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class PlayerWeaponsInFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(4);
    const std::int32_t types[STATIONS] = {2, 2, 0, 0, 7, 7, 0, 0, 9, 9};
    const std::int32_t quantities[STATIONS] = {20, 20, 3, 3, 19, 19, 3, 3, 1, 1};
    std::array<std::uint16_t, STORE_TYPES> counts{};
    counts[0] = 12;
    counts[2] = 40;
    counts[7] = 38;
    stores_init(counts, types, quantities);
    player_flying_north();
  }
  static WorldObject& target_at(const IntPoint3& at) { return designate(9, at); }
  // Returns the first active record of this type in table order, or null. The pointer stays on the
  // table slot after the weapon ends, so AW_ACTIVE must be tested before its state is trusted.
  static ActiveWeapon* flying(std::uint8_t type) {
    for (ActiveWeapon& r : weapon_records())
      if ((r.flags & AW_ACTIVE) != 0 && r.owner == OWNER_PLAYER && r.type == type) return &r;
    return nullptr;
  }
  // Returns the earliest impact in the log, or null; later impacts are not seen.
  static const CombatEvent* impact() {
    for (const CombatEvent& e : combat_log())
      if (e.what == "player_impact") return &e;
    return nullptr;
  }
  static void select(std::int32_t type) { select_store(type); }
  // Steps until no player weapon flies; the number of steps.
  static std::int32_t fly_out() {
    std::int32_t steps = 0;
    // The test looks at AW_ACTIVE alone, so this waits for weapons of any owner, up to 2000 steps.
    while (std::any_of(weapon_records().begin(), weapon_records().end(),
                       [](const ActiveWeapon& r) { return (r.flags & AW_ACTIVE) != 0; }) &&
           steps < 2000) {
      weapon_update_all();
      ++steps;
    }
    return steps;
  }
};

TEST_F(PlayerWeaponsInFlightTest, AnUntargetedBombFallsByThreeAStep) {
  select(2);
  ASSERT_TRUE(playerw_fire());
  ActiveWeapon* bomb = flying(2);
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->dropDivisor, 100);
  EXPECT_EQ(bomb->dropPerStep, 3);
  // With no remainder to spread over the steps, the fall speed grows by exactly 3 on each one.
  EXPECT_EQ(bomb->dropRemainder, 0);
  std::int32_t vz = bomb->object->velocity.z;
  for (std::int32_t i = 0; i < 10; ++i) {
    weapon_update_all();
    EXPECT_EQ(bomb->object->velocity.z, vz - 3);
    vz = bomb->object->velocity.z;
  }
  EXPECT_GT(fly_out(), 0);
  ASSERT_NE(impact(), nullptr);
  // Zero here means that the impact has no target.
  EXPECT_EQ(impact()->b, 0);
  EXPECT_EQ(combat_count("explosion"), 1);
}

TEST_F(PlayerWeaponsInFlightTest, ATargetedBombIsCorrectedOntoItsTarget) {
  const WorldObject& target = target_at({300, 2000, 2000});
  select(2);
  // The lock must exist before the release, otherwise the bomb falls uncorrected as in the test
  // above.
  playerw_update();
  ASSERT_TRUE(playerw_locked());
  ASSERT_TRUE(playerw_fire());
  const ActiveWeapon* bomb = flying(2);
  ASSERT_NE(bomb, nullptr);
  // Copied now, because the bomb's object moves during the flight. The aircraft's position is read
  // after it, which works because fly_out steps only the weapons.
  const IntPoint3 release = bomb->object->position;
  (void)fly_out();
  ASSERT_NE(impact(), nullptr);
  // The fall was simulated from the aircraft's centre, one step ahead of
  // the bomb: it arrives offset from the target by that much.
  const IntPoint3 expected{target.position.x + release.x - player_object.position.x,
                           target.position.y + release.y - player_object.position.y,
                           target.position.z + release.z - player_object.position.z};
  EXPECT_EQ(impact()->at, expected);
}

TEST_F(PlayerWeaponsInFlightTest, TheNinthBombReusesTheFirstTrack) {
  target_at({0, 2000, 2000});
  select(2);
  std::int32_t first_track = -1, ninth_track = -1;
  for (std::int32_t i = 0; i < 9; ++i) {
    playerw_update();
    ASSERT_TRUE(playerw_fire()) << i;
    ActiveWeapon* bomb = nullptr;
    // Keeps the last active record in the table. For the first and the ninth bomb just one is in
    // flight, so the two tracks noted below are certain to belong to them.
    for (ActiveWeapon& r : weapon_records())
      if ((r.flags & AW_ACTIVE) != 0 && r.owner == OWNER_PLAYER) bomb = &r;
    ASSERT_NE(bomb, nullptr);
    // For a targeted bomb this field holds the number of its track.
    if (i == 0) first_track = bomb->part;
    if (i == 8) ninth_track = bomb->part;
    if (i == 7) weapon_update_all();  // the quota of 8 frees as bombs land
    // All eight quota slots are taken by now; unless they are freed, the ninth release would be
    // refused.
    if (i == 7) (void)fly_out();
  }
  EXPECT_EQ(first_track, 0);
  EXPECT_EQ(ninth_track, 0);
}

TEST_F(PlayerWeaponsInFlightTest, AMaverickThatMissesFallsToTheGroundWithoutAKill) {
  WorldObject& target = target_at({0, 6000, 0});
  select(STORE_MAVERICK);
  playerw_update();
  ASSERT_TRUE(playerw_fire());
  ActiveWeapon* missile = flying(STORE_MAVERICK);
  ASSERT_NE(missile, nullptr);
  EXPECT_EQ(missile->state, PW_HOMING);
  EXPECT_EQ(missile->aim, 0) << "a Maverick on armour always hits";
  // Zero aim means a hit, so the miss is forced by hand. The missile must then leave homing for
  // falling and reach the ground without a target.
  missile->aim = 150;  // what a failed roll leaves
  bool fell = false;
  for (std::int32_t i = 0; i < 2000 && (missile->flags & AW_ACTIVE) != 0; ++i) {
    weapon_update_all();
    // The state is read only while the record is active, since it says nothing about this missile
    // afterwards.
    fell = fell || ((missile->flags & AW_ACTIVE) != 0 && missile->state == PW_FALLING);
  }
  EXPECT_TRUE(fell);
  ASSERT_NE(impact(), nullptr);
  EXPECT_EQ(impact()->b, 0) << "the target is forgotten";
  EXPECT_FALSE(target.destroyed());
}

TEST_F(PlayerWeaponsInFlightTest, AMaverickThatHitsKillsItsTarget) {
  WorldObject& target = target_at({0, 6000, 0});
  select(STORE_MAVERICK);
  playerw_update();
  // Same launch as in the miss test, but the aim stays at zero and so the missile kills.
  ASSERT_TRUE(playerw_fire());
  (void)fly_out();
  EXPECT_EQ(combat_count("player_hit"), 1);
  EXPECT_TRUE(target.destroyed());
}

TEST_F(PlayerWeaponsInFlightTest, ARocketWithoutATargetFliesItsPoweredSteps) {
  select(STORE_ROCKETS);
  ASSERT_TRUE(playerw_fire());
  ActiveWeapon* rocket = flying(STORE_ROCKETS);
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->state, PW_UNGUIDED);
  // For an unguided rocket this field is the count of powered steps, not a miss distance.
  EXPECT_EQ(rocket->aim, 25);
  std::int32_t powered = 0;
  while (rocket->state == PW_UNGUIDED && powered < 100) {
    weapon_update_all();
    ++powered;
  }
  // A count of 25 takes 26 updates, as the state changes on the update after the last powered
  // step.
  EXPECT_EQ(powered, 26);
}

}  // namespace
