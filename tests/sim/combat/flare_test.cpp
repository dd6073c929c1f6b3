/*
 * Checks the life of flares and chaff: release from the stores, ageing, being claimed by a
 * missile, and being freed. Each kind has a pool that counts its live decoys and, separately,
 * those still available to a missile. Finding a decoy claims it, which lowers the available count
 * until decoy_release.
 */
#include "FLARE.h"

#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class FlareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(3);
    store_counts()[STORE_FLARES] = 30;
    store_counts()[STORE_CHAFF] = 30;
    // High enough that decoys don't reach the ground unless a test lowers the aircraft.
    player_object.position = {0, 0, 50000};
    player_object.angles = {0, 0, 0};
  }
  static void age(std::int32_t steps) {
    for (std::int32_t i = 0; i < steps; ++i) decoy_update();
  }
};

TEST_F(FlareTest, AFlareIsReleasedBehindTheAircraft) {
  ASSERT_TRUE(flare_release());
  const Decoy& d = flare_pool().records[0];
  EXPECT_TRUE(d.inUse());
  // Heading 0 points along positive y, so 750 behind is -750, and the flare faces backwards.
  EXPECT_EQ(d.position.y, -750);
  EXPECT_EQ(d.angles.heading, 0x8000);
  EXPECT_EQ(store_count(STORE_FLARES), 29);
  EXPECT_EQ(flare_pool().live, 1);
  store_counts()[STORE_FLARES] = 0;
  EXPECT_FALSE(flare_release());
}

TEST_F(FlareTest, OnlyAFlareOlderThanFourStepsDrawsAMissile) {
  ASSERT_TRUE(flare_release());
  age(4);
  EXPECT_EQ(flare_find(), nullptr);
  age(1);
  DrawRecord* found = flare_find();
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found->flags & DO_FLARE_MARK, 0);
  EXPECT_EQ(flare_pool().available, 0);
  decoy_release(found);
  EXPECT_EQ(flare_pool().available, 1);
  EXPECT_EQ(flare_find(), nullptr) << "a decoy once taken is never found again";
  EXPECT_EQ(chaff_find(), nullptr);
}

TEST_F(FlareTest, TheNinthFlareReusesTheOldestWithoutChangingTheCounts) {
  // One step between releases gives the flares different ages, which makes record 0 the oldest.
  for (std::int32_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(flare_release());
    age(1);
  }
  ASSERT_EQ(flare_pool().live, 8);
  const std::int32_t oldest_age = flare_pool().records[0].age;
  ASSERT_TRUE(flare_release());
  EXPECT_EQ(flare_pool().live, 8);
  EXPECT_EQ(flare_pool().available, 8);
  // The ninth flare took over record 0, so its age started again.
  EXPECT_LT(flare_pool().records[0].age, oldest_age);
}

TEST_F(FlareTest, ADecoyOnTheGroundIsFreedUnlessClaimed) {
  player_object.position.z = 200;
  ASSERT_TRUE(chaff_release());
  ASSERT_TRUE(chaff_release());
  age(5);
  DrawRecord* claimed = chaff_find();
  ASSERT_NE(claimed, nullptr);
  // Long enough for both to come down. The unclaimed one is freed, while the claimed one keeps its
  // record because a missile may still point at it.
  age(200);
  EXPECT_EQ(chaff_pool().live, 1);
  EXPECT_TRUE(claimed->inUse());
}

}  // namespace
