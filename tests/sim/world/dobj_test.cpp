// The vehicle pool, the effect ring, the active lists and the angle helpers.

#include "DOBJ.h"
#include "DUMMY.h"

#include <gtest/gtest.h>

namespace {

// The pools and active lists are globals, so SetUp resets them. The shapes have radius 25 and two
// counters, values the first test finds again in an allocated vehicle.
class Pools : public ::testing::Test {
 protected:
  void SetUp() override {
    world_reset();
    shape_set.assign(4, ShapeInfo{25, {3, 4}, 0});
  }
};

TEST_F(Pools, VehiclePoolGivesFiftyThenNone) {
  for (std::int32_t i = 0; i < VEHICLE_POOL_SIZE; ++i) ASSERT_EQ(vehicle_alloc(1, IntPoint3(i, 0, 0)), i);
  EXPECT_EQ(vehicle_alloc(1, IntPoint3(0, 0, 0)), -1);
  const DynamicObject& v = vehicle_pool[3];
  EXPECT_EQ(v.flags2, DO2_ATTACHED);
  EXPECT_EQ(v.radius, 25);
  EXPECT_EQ(v.counters.size(), 2u);
  EXPECT_EQ(v.sound, SOUND_NONE);
  dobj_free(vehicle_pool[10]);
  // With the rest still in use, the freed slot 10 is the one handed out.
  EXPECT_EQ(vehicle_alloc(2, IntPoint3(0, 0, 0)), 10);
}

TEST_F(Pools, FreeMovesTheLastEntryIntoThePlace) {
  for (int i = 0; i < 4; ++i) (void)vehicle_alloc(1, IntPoint3(0, 0, 0));
  dobj_free(vehicle_pool[1]);
  ASSERT_EQ(active_list_a.size(), 3u);
  // The last entry fills the gap, so the order of the lists changes: 0, 1, 2, 3 becomes 0, 3, 2.
  EXPECT_EQ(active_list_a[1], &vehicle_pool[3]);
  EXPECT_EQ(active_list_b[1], &vehicle_pool[3]);
  EXPECT_FALSE(vehicle_pool[1].inUse());
  DynamicObject stray;
  dobj_free(stray);  // in neither list: left alone
  EXPECT_EQ(active_list_a.size(), 3u);
}

TEST_F(Pools, EffectRingStartsAtOneAndIsFullAfterSixtyFour) {
  EffectRecord* first = effect_alloc();
  EXPECT_EQ(first, &effect_ring[1]);
  // Together with the first call this makes 64, so slot 0 has been used as well.
  for (int i = 1; i < EFFECT_RING_SIZE; ++i) ASSERT_NE(effect_alloc(), nullptr) << i;
  EXPECT_EQ(effect_alloc(), nullptr);
  dobj_free(effect_ring[5]);
  EXPECT_EQ(effect_alloc(), &effect_ring[5]);
}

// Differences are first argument minus second, wrapped to 16 or 8 bits: 0x0100 - 0xFF00 gives
// 0x200, not a large negative number. The limit turns -0x8000 into -32767. Shifts round down, so
// -15 >> 1 is -8 and -9 >> 2 is -3.
TEST(AngleHelpers, Table) {
  EXPECT_EQ(angle_delta_clamped(0, 0x8000, 40000), -32767);
  EXPECT_EQ(angle_delta_clamped(0, 0x8000, 100), -100);
  EXPECT_EQ(angle_delta_clamped(0x0100, 0xFF00, 10000), 0x200);
  EXPECT_EQ(angle_delta_clamped(0xFF00, 0x0100, 0x100), -0x100);
  EXPECT_EQ(byte_angle_delta_clamped(0, 0x80, 200), -127);
  EXPECT_EQ(byte_angle_delta_clamped(0x10, 0xF0, 5), 5);
  IntPoint3 v(0x18000, -0x10001, 0x7FFF);
  vec3_wrap16(v);
  EXPECT_EQ(v, IntPoint3(-0x8000, -1, 0x7FFF));
  EXPECT_EQ(mul16_shr10(0x10400, 2048), 2048);  // a is taken as its low 16 bits (1024)
  EXPECT_EQ(mul16_shift(-3, 5, 1), -8);
  EXPECT_EQ(arith_shift_right(-9, 2), -3);
}

}  // namespace
