/*
 * Checks anti-aircraft fire from the data record to the damage done. A record is encoded to bytes,
 * decoded into the shared table, and then read by the fire value, which a hit roll turns into hits
 * and an engagement applies to targets. A lower value means a better chance, and -1 means no shot
 * is possible. Table, threat level and world are globals, so the fixture sets them afresh before
 * each test.
 */
#include "AA.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "combat_fixture.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "NPC_NPC.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "aa_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Index by index, the arrays describe the gun at 0, 45 and 90 degrees. Reach shrinks with
// elevation while the values grow, so steeper shots are shorter and less likely to hit.
AaFileValues test_values() {
  AaFileValues v;
  v.maxRange = 40000;
  v.nearValue = {1000, 2000, 3000};
  v.farValue = {5000, 6000, 7000};
  v.rangeLimit = {10000, 8000, 4000};
  v.elevationDegrees = {0, 45, 90};
  v.killHits = 2;
  return v;
}

class AaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(6, 50);
    // At threat 2 the full range applies; the fire value test sets lower levels itself.
    sim_mission.Threat = 2;
    ASSERT_TRUE(aa_decode(aa_encode(test_values()), aa_table()));
  }
};

TEST_F(AaTest, DecodeTurnsDegreesIntoAnglesAndRefusesShortRecords) {
  const AaTable& t = aa_table();
  EXPECT_EQ(t.maxRange, 40000);
  EXPECT_EQ(t.rangeLimit[2], 4000);
  // A full circle is 65536 units, so 45 degrees gives 45 * 65536 / 360 = 8192.
  EXPECT_EQ(t.elevation[1], 8192);
  EXPECT_EQ(t.elevation[2], 16384);
  EXPECT_EQ(t.killHits, 2);
  EXPECT_EQ(aa_degrees_to_angle(-45), -8192);

  std::vector<std::uint8_t> bytes = aa_encode(test_values());
  bytes.pop_back();
  AaTable out;
  // A failed decode clears the table instead of leaving old values in it: the 7 becomes 0.
  out.maxRange = 7;
  EXPECT_FALSE(aa_decode(bytes, out));
  EXPECT_EQ(out.maxRange, 0);
}

TEST_F(AaTest, LoadReadsTheFileOfTheWorkingDirectory) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ironvale_aa_load";
  std::filesystem::create_directories(dir);
  std::string why;
  AaFileValues v = test_values();
  // Differs from the 40000 set up by the fixture, which shows that the value came from the file.
  v.maxRange = 12345;
  ASSERT_TRUE(write_aa_file(dir / "AA.DAT", v, why)) << why;
  // The working directory belongs to the whole process, so it is put back right after the load and
  // before any check.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  aa_load();
  std::filesystem::current_path(before);
  EXPECT_EQ(aa_max_range(), 12345);
  EXPECT_EQ(aa_table().elevation[1], 8192);
  std::filesystem::remove_all(dir);
}

// Between near and far the value grows linearly with distance: at 5000 of 10000 it is 1000 + 4000
// / 2 = 3000. The limit itself is already out. Threat 0 cuts the maximum range to 40000 / 4 =
// 10000, which excludes 10000 but not 9999. Straight above, the middle entry applies: 2000 + 4000
// * 1000 / 8000 = 2500.
TEST_F(AaTest, FireValueFollowsThreatRangeAndElevation) {
  struct Case {
    const char* name;
    std::int16_t threat;
    IntPoint3 target;
    std::int32_t value;
  };
  const Case cases[] = {
      {"level at 0", 2, {0, 1, 0}, 1000},
      {"level at half the limit", 2, {0, 5000, 0}, 3000},
      {"level at the limit", 2, {0, 10000, 0}, -1},
      {"threat 0: a quarter of maxRange is out", 0, {0, 10000, 0}, -1},
      {"threat 0: just inside a quarter", 0, {0, 9999, 0}, 4999},
      {"threat 1 halves the reach", 1, {0, 9000, 0}, 4600},
      {"below the lowest elevation", 2, {0, 1000, -200}, -1},
      {"above, between lowest and middle", 2, {0, 1000, 200}, 1683},
      {"straight above reaches only the middle", 2, {0, 0, 1000}, 2500},
  };
  for (const Case& c : cases) {
    sim_mission.Threat = c.threat;
    EXPECT_EQ(aa_fire_value({0, 0, 0}, c.target), c.value) << c.name;
  }
}

