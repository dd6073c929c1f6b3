/*
 * Checks the gun's shells and its heat. One shot puts four shells in the air, which the update
 * moves on and retires after eight frames. Each shot also adds 30 to the heat, from which the jam
 * check decides.
 */
#include "GUN.h"

#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class GunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(3);
    player_object.position = {0, 0, 3000};
    player_object.angles = {0, 0, 0};
    gun_init();
  }
};

TEST_F(GunTest, AShellThatMeetsNothingFliesEightFrames) {
  gun_fire();
  std::int32_t updates_with_four = 0;
  for (std::int32_t i = 0; i < 8; ++i) {
    gun_shells_update();
    updates_with_four += gun_shells_air().size() == 4 ? 1 : 0;
    EXPECT_TRUE(gun_shells_ground().empty());
  }
  EXPECT_EQ(updates_with_four, 8);
  gun_shells_update();
  EXPECT_TRUE(gun_shells_air().empty());
  // Shells that run out of time leave no impact effect behind.
  EXPECT_TRUE(std::none_of(effect_ring.begin(), effect_ring.end(), [](const EffectRecord& r) { return r.inUse(); }));
}

TEST_F(GunTest, ShellsFlyAheadAt2048AFrame) {
  gun_fire();
  gun_shells_update();
  ASSERT_EQ(gun_shells_air().size(), 4u);
  // Copied by value, because the list holds pointers to records that move with the next update.
  const IntPoint3 first = gun_shells_air()[0]->position;
  gun_shells_update();
  EXPECT_EQ(gun_shells_air()[0]->position.y - first.y, 2048);
}

TEST_F(GunTest, HeatJamsAboveTwelveHundredAndNeverWraps) {
  for (std::int32_t i = 0; i < 40; ++i) gun_fire();  // 1200
  ASSERT_EQ(gun_heat(), 1200);
  EXPECT_FALSE(gun_jam_check()) << "exactly 1200 does not jam";
  std::int32_t jams = 0;
  for (std::int32_t i = 0; i < 50; ++i) {
    SetUp();
    // SetUp restarts the random sequence, so each trial skips to a different place in it.
    // Otherwise the 50 draws would be the same.
    random_skip(i * 7);
    for (std::int32_t j = 0; j < 33; ++j) gun_fire();  // 990: jams one time in ten
    jams += gun_jam_check() ? 1 : 0;
  }
  EXPECT_GT(jams, 0);
  EXPECT_LT(jams, 20);
  SetUp();
  for (std::int32_t j = 0; j < 41; ++j) gun_fire();  // 1230
  EXPECT_TRUE(gun_jam_check());
  while (gun_heat() >= 700) gun_cool();
  EXPECT_FALSE(gun_jam_check());
  sim_mission.Ammo = 1;
  // 3000 shots would add 90000, more than 16 bits hold, so the heat stops at 32767. With this
  // option set, even that doesn't jam the gun.
  for (std::int32_t j = 0; j < 3000; ++j) gun_fire();
  EXPECT_EQ(gun_heat(), 32767);
  EXPECT_FALSE(gun_jam_check());
}

}  // namespace
