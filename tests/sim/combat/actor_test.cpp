/*
 * Exercises how units gain and lose their drawn vehicles, how they die, and how a whole battle
 * plays out. The small cases reset the world, configure entry 2 by hand and call one function or a
 * few updates, then read the object, its slot in vehicle_pool and the combat log. The replay tests
 * instead run a scripted mission for 1200 steps and reduce it to a text trace. That trace must
 * match on a second run in the same process and in a freshly started child process, so the
 * simulation may depend on nothing but its reset state and the virtual clock.
 */
#include "ACTOR.h"

#include "AA.h"
#include "AMATH.h"
#include "ATTACK.h"
#include "combat_fixture.h"
#include "DOBJ.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "MOVEMENT.h"
#include "NPC_NPC.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "aa_writer.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The AA table is filled by encoding the demo values and decoding them again, so AA units work
// from known data and no file is read.
void reset_combat_world(std::size_t objects) {
  combat_world_reset(objects);
  (void)aa_decode(aa_encode(demo_aa_values()), aa_table());
}

std::int32_t count(const char* what) {
  std::int32_t n = 0;
  for (const CombatEvent& e : combat_log()) n += e.what == what ? 1 : 0;
  return n;
}

class ActorTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_combat_world(5); }
  // Returns entry 2, since 0 is reserved and 1 is the player. Fields not set here keep what the
  // last reset gave them, so a loop over cases has to call SetUp first.
  WorldObject& unit(std::uint8_t kind) {
    WorldObject& o = world_objects[2];
    o.kind = kind;
    o.type = 5;
    o.flags = WO_ACTIVE;
    o.state = WO_STATE_IDLE;
    return o;
  }
};

TEST_F(ActorTest, AVehicleAttachesInsideTheKindsDistance) {
  struct Case {
    const char* name;
    std::int32_t distance;
    bool had;
    bool has;
  };
  // The limit has hysteresis: attaching needs a distance below 24606, while an attached vehicle is
  // kept up to and including 24606. Without that gap a unit sitting at the limit could gain and
  // lose its vehicle on alternate steps.
  const Case cases[] = {
      {"just inside: a new vehicle", 24605, false, true},
      {"at the distance: no new vehicle", 24606, false, false},
      {"at the distance: the vehicle stays", 24606, true, true},
      {"one unit farther: it goes", 24607, true, false},
  };
  for (const Case& c : cases) {
    SetUp();
    WorldObject& o = unit(0);
    player_object.position = {0, c.distance, 0};
    // For the cases that start with a vehicle, a first check with the player at the origin
    // attaches it. The player then moves back out, so the check below decides between keeping and
    // dropping.
    if (c.had) {
      player_object.position = {0, 0, 0};
      vehicle_attach_check(o);
      player_object.position = {0, c.distance, 0};
    }
    vehicle_attach_check(o);
    EXPECT_EQ(o.vehicle != WO_NO_VEHICLE, c.has) << c.name;
  }
  SetUp();
  WorldObject& o = unit(0);
  // A hidden unit gets no vehicle, whatever the distance.
  o.engagement = WO_HIDDEN;
  vehicle_attach_check(o);
  EXPECT_EQ(o.vehicle, WO_NO_VEHICLE);
}

TEST_F(ActorTest, KillsLeaveWrecksAndReportFriendlyLosses) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint8_t engagement;
    bool result;
    // A wreck is the same pool slot with another shape: the set's base 65 plus 56, so 121.
    std::int32_t wreck;  // -1: the vehicle is gone
  };
  const Case cases[] = {
      {"friendly tank", 0, 0, true, 65 + 56},
      {"enemy tank by the player", 0x10, 0, false, 65 + 56},
      {"enemy tank by a unit", 0x10, WO_HIT_BY_UNIT, true, 65 + 56},
      {"enemy helicopter", 0x11, 0, false, -1},
      {"enemy site", 0x15, 0, false, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    WorldObject& o = unit(c.kind);
    o.engagement = c.engagement;
    vehicle_attach_check(o);
    ASSERT_NE(o.vehicle, WO_NO_VEHICLE) << c.name;
    // The slot is held by reference before the kill, so it can still be inspected once the unit
    // has given its vehicle up.
    DynamicObject& v = vehicle_pool[o.vehicle];
    EXPECT_EQ(actor_kill(o), c.result) << c.name;
    // Killing is a one-time event. The second call returns false, and the single explosion counted
    // below shows that it had no effect and that the first call did kill, even in the cases where
    // it returned false.
    EXPECT_FALSE(actor_kill(o)) << c.name;
    if (c.wreck < 0) {
      EXPECT_FALSE(v.inUse()) << c.name;
    } else {
      EXPECT_EQ(v.shape, c.wreck) << c.name;
    }
    EXPECT_EQ(count("explosion"), 1) << c.name;
  }
}

