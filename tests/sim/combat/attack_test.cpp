/*
 * Exercises how units choose targets, hold their range, fire and reload, and how missile sites
 * lock on to the player. Most cases place an attacker at entry 2 and its target at entry 4, call
 * one attack function and read the attacker's state, speed, ammunition and reload. Attack runs and
 * locks are stepped in bounded loops, because their result builds up over many calls. The site
 * tests extend the same fixture with a drawn vehicle, since the lock and the site's reload live
 * there and not in the world object.
 */
#include "ATTACK.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "combat_fixture.h"
#include "DOBJ.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "MOVEMENT.h"
#include "NPC_NPC.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class AttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(6, 50);
    // Route 0 has one target, entry 4 from the list below, and route 1 has none. The cases switch
    // between them to test units with and without something to attack.
    scenario.routes = {RouteRecord{0, 0, 0, 1, 0, 0}, RouteRecord{0, 0, 0, 0, 0, 0}};
    scenario.route_target_list = {4};
  }
  // A tank at 2, weapons free, with the live object 4 of its route in range.
  static WorldObject& ready_tank() {
    WorldObject& tank = world_objects[2];
    tank.kind = 0;
    tank.type = 5;
    tank.flags = WO_ACTIVE | WO_WEAPONS_FREE;
    tank.ammo = 3;
    tank.state = WO_STATE_IDLE;
    tank.target_slot = -1;
    world_objects[4].flags = WO_ACTIVE;
    world_objects[4].position = {0, 7000, 0};
    return tank;
  }
  // A unit at 2, weapons free, on a ground attack of the live object 4.
  static WorldObject& attacker(std::uint8_t kind, std::uint8_t type, std::int16_t cruise, std::int16_t ammo,
                               const IntPoint3& at, std::uint8_t targetType) {
    WorldObject& o = world_objects[2];
    o.kind = kind;
    o.type = type;
    o.flags = WO_ACTIVE | WO_WEAPONS_FREE;
    o.cruise_speed = cruise;
    o.ammo = ammo;
    o.position = at;
    o.state = WO_STATE_ATTACK_GROUND;
    o.target = 4;
    world_objects[4].flags = WO_ACTIVE;
    world_objects[4].type = targetType;
    return o;
  }
  static std::int32_t count(const char* what) {
    std::int32_t n = 0;
    for (const CombatEvent& e : combat_log()) n += e.what == what ? 1 : 0;
    return n;
  }
};

TEST_F(AttackTest, TablesAreScaledAndBounded) {
  // Reload times are stored in steps and returned times 256, the frame factor of one step, so 120
  // lasts 120 steps at that factor.
  EXPECT_EQ(attack_reload(ATTACK_RELOAD_AFTER_PASS), 120 * 256);
  EXPECT_EQ(attack_reload(18), 6 * 256);
  // An index past the table gives 0 and doesn't read beyond it. The same holds for the lock time
  // of class 9 below.
  EXPECT_EQ(attack_reload(21), 0);
  EXPECT_EQ(attack_range(4), 11500);
  EXPECT_EQ(weapon_range(8).minimum, 327);
  EXPECT_EQ(weapon_range(10).maximum, 0);
  EXPECT_EQ(site_lock_time(4), 24);
  EXPECT_EQ(site_lock_time(9), 0);
}

TEST_F(AttackTest, AGroundVehicleHoldsItsWeaponsRange) {
  WorldObject& tank = attacker(0, 4, 96, 5, {0, 0, 0}, 5);  // weapon class 8: {327, 8202}
  tank.reload = 1000;
  WorldObject& target = world_objects[4];
  struct Case {
    const char* name;
    std::int32_t distance;
    std::int16_t speed;
  };
  // The bands follow from the weapon's minimum of 327. Beyond 327 + 819 = 1146 the tank drives at
  // its cruise speed of 96, from there down to 450 it creeps at a quarter of it, 24, and at 327 +
  // 122 = 449 or nearer it reverses at half, -48.
  const Case cases[] = {
      {"beyond its maximum it closes", 9000, 96},
      {"outside min + 819 it closes", 327 + 820, 96},
      {"at min + 819 it creeps", 327 + 819, 24},
      {"just outside min + 122 it creeps", 327 + 123, 24},
      {"at min + 122 it backs away", 327 + 122, -48},
      {"inside its minimum it backs away", 200, -48},
  };
  for (const Case& c : cases) {
    // The pose is restored for each case, so that movement or turning in one can't change the
    // distance in the next.
    tank.position = {0, 0, 0};
    tank.orientation = {0, 0, 0};
    target.position = {0, c.distance, 0};
    attack_ground(tank, nullptr);
    EXPECT_EQ(tank.speed, c.speed) << c.name;
  }
}

