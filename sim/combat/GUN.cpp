/*
 * Fires the cannon in bursts of four shells, moves them and tracks the barrel's heat. Each shell
 * uses an effect record for its place and shape, and the Shell at the same index of the ring for
 * its motion and stage. Whether and where it meets the ground is worked out once, at firing;
 * afterwards a countdown carries it from flight to impact, fading and release. Every step must
 * call either gun_fire or gun_cool, because both store the aircraft's pose from which the next
 * burst is spread.
 */
#include "GUN.h"

#include "AMATH.h"
#include "DOBJ.h"
#include "SEEK.h"
#include "SIM.h"
#include "SCENE.h"
#include "SIMSTUBS.h"
#include "SX_NEW.h"
#include "TRACE.h"
#include "WLOADE.h"
#include "m_matrix.h"
#include "m_wrap.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::int32_t kBurstShift = 2;
constexpr std::int32_t kBurst = 1 << kBurstShift;
constexpr IntPoint3 kMuzzle{0, 145, -30};
constexpr std::uint32_t kCannonSound = 6;
constexpr std::int32_t kShellShape = 88, kImpactShape = 86, kImpactFade = 87;
constexpr std::int32_t kJamMessage = 1283;

enum Stage : std::uint8_t { FREE = 0, FLYING = 1, IMPACT = 2, FADING = 3 };

// What a shell keeps beside its effect record.
struct Shell {
  IntPoint3 velocity{0, 0, 0};
  IntPoint3 impact{0, 0, 0};
  // Steps left in the present stage, which ends when the count falls below 0.
  std::int8_t life = 0;
  Stage stage = FREE;
};

struct Gun {
  std::int16_t heat = 0;
  bool jammed = false;
  SoundHandle sound = SOUND_NONE;
  IntPoint3 last_position{0, 0, 0};
  IntEulerAngles last_angles{0, 0, 0};
  std::array<Shell, EFFECT_RING_SIZE> shells{};
  std::vector<const DrawRecord*> ground;
  std::vector<const DrawRecord*> air;
};

Gun& gun() {
  static Gun g;
  return g;
}

[[nodiscard]] std::uint16_t shell_shape(std::int32_t relative) { return static_cast<std::uint16_t>(player_shape + relative); }

void remember_player() {
  gun().last_position = player_object.position;
  gun().last_angles = player_object.angles;
}

[[nodiscard]] IntPoint3 turned(const IntPoint3& body, const IntEulerAngles& angles) {
  FixedRotation r;
  r.setAngles(angles);
  IntPoint3 out;
  rotation_apply(body, r, out);
  return out;
}

[[nodiscard]] std::int16_t angle16(std::int32_t a) { return wrap::low16(a); }

void spawn_shell(std::int32_t i, const IntPoint3& muzzle, const IntEulerAngles& angles) {
  EffectRecord* record = effect_alloc();
  if (record == nullptr) return;
  dobj_set_shape(*record, shell_shape(kShellShape));
  // The record's place in the ring selects its Shell, so both arrays must have the same size and
  // order.
  Shell& s = gun().shells[static_cast<std::size_t>(record - effect_ring.data())];
  IntPoint3 direction;
  direction_from_angles(direction, angles);
  // An eighth of the direction per step: a component of 16384 gives a speed of 2048.
  s.velocity = {wrap::sar(direction.x, 3), wrap::sar(direction.y, 3), wrap::sar(direction.z, 3)};
  // The ground is searched over 20 steps of flight.
  const IntPoint3 ahead{wrap::add(muzzle.x, s.velocity.x * 20), wrap::add(muzzle.y, s.velocity.y * 20),
                        wrap::add(muzzle.z, s.velocity.z * 20)};
  // Makes up for the unequal head starts below: 512 units more for each later shell of the burst.
  const std::int32_t spacing = (2048 >> kBurstShift) * i;
  IntPoint3 hit{0, 0, 0};
  if (terrain_line_blocked(muzzle, ahead, hit)) {
    // Lifts the puff 2 units clear of the ground.
    hit.z = wrap::add(hit.z, 2);
    const std::int32_t reach = vec2_length({wrap::sub(hit.x, muzzle.x), wrap::sub(hit.y, muzzle.y), 0});
    // Flight steps at 2048 units each, from the horizontal distance. With the ground 6000 away,
    // shell 0 gets 6000 >> 11 = 2 steps and shell 3 gets 7536 >> 11 = 3. The cap fits the 8-bit
    // life.
    s.life = static_cast<std::int8_t>(std::min(127, (reach + spacing) >> 11));
    s.impact = hit;
  } else {
    // Without a hit the life comes to 8 steps for all four shells, as the spacing is lost in the
    // shift.
    s.life = static_cast<std::int8_t>((16384 + spacing) >> 11);
    s.impact = {0, 0, GUN_NO_IMPACT};
  }
  // Shell 0 starts a full step ahead of its muzzle point and shell 3 a quarter step, so the burst
  // forms a line instead of a clump.
  record->position = {wrap::add(muzzle.x, s.velocity.x * (kBurst - i) / kBurst),
                      wrap::add(muzzle.y, s.velocity.y * (kBurst - i) / kBurst),
                      wrap::add(muzzle.z, s.velocity.z * (kBurst - i) / kBurst)};
  record->angles = angles;
  s.stage = FLYING;
}

void free_shell(EffectRecord& record, Shell& s) {
  s.stage = FREE;
  dobj_free(record);
}