TEST_F(ActorTest, ADeadHelicopterGetsNoVehicle) {
  WorldObject& o = unit(1);
  o.flags |= WO_DESTROYED;
  vehicle_attach_check(o);
  EXPECT_EQ(o.vehicle, WO_NO_VEHICLE);
}

// The intercept has two gates in sequence: a countdown, then the player's altitude. The aircraft
// starts out destroyed and is brought back to life when both are passed.
TEST_F(ActorTest, TheInterceptWaitsForThePlayersAltitude) {
  WorldObject& mig = unit(0x14);
  mig.type = 21;
  mig.flags = WO_DESTROYED;
  mig.ammo = 4;
  player_object.position = {0, 0, 5000};
  mig_intercept_arm();
  ASSERT_GE(actor_intercept().countdown, 7680);
  // One unit below the altitude needed. Eighty updates run the countdown out, but it then rests at
  // 0 and the aircraft stays dead.
  player_object.position.z = 4999;
  for (std::int32_t step = 0; step < 80; ++step) actor_update_all();
  EXPECT_EQ(actor_intercept().countdown, 0);
  EXPECT_TRUE(mig.destroyed());
  // At exactly 5000 the next update launches: the aircraft is alive, attacks entry 1, which is the
  // player, and the countdown turns to -1 so that the launch happens once.
  player_object.position.z = 5000;
  actor_update_all();
  EXPECT_FALSE(mig.destroyed());
  EXPECT_EQ(mig.state & WO_STATE_ATTACK_AIR, WO_STATE_ATTACK_AIR);
  EXPECT_EQ(mig.target, 1);
  EXPECT_EQ(actor_intercept().countdown, -1);
  EXPECT_EQ(count("message"), 1);
  EXPECT_LE(std::abs(mig.position.x), 20000);
}

TEST_F(ActorTest, ABridgeCarriesItsTrafficAndDropsItWhenDestroyed) {
  shape_set[1].radius = 500;
  shape_set[20].radius = 200;
  // Sized up front and not grown afterwards, because the bridge keeps a pointer into it and a
  // reallocation would leave that pointer dangling.
  std::vector<SceneryRecord> records(2);
  dobj_place(records[0], 1, nullptr);  // the deck, 300 up
  records[0].position = {0, 0, 300};
  dobj_place(records[1], 20, nullptr);  // the bridge's own picture
  WorldObject& bridge = world_objects[3];
  bridge.kind = WO_KIND_STATIC;
  bridge.type = 56;
  bridge.static_record = &records[1];
  WorldObject& o = unit(0);
  o.position = {100, 0, 0};
  vehicle_attach_check(o);
  DynamicObject& v = vehicle_pool[o.vehicle];
  vehicle_motion(o, v);
  // The unit at x 100 is within the deck's radius of 500, so it rides at 450, which is 150 above
  // the deck at 300. At x 2000 it would be past the deck, and the surface there is the ground at
  // 0.
  EXPECT_EQ(v.position.z, 450);
  bool on_object = false;
  EXPECT_EQ(surface_height({2000, 0, 0}, on_object), 0);
  EXPECT_FALSE(on_object);

  (void)actor_kill(bridge);
  // Killing the bridge marks the unit on it as falling and frees the deck's record, though the
  // bridge itself points at the other one.
  EXPECT_NE(o.engagement & WO_FALLING, 0);
  EXPECT_FALSE(records[0].inUse());
  std::int32_t steps = 0;
  // The fall is spread over several motion calls, the third of which destroys the unit. The limit
  // of 10 keeps a unit that never lands from hanging the test.
  for (; steps < 10 && !o.destroyed(); ++steps) vehicle_motion(o, v);
  EXPECT_TRUE(o.destroyed());
  EXPECT_EQ(steps, 3);
}

TEST_F(ActorTest, ABadStateIsReported) {
  WorldObject& o = unit(0);
  o.state = 3;
  // The update ends the process on a state it doesn't know. EXPECT_EXIT runs the statement in a
  // child process, so the other tests carry on.
  EXPECT_EXIT(actor_update_all(), ::testing::ExitedWithCode(0), "");
}

// ---- a small mission run step by step -------------------------------------------

