/*
 * Checks that the g reading, which is derived from changes in the aircraft's world speed plus
 * gravity, settles at the right value and moves smoothly. A reading of 256 means 1 g.
 */
#include "GFORCE.h"

#include "ENHANCE.h"
#include "combat_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void set_world_speed(std::int32_t x, std::int32_t y, std::int32_t z) {
  FlightState& f = player_flight();
  f.worldSpeedScaled[0] = x;
  f.worldSpeedScaled[1] = y;
  f.worldSpeedScaled[2] = z;
}

TEST(GForce, SettlesThenReadsOneGInLevelFlight) {
  combat_world_reset(3);
  player_object.angles = {0, 0, 0};
  gforce_init();
  set_world_speed(0, 100, 0);
  // The reading moves by 64 a step at most, so it needs several updates to settle.
  for (std::int32_t i = 0; i < 40; ++i) gforce_update();
  // Gravity alone: 1024 x 256 unscaled at factor 256, a quarter of it.
  EXPECT_EQ(std::abs(gforce_value()), 256);
}

TEST(GForce, TheReadingMovesAtMost64AStep) {
  combat_world_reset(3);
  gforce_init();
  set_world_speed(0, 0, 0);
  gforce_update();
  gforce_update();
  std::int16_t last = gforce_value();
  for (std::int32_t i = 0; i < 20; ++i) {
    // Vertical speed swings by 1000 on each step, far more than the reading may follow.
    set_world_speed(0, 0, (i % 2) != 0 ? 500 : -500);
    gforce_update();
    EXPECT_LE(std::abs(gforce_value() - last), 64);
    last = gforce_value();
  }
}

}  // namespace
