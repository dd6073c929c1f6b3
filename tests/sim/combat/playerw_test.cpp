/*
 * Checks the player's side of weapon delivery up to the release: locking, the bombing solution,
 * taking stores from stations, and the blast. The fixture loads ten stations and flies the
 * aircraft north. A test designates a target, selects a store and calls playerw_update, which
 * renews the lock and the solution; playerw_fire then releases.
 */
#include "PLAYERW.h"

#include "DOBJ.h"
#include "ENHANCE.h"
#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class PlayerWeaponsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(4);
    const std::int32_t types[STATIONS] = {2, 1, 0, 3, 7, 7, 0, 0, 9, 9};
    const std::int32_t quantities[STATIONS] = {3, 1, 3, 3, 19, 19, 3, 3, 1, 1};
    // The counts are the sums over the stations, for example 19 + 19 = 38 of type 7 and 3 + 3 + 3
    // = 9 of type 0.
    std::array<std::uint16_t, STORE_TYPES> counts{};
    counts[0] = 9;
    counts[1] = 1;
    counts[2] = 3;
    counts[3] = 3;
    counts[7] = 38;
    counts[9] = 2;
    stores_init(counts, types, quantities);
    model_loaded().gearHeight = 154;
    player_flying_north();
  }
  static void select(std::int32_t type) { select_store(type); }
};

TEST_F(PlayerWeaponsTest, TheBombingSolutionFollowsTheDrop) {
  struct Case {
    const char* name;
    std::int32_t target_z;
    bool passes;
    Ballistics expected;
  };
  // The drop is measured from the aircraft at 3000, so a target at 2950 is 50 below and passes,
  // while 40 is too little. The failed case leaves 3, 0, 100, the values an untargeted bomb falls
  // with.
  const Case cases[] = {
      {"a 1000 drop", 2000, true, {5, 100, 380}},
      {"a 40 drop is too short", 2960, false, {3, 0, 100}},
      {"a 50 drop passes", 2950, true, {0, 100, 380}},
  };
  for (const Case& c : cases) {
    // Starts each case afresh, so no lock or solution carries over from the one before.
    SetUp();
    designate(9, {0, 2000, c.target_z});
    select(2);
    playerw_update();
    EXPECT_EQ(playerw_locked(), c.passes) << c.name;
    const Ballistics& b = playerw_ballistics();
    EXPECT_EQ(b.drop, c.expected.drop) << c.name;
    EXPECT_EQ(b.remainder, c.expected.remainder) << c.name;
    EXPECT_EQ(b.divisor, c.expected.divisor) << c.name;
  }
}

TEST_F(PlayerWeaponsTest, DeliveryDependsOnTheTargetsKindAndMotion) {
  designate(WO_KIND_HELICOPTER | WO_SIDE, {0, 5000, 3000}, 200);
  select(STORE_SIDEWINDER);
  playerw_update();
  EXPECT_TRUE(playerw_locked()) << "a moving helicopter";
  // Same kind and place as before; only the speed drops to 0, so motion alone decides the lock.
  designate(WO_KIND_HELICOPTER | WO_SIDE, {0, 5000, 3000}, 0);
  playerw_update();
  EXPECT_FALSE(playerw_locked()) << "a standing helicopter";
  designate(WO_KIND_AIRCRAFT | WO_SIDE, {0, 2000, 2000}, 0);
  select(STORE_MK84);
  playerw_update();
  EXPECT_TRUE(playerw_locked()) << "a standing aircraft";
}

TEST_F(PlayerWeaponsTest, InvertedNothingLocks) {
  designate(0, {0, 5000, 3000});
  select(STORE_MAVERICK);
  // The middle angle is roll, and 0x8000 is half a turn. The next test locks the same target with
  // the same store when upright.
  player_object.angles = {0, 0x8000, 0};
  playerw_update();
  EXPECT_FALSE(playerw_locked());
}

TEST_F(PlayerWeaponsTest, ALockHoldsForItsTimeOutsideTheCockpit) {
  designate(0, {0, 5000, 3000});
  select(STORE_MAVERICK);
  playerw_update();
  ASSERT_TRUE(playerw_locked());
  sim_set_view_mode(3);
  std::int32_t frames = 0;
  // The update that drops the lock is counted too, so the hold lasts twenty updates.
  while (playerw_locked() && frames < 100) {
    playerw_update();
    ++frames;
  }
  sim_set_view_mode(0);
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(playerw_lock_target(), nullptr);
}

TEST_F(PlayerWeaponsTest, AReleaseTakesAStoreFromItsStation) {
  select(2);
  ASSERT_TRUE(playerw_fire());
  // Station 0 is the only one with type 2, so both its quantity and the total fall from 3 to 2.
  EXPECT_EQ(stations().quantities[0], 2);
  EXPECT_EQ(store_count(2), 2);
  EXPECT_EQ(combat_count("player_launch"), 1);
  select(STORE_ROCKETS);
  ASSERT_TRUE(playerw_fire());
  EXPECT_EQ(stations().quantities[4], 19) << "the rocket pod keeps its count";
  EXPECT_EQ(store_count(STORE_ROCKETS), 37);
}

TEST_F(PlayerWeaponsTest, UnlimitedAmmunitionUsesNothingAndTheGroundBlocksReleases) {
  sim_mission.Ammo = 1;
  select(2);
  ASSERT_TRUE(playerw_fire());
  EXPECT_EQ(stations().quantities[0], 3);
  EXPECT_EQ(store_count(2), 3);
  // 154 is the gear height set in SetUp, so the aircraft now counts as standing on the ground.
  player_object.position.z = 154;
  EXPECT_FALSE(playerw_fire());
}

TEST_F(PlayerWeaponsTest, ABlastHitsLessWithDistance) {
  WorldObject& o = world_objects[3];
  o.kind = 0;
  o.type = 5;
  o.position = {0, 0, 0};
  const auto hits = [&o](const IntPoint3& at) {
    // Restarting the generator gives each distance the same random sequence, so the hit counts
    // differ by distance alone.
    random_reset();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < 4000; ++i) {
      playerw_blast_set(at, STORE_MK84);
      n += playerw_blast_hits(o) ? 1 : 0;
    }
    return n;
  };
  const std::int32_t at_centre = hits({0, 0, 0}), at_half = hits({4000, 0, 0});
  ASSERT_GT(at_centre, 400);
  // The chance falls with distance and reaches zero at 8000, so halfway out about half as many
  // hits are expected.
  EXPECT_NEAR(static_cast<double>(at_half) / at_centre, 0.5, 0.08);
  EXPECT_EQ(hits({8000, 0, 0}), 0);
  playerw_blast_clear();
  EXPECT_FALSE(playerw_blast_active());
  EXPECT_EQ(playerw_blast_class(), -1);
}

}  // namespace