// With three equal elevations there is no span to interpolate over. A level shot takes the first
// entry, and anything higher is out of reach.
TEST_F(AaTest, EqualElevationsUseTheLowerBreakpoint) {
  AaFileValues v = test_values();
  v.elevationDegrees = {0, 0, 0};
  ASSERT_TRUE(aa_decode(aa_encode(v), aa_table()));
  EXPECT_EQ(aa_fire_value({0, 0, 0}, {0, 5000, 0}), 3000);
  EXPECT_EQ(aa_fire_value({0, 0, 0}, {0, 5000, 3000}), -1);
}

// The hit rate is 256 divided by the effective value. Three other targets multiply 256 by 4,
// giving a quarter; for the favoured one the factor is 1.75, so 256 / 448 is about 0.57.
TEST_F(AaTest, HitRollsShareTheFire) {
  struct Case {
    const char* name;
    std::int32_t value, shares;
    bool favoured;
    double rate;
  };
  const Case cases[] = {
      {"a lone target at the factor", 256, 0, false, 1.0},
      {"value 1024 hits a quarter", 1024, 0, false, 0.25},
      {"three others: four times the value", 256, 3, false, 0.25},
      {"favoured among three others: 1.75 times", 256, 3, true, 256.0 / 448.0},
  };
  for (const Case& c : cases) {
    random_reset();
    std::int32_t hits = 0;
    // With 4000 rolls the standard error stays below 0.008, so the tolerance of 0.03 is wide
    // enough for chance.
    constexpr std::int32_t kRolls = 4000;
    for (std::int32_t i = 0; i < kRolls; ++i) hits += aa_hit_test(c.value, c.shares, c.favoured) ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(hits) / kRolls, c.rate, 0.03) << c.name;
  }
}

TEST_F(AaTest, EngagementHitsCandidatesUntilKilledAndFiresAtASeenPlayer) {
  WorldObject& site = world_objects[2];
  site.kind = 0x19;
  site.type = 37;
  site.flags = WO_ACTIVE | WO_WEAPONS_FREE;
  site.engagement = WO_AA_MODE;
  WorldObject& friendly = world_objects[3];
  friendly.kind = 0;
  friendly.type = 5;
  friendly.flags = WO_ACTIVE;
  friendly.position = {0, 200, 0};
  WorldObject& hidden = world_objects[4];
  // Copied from the friendly object, position included, so the flag set next is the only reason it
  // is spared.
  hidden = friendly;
  hidden.engagement = WO_NOT_TARGET;
  scenario.side0_list = {3, 4};
  player_object.position = {3000, 0, 3000};

  // Hits are random, so the loop runs until the kill, with a bound that ends it if none comes.
  for (std::int32_t step = 0; step < 200 && !friendly.destroyed(); ++step) aa_engage(site, nullptr);
  EXPECT_TRUE(friendly.destroyed());
  EXPECT_GE(friendly.hits, 2);
  EXPECT_EQ(hidden.hits, 0);

  site.vehicle = 0;
  vehicle_pool[0].flags = DO_IN_USE | DO_TRACKED;
  std::int32_t damage = 0;
  for (std::int32_t step = 0; step < 50; ++step) aa_engage(site, &vehicle_pool[0]);
  // Only damage events whose first value is 5 are counted. As each shot is a roll, the check asks
  // for at least one.
  for (const CombatEvent& e : combat_log()) damage += e.what == "damage" && e.a == 5 ? 1 : 0;
  EXPECT_GT(damage, 0);
  EXPECT_NE(vehicle_pool[0].angles.heading, 0);

  // Assigning the flags anew drops WO_WEAPONS_FREE, and with the state changed too the site must
  // stay silent.
  site.flags = WO_ACTIVE;
  site.state = WO_STATE_STRAIGHT;
  // The log still holds the earlier shots and has to be emptied before silence can be checked.
  combat_log().clear();
  aa_engage(site, &vehicle_pool[0]);
  EXPECT_TRUE(combat_log().empty());
}

}  // namespace
