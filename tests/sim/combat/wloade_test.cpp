/*
 * Checks the bookkeeping of the aircraft's stores: weight, loss through wing damage, release
 * points, consumption, presets and which targets a store admits. Two records must agree, the
 * quantity on each station and the total per store type, and changes to them also show in the
 * gross weight. The fixture loads both through stores_init before each test.
 */
#include "WLOADE.h"

#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class StoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(3);
    const std::int32_t types[STATIONS] = {2, 2, 0, 0, 7, 7, 0, 0, 9, 9};
    const std::int32_t quantities[STATIONS] = {3, 3, 3, 3, 1, 1, 3, 3, 1, 1};
    std::array<std::uint16_t, STORE_TYPES> counts{};
    counts[2] = 6;
    counts[0] = 12;
    counts[7] = 38;
    counts[9] = 2;
    stores_init(counts, types, quantities);
  }
};

TEST_F(StoresTest, TheWeightWrapsIn16Bits) {
  StoreCounts ten;
  ten.fill(10);
  // 77440 - 65536 = 11904.
  EXPECT_EQ(stores_weight(ten), 11904);  // 77440 in 16 bits
}

TEST_F(StoresTest, AHurtWingLosesItsOuterStations) {
  struct Case {
    const char* name;
    std::int16_t right, left;
    std::int32_t emptied[2];
    std::int32_t type, count_left;
  };
  // Health 50 empties the outermost station of that wing, health 20 the two outermost. Stations 0
  // and 1 carry three of type 2 each, so the total goes from 6 to 3 or to 0. An entry of -1 means
  // no second station.
  const Case cases[] = {
      {"right wing 50", 50, 100, {0, -1}, 2, 3},
      {"right wing 20", 20, 100, {0, 1}, 2, 0},
      {"left wing 20", 100, 20, {9, 8}, 9, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    damage_health()[PART_RIGHT_WING] = c.right;
    damage_health()[PART_LEFT_WING] = c.left;
    stores_lose_by_wing();
    for (const std::int32_t s : c.emptied)
      if (s >= 0) EXPECT_EQ(stations().quantities[static_cast<std::size_t>(s)], 0) << c.name;
    EXPECT_EQ(store_count(c.type), c.count_left) << c.name;
    // The weight must be brought up to date along with the lost stores.
    EXPECT_EQ(gross_weight(), stores_weight(store_counts())) << c.name;
  }
}

TEST_F(StoresTest, ReleasePointsMoveOutwardAsTheStationEmpties) {
  // The arguments are the quantity left and the station. Station 6 mirrors station 3, so only the
  // sign of x changes.
  EXPECT_EQ(playerw_station_offset(3, 3), (IntPoint3{130, 0, -65}));
  EXPECT_EQ(playerw_station_offset(2, 3), (IntPoint3{145, 0, -50}));
  EXPECT_EQ(playerw_station_offset(1, 3), (IntPoint3{115, 0, -50}));
  EXPECT_EQ(playerw_station_offset(2, 6), (IntPoint3{-145, 0, -50}));
}

TEST_F(StoresTest, ConsumingStopsAtZeroAndUnlimitedUsesNothing) {
  // The result is the count left after the use: 2 becomes 1, then 0, and stays there.
  EXPECT_EQ(store_consume(9), 1);
  EXPECT_EQ(store_consume(9), 0);
  EXPECT_EQ(store_consume(9), 0);
  store_counts()[STORE_CANNON] = 100;
  EXPECT_EQ(store_consume(STORE_CANNON), 95);  // one frame's rounds at factor 256
  sim_mission.Ammo = 1;
  // With unlimited ammunition the result is 1, not the count, which stays at 6.
  EXPECT_EQ(store_consume(2), 1);
  EXPECT_EQ(store_count(2), 6);
}

TEST_F(StoresTest, PresetLoadoutsAddTheirStores) {
  // A preset adds to the counts already there, so they are cleared to see its share alone.
  store_counts().fill(0);
  loadout_preset_apply(0);  // 6, 4, 0, 2, 3, 2, 0, 4, 5
  EXPECT_EQ(store_count(9), 2);
  EXPECT_EQ(store_count(5), 2);
  EXPECT_EQ(store_count(0), 6);
  EXPECT_EQ(store_count(1), 2);
  EXPECT_EQ(store_count(8), 3);
  EXPECT_EQ(store_count(STORE_ECM), 1);
  EXPECT_EQ(store_count(STORE_CANNON), 1350);
  EXPECT_EQ(loadout_preset_stations()[0], 2);
  const StoreCounts before = store_counts();
  // Numbers outside the presets, above or below, leave the counts as they were.
  loadout_preset_apply(4);
  loadout_preset_apply(-1);
  EXPECT_EQ(store_counts(), before);
}

TEST_F(StoresTest, DeliveryListsAdmitKindsByMotion) {
  // The last argument says whether the target moves: the same helicopter is admitted moving and
  // refused standing, and for a bomb on an aircraft it is the reverse.
  EXPECT_TRUE(store_admits(STORE_SIDEWINDER, WO_KIND_HELICOPTER, true));
  EXPECT_FALSE(store_admits(STORE_SIDEWINDER, WO_KIND_HELICOPTER, false));
  EXPECT_TRUE(store_admits(STORE_MK84, WO_KIND_AIRCRAFT | WO_SIDE, false));
  EXPECT_FALSE(store_admits(STORE_MK84, WO_KIND_AIRCRAFT, true));
  EXPECT_TRUE(store_admits(STORE_MAVERICK, 0, true));
  EXPECT_FALSE(store_admits(STORE_ECM, 0, false));
}

}  // namespace