void build_mini_mission() {
  // Nine entries: the reserved one, the player and the seven units below.
  reset_combat_world(9);
  sim_mission.Threat = 1;
  scenario.route_points = {{0, 6000, 0}, {0, -9000, 0}, {0, -14000, 0}, {0, -8000, 0}};
  scenario.route_point_list = {0, 1, 2, 3};
  // The two sides are sent at each other. Route 0, used by entries 5 and 6, has the targets 7 and
  // 8, and route 1, used by 7 and 8, has 5 and 6. These are world indices, so reordering the unit
  // table breaks the pairing.
  scenario.route_target_list = {7, 8, 5, 6};
  scenario.routes = {RouteRecord{0, 0, 2, 2, 0, 0}, RouteRecord{0, 0, 2, 2, 2, 2}};
  scenario.side0_list = {7, 8};
  scenario.side1_list = {2, 3, 4, 5, 6};
  struct Unit {
    std::uint8_t kind, type, flags, engagement, route;
    IntPoint3 at;
  };
  const std::uint8_t armed = WO_ACTIVE | WO_WEAPONS_FREE;
  const Unit units[] = {
      {0x19, 37, armed, WO_AA_MODE, 0, {1500, 2000, 0}},
      {0x19, 38, armed, WO_AA_MODE, 0, {-1500, 2500, 0}},
      {0x16, 34, armed | WO_MISSILE_SITE, 0, 0, {0, 4000, 0}},
      {0x10, 25, armed, 0, 0, {300, 7000, 0}},
      {0x10, 26, armed, 0, 0, {-300, 7200, 0}},
      {0x00, 5, armed, 0, 1, {200, -16000, 0}},
      {0x03, 6, armed, 0, 1, {-200, -16200, 0}},
  };
  for (std::size_t i = 0; i < std::size(units); ++i) {
    // Table row i becomes entry i + 2, so the two AA guns are 2 and 3 and the missile site is 4.
    WorldObject& o = world_objects[i + 2];
    const Unit& u = units[i];
    o.kind = u.kind;
    o.type = u.type;
    o.flags = u.flags;
    o.engagement = u.engagement;
    o.route = u.route;
    o.position = u.at;
    // The site and the AA guns stay where they are, and the other units set off along their
    // routes.
    o.state = (u.flags & WO_MISSILE_SITE) != 0 || u.engagement != 0 ? WO_STATE_IDLE : WO_STATE_START_ROUTE;
    o.cruise_speed = static_cast<std::int16_t>(object_type(u.type).cruise_speed);
    o.ammo = 20;
    o.target_slot = -1;
  }
  world_objects[1].kind = 4;
  world_objects[1].speed = 120;
  player_object.angles = {0, 0, 0};
}

// The scripted player flies north over the battle at 2500.
void place_player(std::int32_t step) {
  // The position follows from the step number alone, so each run flies the same path. At step 600,
  // for example, y is -20000 + 24000 = 4000, right over the missile site.
  player_object.position = {0, -20000 + step * 40, 2500};
  world_objects[1].position = player_object.position;
}

// Rebuilds the mission from scratch, so that nothing from an earlier run can leak in, and returns
// the event log followed by the final flags, hits and position of each object.
std::string run_mini_mission(std::int32_t steps) {
  build_mini_mission();
  for (std::int32_t step = 0; step < steps; ++step) {
    place_player(step);
    // Moves the virtual clock on by a fixed 60 ticks. Real time would make the trace depend on the
    // speed of the machine.
    platform::clock_advance_ticks(60);
    combat_world_step();
  }
  std::ostringstream trace;
  for (const CombatEvent& e : combat_log())
    trace << e.what << ' ' << e.a << ' ' << e.b << ' ' << e.at.x << ' ' << e.at.y << ' ' << e.at.z << '\n';
  for (const WorldObject& o : world_objects)
    trace << "object " << int{o.flags} << ' ' << int{o.hits} << ' ' << o.position.x << ' ' << o.position.y << '\n';
  return trace.str();
}

constexpr std::int32_t kSteps = 1200;

TEST(ActorReplay, AMiniMissionFightsAndRepeatsItself) {
  const std::string first = run_mini_mission(kSteps);
  // Two empty battles would also match, so the run first has to show deaths, launches, damage and
  // hits.
  EXPECT_GT(count("dead"), 0);
  EXPECT_GT(count("launch"), 0);
  EXPECT_GT(count("damage"), 0);
  EXPECT_GT(count("unit_hit") + count("aa_hit"), 0);
  const std::string second = run_mini_mission(kSteps);
  EXPECT_EQ(first, second);

  const std::filesystem::path out = std::filesystem::temp_directory_path() / "ironvale_combat_trace.txt";
  // Clears a trace left by an earlier run, which could otherwise pass for the child's output.
  std::filesystem::remove(out);
  // The test starts its own executable again through the Linux /proc link, filtered to the one
  // test that writes the trace. A new process has a different history and may have different
  // addresses, which a repeat within one process can't show.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "COMBAT_TRACE_OUT='" + out.string() + "' '" + self +
                              "' --gtest_filter=ActorReplay.ChildWritesItsTrace > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  const std::string child((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(child, first);
  std::filesystem::remove(out);
}

TEST(ActorReplay, ChildWritesItsTrace) {
  const char* const out = std::getenv("COMBAT_TRACE_OUT");
  // In a normal run the variable is unset and the test skips itself, so the mission is written out
  // just for the parent test.
  if (out == nullptr) GTEST_SKIP() << "run by AMiniMissionFightsAndRepeatsItself";
  std::ofstream(out, std::ios::binary) << run_mini_mission(kSteps);
}

}  // namespace