TEST_F(AttackTest, AnAttackStartsOnlyOnALiveTargetInRange) {
  WorldObject& tank = ready_tank();
  // The result tells the cases apart: 2 when an attack has just begun, 1 when one is already under
  // way, 0 when there is none. The attack bit is added to the idle state and doesn't replace it.
  EXPECT_EQ(attack_check(tank, nullptr, true), 2);
  EXPECT_EQ(tank.state, WO_STATE_ATTACK_GROUND | WO_STATE_IDLE);
  EXPECT_EQ(attack_check(tank, nullptr, true), 1);

  WorldObject& lonely = world_objects[3];
  // Copies the armed tank, then clears its attack state and target, so that the new unit has to
  // find a target through its own route.
  lonely = tank;
  lonely.state = WO_STATE_IDLE;
  lonely.target = 0;
  lonely.route = 1;  // a route without targets
  EXPECT_EQ(attack_check(lonely, nullptr, true), 0);
  lonely.route = 0;
  // The tank's target was in range at 7000, and 9000 is too far.
  world_objects[4].position = {0, 9000, 0};
  EXPECT_EQ(attack_check(lonely, nullptr, true), 0);
  world_objects[4].flags |= WO_DESTROYED;
  EXPECT_EQ(attack_acquire(lonely), 0);
}

TEST_F(AttackTest, TheReservedEntryIsNeverATarget) {
  WorldObject& tank = ready_tank();
  // Index 0 is a valid array position but stands for no object, so a list holding just 0 counts as
  // empty, and firing takes up no shot.
  scenario.route_target_list = {0};
  EXPECT_EQ(attack_check(tank, nullptr, true), 0);
  attack_shot_fire(tank);
  EXPECT_EQ(attack_shots()[0].flags, 0);
  scenario.routes[0].target_count = 2;
  // The reserved entry is passed over and the search goes on to 4.
  scenario.route_target_list = {0, 4};
  EXPECT_EQ(attack_acquire(tank), 2);
  EXPECT_EQ(tank.target, 4);
}

TEST_F(AttackTest, AnEnemyAircraftMakesPassesAndFires) {
  WorldObject& jet = attacker(0x14, 20, 1352, 2, {0, -20000, 3000}, 5);
  WorldObject& target = world_objects[4];
  // The shape is the base 65 plus the unit's type, here 20.
  const std::int32_t v = vehicle_alloc(85, jet.position);
  jet.vehicle = static_cast<std::uint8_t>(v);
  WorldObject& tank = world_objects[3];
  tank.vehicle = static_cast<std::uint8_t>(vehicle_alloc(70, target.position));
  target.vehicle = tank.vehicle;
  std::vector<std::uint8_t> modes;
  // Runs until both rounds are spent. The limit of 2000 steps turns an aircraft that never fires
  // into a failed check instead of a hang.
  for (std::int32_t step = 0; step < 2000 && jet.ammo > 0; ++step) {
    attack_ground(jet, &vehicle_pool[static_cast<std::size_t>(v)]);
    // A shot can end the attack or destroy the target, so both are restored after each step to
    // keep the passes coming.
    jet.state = WO_STATE_ATTACK_GROUND;
    target.flags = WO_ACTIVE;  // every shot misses
    // Records a mode when it changes, so the list shows the order of the phases and not how long
    // each lasted.
    if (modes.empty() || modes.back() != jet.attack_mode) modes.push_back(jet.attack_mode);
  }
  EXPECT_EQ(jet.ammo, 0);
  ASSERT_GE(modes.size(), 2U);
  EXPECT_EQ(modes.front(), 8);
  EXPECT_NE(std::find(modes.begin(), modes.end(), 9), modes.end());
}

TEST_F(AttackTest, AHelicopterFiresFromAfarAndStrafesUpClose) {
  WorldObject& heli = attacker(0x11, 23, 312, 4, {0, -3000, 500}, 53);  // at a tent: soft
  WorldObject& target = world_objects[4];
  DynamicObject& v = vehicle_pool[static_cast<std::size_t>(vehicle_alloc(88, heli.position))];
  heli.vehicle = 0;
  attack_ground(heli, &v);
  // From 3000 away the first call already fires: ammunition falls from 4 to 3 and the long reload
  // starts.
  EXPECT_EQ(heli.attack_mode, 2);
  EXPECT_EQ(heli.ammo, 3);
  EXPECT_EQ(heli.reload, attack_reload(ATTACK_RELOAD_AFTER_PASS) - 256);  // counted down once

  heli.state = WO_STATE_ATTACK_GROUND;
  heli.attack_mode = 2;
  // Set up on the verge of the strafe, which the next call enters as phase 9. Entering it clears
  // the 1000 still left on the reload, so the burst is fired within that same call.
  heli.attack_phase = 8;
  heli.position = {0, -100, 60};  // 120 away in three dimensions
  heli.orientation = {0, 0, 0};
  heli.target = 4;
  heli.reload = 1000;  // cleared once when the strafe begins
  target.flags = WO_ACTIVE;
  attack_ground(heli, &v);
  EXPECT_EQ(heli.attack_phase, 9);
  EXPECT_EQ(heli.ammo, 2);
  EXPECT_EQ(heli.reload, attack_reload(ATTACK_RELOAD_AFTER_BURST) - 256);

  // The phase is left at 9, so this call continues the strafe and doesn't clear the reload again.
  // Nothing is fired and the ammunition stays at 2.
  heli.state = WO_STATE_ATTACK_GROUND;
  heli.attack_mode = 2;
  heli.target = 4;
  heli.position = {0, -100, 60};
  target.flags = WO_ACTIVE;
  attack_ground(heli, &v);  // reloading: the nose stays down for the pass
  EXPECT_EQ(v.state.vehicle.pitch_offset, -5460);
  EXPECT_EQ(heli.ammo, 2);
}

