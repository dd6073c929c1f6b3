/*
 * Checks combat between units and from units at the player: weapon quotas, hit chances, delayed
 * kills, visible shots, missiles, shells and decoys. A shot either flies as a weapon record,
 * advanced by weapon_update_all, or becomes a pending kill counted down by npc_kills_update.
 * Outcomes are read from the event log, the objects' flags and the quotas, which return to full
 * when a weapon ends.
 */
#include "NPC_NPC.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "combat_fixture.h"
#include "DOBJ.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "NPC_PLYR.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"

#include <gtest/gtest.h>

namespace {

class NpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combat_world_reset(12, 50);
    for (std::size_t i = 2; i < world_objects.size(); ++i) {
      WorldObject& o = world_objects[i];
      o.kind = 0;
      o.type = 5;  // armour with weapon class 1
      o.flags = WO_ACTIVE;
      // Units stand 1000 apart along x, so the distance between two of them is their index
      // difference times 1000.
      o.position = {static_cast<std::int32_t>(i) * 1000, 0, 0};
    }
  }
  static std::int32_t count(const char* what) {
    std::int32_t n = 0;
    for (const CombatEvent& e : combat_log()) n += e.what == what ? 1 : 0;
    return n;
  }
  // Gives the unit a vehicle in the pool, which the tests of visible shots use for both shooter
  // and victim.
  static DynamicObject& attach(WorldObject& o) {
    const std::int32_t v = vehicle_alloc(static_cast<std::uint16_t>(65 + o.type), o.position);
    o.vehicle = static_cast<std::uint8_t>(v);
    return vehicle_pool[static_cast<std::size_t>(v)];
  }
};

TEST_F(NpcTest, EachOwnerKindHasAQuotaOfEight) {
  for (std::int32_t i = 0; i < WEAPON_QUOTA; ++i) EXPECT_GE(weapon_alloc(OWNER_UNIT_AT_PLAYER), 0);
  EXPECT_EQ(weapon_alloc(OWNER_UNIT_AT_PLAYER), -1);
  EXPECT_GE(weapon_alloc(OWNER_PLAYER), 0);
  // Takes no argument: it gives back the player's slot just allocated, while the units' quota
  // stays used up.
  weapon_free();
  EXPECT_EQ(weapon_quota(OWNER_PLAYER), WEAPON_QUOTA);
  EXPECT_EQ(weapon_quota(OWNER_UNIT_AT_PLAYER), 0);
}

TEST_F(NpcTest, HitTablesAndRolls) {
  EXPECT_EQ(hit_percentage(2, 0), 20);
  EXPECT_EQ(hit_percentage(13, 4), 75);
  EXPECT_EQ(hit_percentage(21, 0), 0);
  EXPECT_EQ(weapon_class_data(5).homing_time, 120);
  std::int32_t hits = 0;
  // 100 percent must hit on every roll and 0 percent on none, so the result does not depend on the
  // random sequence.
  for (std::int32_t i = 0; i < 4096; ++i) hits += hit_roll(100) ? 1 : 0;
  EXPECT_EQ(hits, 4096);
  for (std::int32_t i = 0; i < 4096; ++i) EXPECT_FALSE(hit_roll(0));
}

TEST_F(NpcTest, ASixthPendingKillCarriesOutTheNearestAtOnce) {
  // Objects 2 to 6 get these countdowns and fill the table. The sixth entry forces out the
  // smallest, 3, so object 3 dies at once and object 8 takes its place with 4. Four updates later
  // object 8 is dead, while object 6, which began with 5, has one left.
  const std::int32_t countdowns[] = {9, 3, 7, 12, 5};
  for (std::int32_t i = 0; i < 5; ++i) pending_kill_add(world_objects[2 + i], countdowns[i], 1);
  EXPECT_EQ(count("dead"), 0);
  pending_kill_add(world_objects[8], 4, 1);
  EXPECT_TRUE(world_objects[3].destroyed());
  EXPECT_EQ(count("dead"), 1);
  for (std::int32_t step = 0; step < 4; ++step) npc_kills_update();
  EXPECT_TRUE(world_objects[8].destroyed());
  EXPECT_FALSE(world_objects[6].destroyed());
}

TEST_F(NpcTest, AnUnseenHitKillsAfterItsCountdown) {
  WorldObject& attacker = world_objects[2];
  attacker.type = 4;  // class 8 against armour: 60 %
  WorldObject& victim = world_objects[5];  // 3000 away: countdown 3000 >> 7 = 23, capped at 20, + 1
  random_reset();
  bool hit = false;
  // A single shot may miss at 60 percent, so it is repeated until the first hit.
  for (std::int32_t i = 0; i < 20 && !hit; ++i) hit = npc_shoot_direct(attacker, victim);
  ASSERT_TRUE(hit);
  EXPECT_NE(victim.flags & WO_KILL_PENDING, 0);
  EXPECT_NE(victim.engagement & WO_HIT_BY_UNIT, 0);
  // Shooting at a victim whose kill is already pending reports a hit again.
  EXPECT_TRUE(npc_shoot_direct(attacker, victim));
  // The countdown is 21, so the victim survives twenty updates and dies on the next one.
  for (std::int32_t step = 0; step < 20; ++step) npc_kills_update();
  EXPECT_FALSE(victim.destroyed());
  npc_kills_update();
  EXPECT_TRUE(victim.destroyed());
}

