/*
 * Checks how damage to the player's aircraft weakens its flight model and controls. Each test
 * lowers the health of some parts, runs degrade_step and compares the loaded model with the
 * undamaged one, which stays as the reference. Some effects scale with health, while others set in
 * below a limit.
 */
#include "DEGRADE.h"

#include "ENHANCE.h"
#include "combat_fixture.h"
#include "model_writer.h"

#include <gtest/gtest.h>

namespace {

class DegradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(3);
    degrade_reset();
    model_file() = demo_aircraft_model();
    model_bind_player(&object, &rotation);
    object.position = {0, 0, 5000};
    model_reset(200);
  }
  // Starts from neutral controls, so the result comes from the damage alone.
  std::int32_t step() {
    FlightControls c;
    return degrade_step(player_flight(), c);
  }
  // With both wings equal, their average is the given value.
  static void set_wings(std::int16_t h) { damage_health()[PART_LEFT_WING] = damage_health()[PART_RIGHT_WING] = h; }
  FlightObject object;
  FixedRotation rotation;
};

TEST_F(DegradeTest, LiftFollowsTheLowestWingAverageSeen) {
  const std::int32_t lift = model_undamaged().liftFactor;
  set_wings(80);
  (void)step();
  EXPECT_EQ(model_loaded().liftFactor, lift * 80 / 100);
  set_wings(60);
  (void)step();
  EXPECT_EQ(model_loaded().liftFactor, lift * 60 / 100);
  // Better wings don't bring lift back: at 70 the factor stays at the 60 percent reached before.
  set_wings(70);
  (void)step();
  EXPECT_EQ(model_loaded().liftFactor, lift * 60 / 100);
}

TEST_F(DegradeTest, ThrustFollowsTheEngines) {
  // One engine at 50 and the other at 100 average 75, hence 75 percent thrust.
  damage_health()[PART_LEFT_ENGINE] = 50;
  (void)step();
  EXPECT_EQ(model_loaded().thrust, model_undamaged().thrust * 75 / 100);
}

TEST_F(DegradeTest, ADamagedTailKillsTheRudder) {
  damage_health()[PART_LEFT_TAIL] = damage_health()[PART_RIGHT_TAIL] = 39;
  FlightControls c;
  c.rudder = 1;
  (void)degrade_step(player_flight(), c);
  EXPECT_EQ(c.rudder, 0);
}

TEST_F(DegradeTest, ALostWingThrowsTheAircraftOutOfControl) {
  EXPECT_EQ(step(), 0);
  // The other wing is still at 100, so the average is 52. Losing control therefore depends on the
  // single wing.
  damage_health()[PART_LEFT_WING] = 4;
  EXPECT_EQ(step(), DEGRADE_OUT_OF_CONTROL);
  EXPECT_EQ(model_loaded().rollAccel, 3000);
}

TEST_F(DegradeTest, HurtWingsMakeTheRollControlTwitch) {
  set_wings(20);
  std::int32_t changed = 0;
  for (std::int32_t i = 0; i < 200; ++i) {
    // Fresh controls for each step keep the twitches from adding up, so the limit of 256 applies
    // to each one.
    FlightControls c;
    c.roll = 0;
    (void)degrade_step(player_flight(), c);
    EXPECT_GE(c.roll, -256);
    EXPECT_LE(c.roll, 256);
    changed += c.roll != 0 ? 1 : 0;
  }
  EXPECT_GT(changed, 0);
}

}  // namespace
