#pragma once
// Shared set-up of the combat tests: every combat module back to its
// mission-start state, and the combat share of one world step.

#include "ACTOR.h"
#include "ATTACK.h"
#include "COMBATSTUBS.h"
#include "DAMAGE.h"
#include "DEGRADE.h"
#include "FLARE.h"
#include "GUN.h"
#include "LOS_TAD.h"
#include "NPC_NPC.h"
#include "PLAYERW.h"
#include "PWEAPONS.h"
#include "PYRO.h"
#include "SIM.h"
#include "TRACE.h"

inline void combat_reset() {
  combat_log().clear();
  standin::set_ground(nullptr);
  damage_reset();
  degrade_reset();
  pyro_init();
  gun_init();
  decoys_init();
  pweapons_init();
  tad_init();
  playerw_blast_clear();
  const std::int32_t none[STATIONS] = {};
  stores_init({}, none, none);
}

// The combat share of one world step in the world step's order, then the
// line of sight and the player step's frame count.
inline void combat_world_step() {
  actor_update_all();
  weapon_update_all();
  attack_shots_update();
  tad_update(0);
  ++player_frame_count;
}
