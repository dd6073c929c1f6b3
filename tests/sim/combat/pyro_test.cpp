/*
 * Checks the pool of smoke, fire and debris effects: allocation, ageing, bouncing, and the puffs
 * of a damaged engine. Effects are created through the pyro functions or set up by hand in a
 * record, then pyro_update ages, moves or frees them. The fixture empties the pool, so the first
 * effect lands in record 0.
 */
#include "PYRO.h"

#include "combat_fixture.h"

#include <gtest/gtest.h>

namespace {

class PyroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(3, 40);
    // Covers the shape numbers used here, such as 65 + 91 = 156 for a puff and 65 + 101 = 166 for
    // debris.
    shape_set.assign(256, ShapeInfo{40, {10}, 0});
  }
};

TEST_F(PyroTest, ThePoolHolds128Records) {
  for (std::int32_t i = 0; i < PYRO_RECORDS; ++i) ASSERT_NE(pyro_alloc(70, {0, 0, 0}), nullptr);
  // A full pool refuses the request and does not overwrite an effect in use.
  EXPECT_EQ(pyro_alloc(70, {0, 0, 0}), nullptr);
}

TEST_F(PyroTest, APuffGrowsHoldsAndFades) {
  pyro_small({0, 0, 100}, PYRO_PUFF);
  PyroRecord& r = pyro_records()[0];
  ASSERT_TRUE(r.inUse());
  EXPECT_EQ(r.shape, 65 + 91);
  struct Case {
    std::int32_t age, frame;
  };
  for (const Case c : {Case{1000, 5}, Case{4000, 9}, Case{7500, 4}}) {
    // One update adds 256 to the age, so the frame is computed at exactly the age in the table.
    r.age = c.age - 256;
    pyro_update();
    EXPECT_EQ(r.frame(), c.frame) << c.age;
  }
  r.age = 9000;
  pyro_update();
  EXPECT_FALSE(r.inUse());
}

TEST_F(PyroTest, DebrisBouncesAtHalfSpeedAndStopsBelow128) {
  struct Case {
    std::int16_t speed;
    bool stays;
  };
  // 300 halves to 150 and bounces on; 200 halves to 100, below 128, and the record is freed.
  for (const Case c : {Case{300, true}, Case{200, false}}) {
    SetUp();
    PyroRecord* r = pyro_alloc(65 + 101, {0, 0, 0});
    ASSERT_NE(r, nullptr);
    r->kind = PYRO_DEBRIS;
    r->speed = c.speed;
    r->angles.pitch = 0xC000;  // straight down into the ground
    pyro_update();
    EXPECT_EQ(r->inUse(), c.stays) << c.speed;
    if (c.stays) EXPECT_EQ(r->speed, c.speed / 2);
  }
}

TEST_F(PyroTest, AnExplosionMakesItsEffectAndDebris) {
  pyro_explosion({100, 200, 0}, PYRO_EXPLOSION, 0);
  std::int32_t fires = 0, debris = 0;
  for (const PyroRecord& r : pyro_records()) {
    if (!r.inUse()) continue;
    fires += r.kind == PYRO_EXPLOSION ? 1 : 0;
    debris += r.kind == PYRO_DEBRIS ? 1 : 0;
    // The effect is raised by 50 above the point given, which was at height 0.
    if (r.kind == PYRO_EXPLOSION) EXPECT_EQ(r.position.z, 50);
  }
  EXPECT_EQ(fires, 1);
  // The number of pieces is random, so only its range is checked.
  EXPECT_GE(debris, 12);
  EXPECT_LE(debris, 26);
  pyro_explosion({0, 0, 0}, PYRO_PUFF, 0);
  EXPECT_EQ(combat_count("explosion"), 2);
}

TEST_F(PyroTest, ADamagedEnginePuffsSoonerTheWorseItIs) {
  struct Case {
    std::int16_t health;
    std::uint32_t low, high;
  };
  for (const Case c : {Case{10, 400, 403}, Case{99, 400, 3312}}) {
    SetUp();
    damage_health()[PART_LEFT_ENGINE] = c.health;
    for (std::int32_t i = 0; i < 20; ++i) {
      const std::uint32_t now = platform::tick_count_ms();
      pyro_update();
      const std::uint32_t gap = pyro_engine_next_puff(0) - now;
      EXPECT_GE(gap, c.low);
      EXPECT_LE(gap, c.high);
      // Four seconds exceed the longest gap of 3312 ms, so the next puff is due again on each
      // pass.
      platform::clock_advance_counts(1193182ull * 4);  // four seconds
    }
  }
}

}  // namespace