// A shell with life 2 moves on two steps and turns into its impact on the third. Impact and fading
// last two steps each, since both start at life 1.
void shell_step(EffectRecord& record, Shell& s) {
  --s.life;
  switch (s.stage) {
    case FLYING:
      if (s.life >= 0) {
        vec3_add_a(record.position, s.velocity);
        gun().air.push_back(&record);
      } else if (s.impact.z != GUN_NO_IMPACT) {
        s.stage = IMPACT;
        record.position = s.impact;
        s.life = 1;
        dobj_set_shape(record, shell_shape(kImpactShape));
        // Listed just in the step of arrival, so one shell is reported as an impact once.
        gun().ground.push_back(&record);
      } else {
        free_shell(record, s);
      }
      break;
    case IMPACT:
      if (s.life < 0) {
        s.stage = FADING;
        s.life = 1;
        dobj_set_shape(record, shell_shape(random12() % 100 >= 50 ? kImpactShape : kImpactFade));
      }
      break;
    case FADING:
      if (s.life < 0) free_shell(record, s);
      break;
    default: break;
  }
}

}  // namespace

void gun_init() {
  Gun& g = gun();
  g.heat = 0;
  g.jammed = false;
  g.sound = SOUND_NONE;
  g.shells.fill(Shell{});
  g.ground.clear();
  g.air.clear();
  // Without this the first burst would be spread from wherever the aircraft was last remembered.
  remember_player();
}

void gun_fire() {
  Gun& g = gun();
  SFX& sfx = sound_effects();
  // Starts the sound again after it has finished, so that bursts do not pile up copies of it.
  if (g.sound == SOUND_NONE || sfx.isDone(g.sound)) g.sound = sfx.play(kCannonSound);
  // One firing step adds as much heat as 15 cooling steps remove.
  g.heat = static_cast<std::int16_t>(std::min(32767, g.heat + 30));
  const IntPoint3 start = [&] {
    IntPoint3 p = turned(kMuzzle, g.last_angles);
    vec3_add_a(p, g.last_position);
    return p;
  }();
  IntPoint3 end = turned(kMuzzle, player_object.angles);
  vec3_add_a(end, player_object.position);
  std::array<Ramp, 6> ramps;
  const std::int32_t ends[3] = {wrap::sub(end.x, start.x), wrap::sub(end.y, start.y), wrap::sub(end.z, start.z)};
  // The ramps hold 16-bit offsets from the start point, not world positions, which would not fit.
  for (std::size_t a = 0; a < 3; ++a) ramp_init(ramps[a], 0, 0, kBurst, wrap::low16(ends[a]));
  const std::int32_t from[3] = {g.last_angles.pitch, g.last_angles.roll, g.last_angles.heading};
  const std::int32_t to[3] = {player_object.angles.pitch, player_object.angles.roll, player_object.angles.heading};
  for (std::size_t a = 0; a < 3; ++a) {
    const std::int16_t f = angle16(from[a]);
    // The turn is a 16-bit difference, so going from 0xFF00 to 0x0100 counts as +512 and not as
    // nearly a full turn back.
    ramp_init(ramps[3 + a], 0, f, kBurst, static_cast<std::int16_t>(f + angle16(wrap::sub(to[a], from[a]))));
  }
  for (std::int32_t i = 0; i < kBurst; ++i) {
    // Runs from 1 to 4: the last shell leaves from the present muzzle, and the old one is skipped
    // because the previous burst ended there.
    const std::int16_t x = static_cast<std::int16_t>(i + 1);
    const IntPoint3 muzzle{wrap::add(start.x, ramp_at(ramps[0], x)), wrap::add(start.y, ramp_at(ramps[1], x)),
                           wrap::add(start.z, ramp_at(ramps[2], x))};
    const IntEulerAngles angles{ramp_at(ramps[3], x) & 0xFFFF, ramp_at(ramps[4], x) & 0xFFFF,
                                ramp_at(ramps[5], x) & 0xFFFF};
    spawn_shell(i, muzzle, angles);
  }
  combat_record("cannon", g.heat);
  remember_player();
}

void gun_cool() {
  Gun& g = gun();
  if (g.heat > 0) g.heat = static_cast<std::int16_t>(std::max(0, g.heat - 2));
  remember_player();
}

std::int16_t gun_heat() { return gun().heat; }

// From cold, 24 firing steps bring the heat to 720, where each check may jam the gun; above 1200
// it jams for certain. A jam lasts until the heat is below 700, so one at 720 clears after 11
// cooling steps. The message is posted when the jam begins, not on later checks.
bool gun_jam_check() {
  Gun& g = gun();
  if (unlimited_ammunition() || !sim_damage_on()) return false;
  if (g.jammed) {
    g.jammed = g.heat >= 700;
    return g.jammed;
  }
  if ((g.heat > 700 && g.heat < 1200 && random12() < 410) || g.heat > 1200) {
    g.jammed = true;
    context_message(kJamMessage, 1);
  }
  return g.jammed;
}

void gun_shells_update() {
  Gun& g = gun();
  g.ground.clear();
  g.air.clear();
  for (std::size_t i = 0; i < effect_ring.size(); ++i) {
    Shell& s = g.shells[i];
    if (s.stage == FREE) continue;
    // The effect record is no longer in use, so the shell lets go of it without freeing it again.
    if (!effect_ring[i].inUse()) {
      s.stage = FREE;
      continue;
    }
    shell_step(effect_ring[i], s);
  }
  // Impacts go before shells in flight: 10 impacts and 60 in flight leave 54 of the latter.
  if (g.ground.size() + g.air.size() > GUN_SHELL_LIMIT) g.air.resize(GUN_SHELL_LIMIT - std::min<std::size_t>(g.ground.size(), GUN_SHELL_LIMIT));
  if (g.ground.size() > GUN_SHELL_LIMIT) g.ground.resize(GUN_SHELL_LIMIT);
}

const std::vector<const DrawRecord*>& gun_shells_ground() { return gun().ground; }
const std::vector<const DrawRecord*>& gun_shells_air() { return gun().air; }