TEST_F(NpcTest, AVisibleShotFliesToItsVictimAndAnInboundOneFallsBackToAPendingKill) {
  WorldObject& attacker = world_objects[2];
  WorldObject& victim = world_objects[4];
  WorldObject& second = world_objects[3];
  attach(attacker);
  DynamicObject& target_vehicle = attach(victim);
  attach(second);
  attacker.speed = 200;
  ASSERT_TRUE(npc_shoot_weapon(attacker, victim, 0));
  EXPECT_NE(target_vehicle.flags & DO_INBOUND, 0);
  EXPECT_EQ(count("unit_shot"), 1);

  // A second shot at the same victim cannot fly: it kills through a pending kill of 10.
  WorldObject& other = world_objects[6];
  attach(other);
  target_vehicle.flags |= DO_INBOUND;
  second.flags = WO_ACTIVE;
  // Marks the vehicle as if a weapon were already on its way to it, which makes the shot from the
  // other unit take the pending kill.
  vehicle_pool[second.vehicle].flags |= DO_INBOUND;
  ASSERT_TRUE(npc_shoot_weapon(other, second, 0));
  bool pending = false;
  for (const PendingKill& p : pending_kills()) pending |= p.victim == &second && p.countdown == 10;
  EXPECT_TRUE(pending);

  // The impact destroys the victim, clears the inbound mark and returns the weapon to the quota;
  // the step limit guards against a shot that never arrives.
  for (std::int32_t step = 0; step < 200 && !victim.destroyed(); ++step) weapon_update_all();
  EXPECT_TRUE(victim.destroyed());
  EXPECT_EQ(target_vehicle.flags & DO_INBOUND, 0);
  EXPECT_EQ(weapon_quota(OWNER_UNIT_AT_UNIT), WEAPON_QUOTA);
}

TEST_F(NpcTest, AShotWhoseVictimsVehicleWentElsewhereEnds) {
  WorldObject& attacker = world_objects[2];
  WorldObject& victim = world_objects[4];
  attach(attacker);
  DynamicObject& v = attach(victim);
  ASSERT_TRUE(npc_shoot_weapon(attacker, victim, 0));
  dobj_free(v);
  // The shot's target no longer has a vehicle, so one update must end the shot and free its quota
  // without a kill.
  victim.vehicle = WO_NO_VEHICLE;
  weapon_update_all();
  EXPECT_EQ(weapon_quota(OWNER_UNIT_AT_UNIT), WEAPON_QUOTA);
  EXPECT_FALSE(victim.destroyed());
}

// A missile launched at a player straight ahead: its fate by threat level.
std::string missile_fate(std::int16_t threat, std::int32_t player_y) {
  sim_mission.Threat = threat;
  WorldObject& site = world_objects[2];
  site.kind = 0x16;
  site.type = 34;
  site.speed = 400;
  site.orientation = {0, 0, 0};
  player_object.position = {0, player_y, 0};
  EXPECT_TRUE(missile_launch(site, 1));
  // The whole log is searched after each step, so it must hold no missile event from an earlier
  // launch when this function is called.
  for (std::int32_t step = 0; step < 400; ++step) {
    weapon_update_all();
    for (const CombatEvent& e : combat_log()) {
      if (e.what == "missile_hit") return "hit";
      if (e.what == "missile_lost") return "lost";
    }
  }
  return "flying";
}

TEST_F(NpcTest, AHomingMissileLosesItsLockByChanceOnlyAtThreatZero) {
  random_reset();
  // Uses up the hit that is ignored, so that the missile's own hit is logged as damage.
  damage_apply(0, PART_FUSELAGE);  // a mission's first hit does nothing
  EXPECT_EQ(missile_fate(1, 60000), "hit");
  EXPECT_EQ(count("damage"), 1);
  std::int32_t lost = 0;
  for (std::int32_t run = 0; run < 8; ++run) {
    SetUp();
    // Each run skips a different number of draws, so the eight launches do not repeat the same
    // chances.
    random_skip(run * 97);
    lost += missile_fate(0, 60000) == "lost" ? 1 : 0;
  }
  EXPECT_GT(lost, 0);
}

TEST_F(NpcTest, AnAntiAircraftShellFliesItsTimeAndDoesNoDamage) {
  WorldObject& site = world_objects[2];
  site.kind = 0x19;
  site.type = 37;
  player_object.position = {3000, 3000, 2000};
  ASSERT_TRUE(aa_shell_at_player(site));
  EXPECT_NE(site.orientation.heading, 0);
  std::int32_t steps = 0;
  // The shell's flight is timed by its quota slot: the loop ends on the update that frees it.
  while (weapon_quota(OWNER_UNIT_AT_PLAYER) < WEAPON_QUOTA && steps < 100) {
    weapon_update_all();
    ++steps;
  }
  EXPECT_EQ(steps, 36);
  EXPECT_EQ(count("damage"), 0);
  EXPECT_EQ(count("rwr"), 0);
}

TEST_F(NpcTest, ADecoyCanSeduceAMissile) {
  std::int32_t fooled = 0;
  for (std::int32_t run = 0; run < 10; ++run) {
    SetUp();
    random_skip(run * 31);
    store_counts()[STORE_FLARES] = 30;
    sim_mission.Threat = 2;
    WorldObject& site = world_objects[2];
    site.kind = 0x15;
    site.type = 35;
    site.speed = 400;
    player_object.position = {0, 20000, 6000};
    ASSERT_TRUE(missile_launch(site, 4));
    for (std::int32_t step = 0; step < 300; ++step) {
      // A release is tried on 60 of the 300 steps with 30 flares in stock, so a refused one is no
      // failure and the result is ignored.
      if (step % 5 == 0) (void)flare_release();
      decoy_update();
      weapon_update_all();
    }
    fooled += count("missile_decoyed");
  }
  // Being fooled is a matter of chance, so one decoyed missile in ten runs is enough.
  EXPECT_GT(fooled, 0);
}

}  // namespace