class SiteTest : public AttackTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first: it resets the world, which would throw away the vehicle
    // allocated below.
    AttackTest::SetUp();
    site_ = &world_objects[2];
    site_->kind = 0x16;
    site_->type = 34;  // SA-6: weapon class 4, lock 24
    site_->flags = WO_ACTIVE | WO_WEAPONS_FREE | WO_MISSILE_SITE;
    const std::int32_t v = vehicle_alloc(99, site_->position);
    site_->vehicle = static_cast<std::uint8_t>(v);
    vehicle_ = &vehicle_pool[static_cast<std::size_t>(v)];
    vehicle_->flags |= DO_TRACKED;
    // The full lock time of weapon class 4, counted down to 0 by the site's updates.
    vehicle_->lock = 24;
  }
  // Returns the number of the update on which the lock reached 0, or -1 if 100 updates weren't
  // enough. The lock has to start above 0, or the first frame would count as success.
  std::int32_t frames_to_lock() {
    for (std::int32_t frame = 1; frame <= 100; ++frame) {
      missile_site_update(*site_, vehicle_);
      if (vehicle_->lock == 0) return frame;
    }
    return -1;
  }
  WorldObject* site_ = nullptr;
  DynamicObject* vehicle_ = nullptr;
};

TEST_F(SiteTest, TheLockTakesTwoFramesOrTwentyFourWithTheEcmPod) {
  player_object.position = {0, 8000, 2000};
  EXPECT_EQ(frames_to_lock(), 2);
  // The launch comes in the same update that completes the lock, and the vehicle then starts
  // reloading.
  EXPECT_EQ(count("launch"), 1);
  EXPECT_EQ(vehicle_->reload, attack_reload(1));
  // Restores the lock to 24 and empties the log. With the pod aboard the lock falls by one a
  // frame, hence 24 frames.
  SetUp();
  player_object.position = {0, 8000, 2000};
  store_counts()[STORE_ECM] = 1;
  EXPECT_EQ(frames_to_lock(), 24);
}

TEST_F(SiteTest, ALowPlayerOrAnUnseenSiteIsNeverLocked) {
  // At a distance of 8000 the player has to be at 500 or higher to be seen, and 400 hides him.
  player_object.position = {0, 8000, 400};  // below 8000 / 16
  EXPECT_EQ(frames_to_lock(), -1);
  player_object.position = {0, 8000, 2000};
  // Now the player is high enough, but the site isn't being tracked, which blocks the lock by
  // itself.
  vehicle_->flags &= ~DO_TRACKED;
  EXPECT_EQ(frames_to_lock(), -1);
  EXPECT_EQ(vehicle_->lock, 24);
}

TEST_F(SiteTest, OnlyTheSiteClassesAct) {
  site_->type = 37;  // weapon class 10: not a site class
  player_object.position = {0, 8000, 2000};
  EXPECT_EQ(frames_to_lock(), -1);
  EXPECT_EQ(count("launch"), 0);
}

TEST_F(AttackTest, ATracerClimbsHomesAndEnds) {
  WorldObject& gun = world_objects[2];
  gun.kind = 0x19;
  gun.type = 31;
  gun.engagement = WO_SHOT_MODE;
  gun.target_slot = -1;
  WorldObject& target = world_objects[4];
  target.flags = WO_ACTIVE;
  // The gun is given no target of its own. Entry 4 is the one entry in the target list.
  target.position = {0, 20000, 0};
  attack_shot_fire(gun);
  // The hit is settled at the moment of firing. The shot that flies afterwards shows the tracer
  // and has no say in the result.
  EXPECT_TRUE(target.destroyed());
  const AttackShot& shot = attack_shots()[0];
  ASSERT_EQ(shot.state, 1);
  // The arc rises to 5000 for a target 20000 away.
  EXPECT_EQ(shot.arc_height, 5000);
  bool homed = false;
  std::int32_t step = 0;
  // State 1 is the climb, held to at most 7000, and state 2 the homing. Flags of 0 mean that the
  // shot has ended and its entry is free.
  for (; step < 1000 && shot.flags != 0; ++step) {
    attack_shots_update();
    homed |= shot.state == 2;
    if (shot.state == 1) {
      EXPECT_LE(shot.position.z, 5000 + 2000);
    }
  }
  EXPECT_TRUE(homed);
  EXPECT_EQ(shot.flags, 0);
}

}  // namespace
