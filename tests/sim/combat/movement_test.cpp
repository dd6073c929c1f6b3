/*
 * Checks route following for ground units: choosing the next point, judging arrival, turning, and
 * driving a whole route. The fixture fills the global scenario with a few points and one route,
 * and tank() binds world object 2 to it. Single functions are tested first, then route_step runs
 * the complete state machine until the unit is idle.
 */
#include "MOVEMENT.h"

#include "AMATH.h"
#include "combat_fixture.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenario = Scenario{};
    world_objects.assign(3, WorldObject{});
    combat_reset();
  player_shape = 65;
  player_frame_count = 0;
    random_reset();
    // Base and update are both 60, which makes the frame scale one, so a step moves by the full
    // speed.
    time_set_base(60);
    time_update(60);
    scenario.route_points = {{0, 0, 0}, {5000, 0, 0}, {5000, 5000, 0}, {100, 200, 0}};
    // The route uses points 0 to 2; point 3 is left out and serves as an offset in the arrival
    // test.
    scenario.route_point_list = {0, 1, 2};
  }
  // Returns the same object on each call and sets just these fields, so position, route point and
  // state carry over from earlier use.
  WorldObject& tank(std::uint8_t route_flags) {
    scenario.routes = {RouteRecord{0, route_flags, 3, 0, 0, 0}};
    WorldObject& o = world_objects[2];
    o.kind = 0;
    o.cruise_speed = 93;
    o.route = 0;
    o.flags = WO_ACTIVE;
    return o;
  }
  std::vector<std::int16_t> visits(WorldObject& o, std::int32_t count) {
    std::vector<std::int16_t> seen;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t r = route_next_point(o);
      if (r == 0) break;
      seen.push_back(o.route_point);
      // Puts the object straight on its point, so the next call finds it arrived without any
      // driving.
      o.position = route_point_position(o);
    }
    return seen;
  }
};

TEST_F(MovementTest, RoutesVisitTheirPointsOneWayAndBackAndForth) {
  WorldObject& shuttle = tank(0x20);
  shuttle.position = {-3000, 0, 0};
  EXPECT_EQ(visits(shuttle, 7), (std::vector<std::int16_t>{0, 1, 2, 1, 0, 1, 2}));
  WorldObject& once = tank(0);
  // This is the shuttle's object again, so its progress along the old route must be cleared.
  once.route_point = WO_NO_POINT;
  once.flags = WO_ACTIVE;
  once.position = {-3000, 0, 0};
  EXPECT_EQ(visits(once, 7), (std::vector<std::int16_t>{0, 1, 2}));
  scenario.routes[0].point_count = 0;
  EXPECT_EQ(route_next_point(once), 0);
}

TEST_F(MovementTest, PointsAddTheOffsetPointAndArrivalFollowsTheKind) {
  WorldObject& o = tank(0);
  o.route_point = 1;
  o.relative_point = 3;
  // Point 1 at 5000, 0 plus offset point 3 at 100, 200 gives 5100, 200.
  EXPECT_EQ(route_point_position(o), (IntPoint3{5100, 200, 0}));
  struct Case {
    const char* name;
    std::uint8_t kind;
    IntPoint3 at;
    bool arrived;
  };
  // The limits are exclusive: a tank 99 away has arrived, one 100 away has not. Height counts too,
  // and a helicopter gets wider limits than a tank.
  const Case cases[] = {
      {"tank inside 100", 0, {5100 - 99, 200, 0}, true},
      {"tank at 100", 0, {5100 - 100, 200, 0}, false},
      {"tank too high", 0, {5100, 200, 20}, false},
      {"helicopter inside 500 and 50", 1, {5100 - 400, 200, 49}, true},
      {"static never", 7, {5100, 200, 0}, false},
  };
  for (const Case& c : cases) {
    o.kind = c.kind;
    o.position = c.at;
    EXPECT_EQ(route_arrived(o), c.arrived) << c.name;
  }
  o.route_point = WO_NO_POINT;
  EXPECT_TRUE(route_arrived(o));
}

TEST_F(MovementTest, SteeringTurnsByTheKindsLimit) {
  WorldObject& o = tank(0);
  o.route_point = 1;
  route_aim(o, {-1000, 0, 0});
  EXPECT_EQ(steering().heading, 0x4000);
  EXPECT_FALSE(route_steer(o, 93));
  // One call turns by at most 0x800 and returns false while heading remains; the 0x100 left below
  // fits in one turn, so the heading lands exactly and the call returns true.
  EXPECT_EQ(o.orientation.heading, 0x800);
  EXPECT_EQ(o.speed, 93);
  o.orientation.heading = 0x4000 - 0x100;
  EXPECT_TRUE(route_steer(o, 93));
  EXPECT_EQ(o.orientation.heading, 0x4000);
  EXPECT_LT(o.position.x, 0);
}

TEST_F(MovementTest, LegSpeedLivesInTheAttackModeAndPhase) {
  WorldObject& o = tank(0);
  // 1000 is 0x03E8: the low byte goes to attack_mode and the high byte to attack_phase, so writing
  // either field changes the leg speed.
  set_leg_speed(o, 1000);
  EXPECT_EQ(o.attack_mode, 0xE8);
  EXPECT_EQ(o.attack_phase, 0x03);
  o.attack_mode = 0;
  EXPECT_EQ(leg_speed(o), 0x0300);
}

TEST_F(MovementTest, AZeroCruiseSpeedStartsNoLeg) {
  WorldObject& o = tank(0);
  o.cruise_speed = 0;
  o.state = WO_STATE_TURNING;
  o.route_point = 1;
  for (std::int32_t i = 0; i < 20; ++i) route_step(o);
  EXPECT_EQ(o.position, (IntPoint3{0, 0, 0}));
}

TEST_F(MovementTest, ATankDrivesItsRouteToTheEnd) {
  WorldObject& o = tank(0);
  o.state = WO_STATE_START_ROUTE;
  ASSERT_NE(route_next_point(o), 0);
  o.state = WO_STATE_TURNING;
  std::int32_t steps = 0;
  // The step limit ends the loop if the unit never becomes idle.
  while (o.state != WO_STATE_IDLE && steps < 5000) {
    route_step(o);
    ++steps;
  }
  EXPECT_EQ(o.state, WO_STATE_IDLE);
  EXPECT_EQ(o.route_point, 2);
  EXPECT_LT(approx_dist(o.position, {5000, 5000, 0}), 100);
  EXPECT_EQ(o.speed, 0);
}

}  // namespace
