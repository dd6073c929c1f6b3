/*
 * Runs explosions, debris, smoke and fires in a fixed pool of records; when the pool is full, new
 * effects are dropped. pyro_explosion and pyro_small take records and set their kind, and
 * pyro_update ages those in use and calls the step function for the kind, which animates or moves
 * the record, turns it into smoke or frees it. Cluster and napalm steps call pyro_explosion again
 * and set the player's blast, so that one impact spreads over several steps.
 */
#include "PYRO.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "DAMAGE.h"
#include "DOBJ.h"
#include "DUMMY.h"
#include "PLAYERW.h"
#include "SIM.h"
#include "SX_NEW.h"
#include "TIME.h"
#include "TRACE.h"
#include "m_wrap.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Shapes, relative to the shape-set base.
constexpr std::int32_t kPuffShape = 91, kEngineSmokeShape = 119;
constexpr std::int32_t kFireShape = 111, kBlastShape = 112, kSmokeAfterFire = 113, kBlastB = 114;
constexpr std::int32_t kStaticShape = 117, kSmokeShape = 120, kLastSmoke = 121;
constexpr std::uint32_t kClusterSound = 17;

// A run of consecutive shapes: {4, 97} stands for 97 to 100.
struct DebrisRange {
  std::int32_t count;
  std::int32_t first;
};
constexpr DebrisRange kDefaultDebris{6, 101};

struct Pyro {
  std::array<PyroRecord, PYRO_RECORDS> records;
  // Shared by all napalm fires: set when one starts or spreads, cleared when a main fire burns
  // out. Spreading fires go on only while it is set.
  bool napalm = false;
  std::array<std::uint32_t, 2> engine_next{0, 0};
};

Pyro& pyro() {
  static Pyro p;
  return p;
}

[[nodiscard]] std::uint16_t base_shape(std::int32_t relative) {
  return static_cast<std::uint16_t>(player_shape + relative);
}

[[nodiscard]] DebrisRange debris_of(std::uint16_t shape) {
  if (shape == 0) return kDefaultDebris;
  switch (shape_kind(shape)) {
    case 0: return {4, 97};
    case 1: case 3: case 5: return {5, 92};
    case 7: return {4, 107};
    default: return kDefaultDebris;
  }
}

[[nodiscard]] std::uint32_t explosion_sound() { return 18 + random12() % 3; }

void throw_debris(const IntPoint3& at, DebrisRange range, std::int32_t count, std::int32_t pitch, std::int32_t speed,
                  std::int32_t speed_spread) {
  // Pitch comes out between pitch - 4094 and pitch, and speed between speed and speed +
  // speed_spread - 1. A full pool ends the throw early without an error.
  for (std::int32_t i = 0; i < count; ++i) {
    PyroRecord* r = pyro_alloc(base_shape(range.first + random12() % range.count), at);
    if (r == nullptr) return;
    r->angles.pitch = (pitch - random12() % 4095) & 0xFFFF;
    r->angles.heading = (random12() << 4) & 0xFFFF;
    r->kind = PYRO_DEBRIS;
    r->speed = static_cast<std::int16_t>(speed + random12() % speed_spread);
  }
}

// Advances the frame once per 256 of age; true when it advanced.
[[nodiscard]] bool frame_tick(PyroRecord& r) {
  if (r.age < 256) return false;
  // Steps that use this function see age as the time since the last frame; debris, puffs and smoke
  // do not call it and see a running age.
  r.age = 0;
  r.setFrame(r.frame() + 1);
  return true;
}

[[nodiscard]] bool sequence_over(const PyroRecord& r) { return r.frame() >= shape_sequence_frames(r.shape, 0); }

void become_smoke(PyroRecord& r, std::int32_t shape) {
  r.kind = PYRO_SMOKE;
  dobj_set_shape(r, base_shape(shape));
  // The new shape has its own sequence, so the old frame number cannot be kept.
  r.setFrame(0);
}

void free_record(PyroRecord& r) { dobj_free(r); }

[[nodiscard]] IntPoint3 on_surface(IntPoint3 p) {
  bool on_object = false;
  p.z = surface_height(p, on_object);
  return p;
}

void explosion_step(PyroRecord& r) {
  if (!frame_tick(r)) return;
  if (random12() % 5 == 0) (void)sound_effect_at(explosion_sound(), r.position);
  if (sequence_over(r)) become_smoke(r, kSmokeShape);
}

void debris_step(PyroRecord& r) {
  if (r.age >= 25000) {
    free_record(r);
    return;
  }
  std::int32_t pitch = wrap::low16(r.angles.pitch) - 1000;
  // Past -12287 the piece tips straight down at once, -16384 being a quarter circle.
  if (pitch < -12287) pitch = -16384;
  r.angles.pitch = pitch & 0xFFFF;
  move_along_angles(r.position, r.angles, r.speed);
  bool on_object = false;
  const std::int32_t surface = surface_height(r.position, on_object);
  if (surface <= r.position.z) return;
  // Bounces: back onto the surface, pitch mirrored, speed halved. A piece at 999 goes to 499, then
  // 249, and is freed at 124 on the third bounce.
  r.position.z = surface;
  r.angles.pitch = (-wrap::low16(r.angles.pitch)) & 0xFFFF;
  r.speed = static_cast<std::int16_t>(r.speed / 2);
  if (r.speed < 128) free_record(r);
}

void puff_step(PyroRecord& r) {
  if (r.age > 9000) {
    free_record(r);
    return;
  }
  // Grows through frames 0 to 9 until age 2000, holds 9 until 6000, then shrinks by one frame per
  // 300; age 7500 gives frame 4. From 9000 the formula yields -1, which the clamp turns into 0.
  std::int32_t frame = 9;
  if (r.age < 2000) frame = r.age / 200;
  else if (r.age > 6000) frame = 9 - (r.age - 6000) / 300;
  r.setFrame(std::clamp(frame, 0, 9));
}

void smoke_step(PyroRecord& r) {
  r.setFrame(r.frame() + 1);
  if (!sequence_over(r)) return;
  r.setFrame(0);
  // After an explosion the smoke plays kSmokeShape once, then repeats kSmokeAfterFire until a
  // sequence ends at age 40000 or more, then plays kLastSmoke once and is freed. The age restarts
  // here so that the 40000 counts from the second stage; napalm enters directly at that stage.
  if (r.shape == base_shape(kSmokeShape)) {
    dobj_set_shape(r, base_shape(kSmokeAfterFire));
    r.age = 0;
  } else if (r.shape == base_shape(kLastSmoke)) {
    free_record(r);
  } else if (r.shape == base_shape(kSmokeAfterFire) && r.age >= 40000) {
    dobj_set_shape(r, base_shape(kLastSmoke));
  }
}

void short_blast_step(PyroRecord& r) {
  // frame_tick has to come first, as it advances the frame that sequence_over checks.
  if (frame_tick(r) && sequence_over(r)) free_record(r);
}

void cluster_step(PyroRecord& r) {
  if (!frame_tick(r)) return;
  if (sequence_over(r)) {
    free_record(r);
    return;
  }
  IntPoint3 p = r.position;
  // Each new frame sets off a blast at a random place up to 800 away on both axes, dropped onto
  // the surface below it.
  p.x = wrap::add(p.x, static_cast<std::int32_t>(random12() % 1601) - 800);
  p.y = wrap::add(p.y, static_cast<std::int32_t>(random12() % 1601) - 800);
  p = on_surface(p);
  pyro_explosion(p, PYRO_BLAST_A, 0);
  playerw_blast_set(p, STORE_CBU52);
}

void napalm_step(PyroRecord& r, bool spread) {
  if (!frame_tick(r)) return;
  // frame_tick lets a frame through once, so a fire spreads a single time, at frame 3. The main
  // fire does so regardless of the flag, a spreading one only while the flag is set.
  if (r.frame() == 3 && (!spread || pyro().napalm)) {
    IntPoint3 ahead = r.position;
    move_along_angles(ahead, r.angles, r.speed);
    ahead = on_surface(ahead);
    pyro_explosion(ahead, PYRO_NAPALM_SPREAD, r.shape);
    playerw_blast_set(ahead, STORE_NAPALM);
  }
  if (!sequence_over(r)) return;
  if (spread) {
    free_record(r);
  } else {
    // The main fire leaves smoke and clears the flag, which stops the chain at the next spreading
    // fire to reach frame 3.
    become_smoke(r, kSmokeAfterFire);
    pyro().napalm = false;
  }
}

void engine_smoke() {
  constexpr IntPoint3 kEngines[2] = {{-80, -355, 50}, {80, -355, 50}};
  const std::uint32_t now = platform::tick_count_ms();
  for (std::size_t e = 0; e < 2; ++e) {
    const std::int16_t health = damage_health()[static_cast<std::size_t>(PART_LEFT_ENGINE) + e];
    // The signed difference keeps the comparison right when the millisecond counter wraps round.
    if (health >= 100 || static_cast<std::int32_t>(now - pyro().engine_next[e]) < 0) continue;
    const double f = std::pow(health * 0.01, 3.0);
    // The worse the damage, the denser the smoke: at health 50 the spread is 376, so puffs come
    // 400 to 775 ms apart, and at health 0 exactly 400. The + 1 keeps the modulus from being zero
    // there.
    const std::int32_t spread = static_cast<std::int32_t>(f * 3000.0) + 1;
    pyro().engine_next[e] = now + 400 + static_cast<std::uint32_t>(random12() % spread);
    IntPoint3 at = player_body_to_world(kEngines[e]);
    vec3_add_a(at, player_object.position);
    pyro_small(at, PYRO_ENGINE_SMOKE);
  }
}

}  // namespace

std::array<PyroRecord, PYRO_RECORDS>& pyro_records() { return pyro().records; }

void pyro_init() {
  for (PyroRecord& r : pyro().records)
    if (r.inUse()) dobj_free(r);
  pyro().napalm = false;
  pyro().engine_next = {0, 0};
}

std::uint32_t pyro_engine_next_puff(std::int32_t engine) { return pyro().engine_next[engine != 0 ? 1 : 0]; }

// Reuses the first free record, reset to defaults, and returns null when none is free, so callers
// have to check.
PyroRecord* pyro_alloc(std::uint16_t shape, const IntPoint3& position) {
  for (PyroRecord& r : pyro().records) {
    if (r.inUse()) continue;
    r = PyroRecord{};
    r.sound = SOUND_NONE;
    dobj_place(r, shape, &position);
    r.setFrame(0);
    return &r;
  }
  return nullptr;
}

void pyro_explosion(const IntPoint3& position, std::int32_t kind, std::uint16_t shape) {
  combat_record("explosion", kind, shape, position);
  const std::uint32_t s = explosion_sound();
  std::int32_t main_shape = -1;
  std::uint32_t sound = s;
  switch (kind) {
    case PYRO_EXPLOSION: main_shape = kFireShape; break;
    case PYRO_BLAST_A: main_shape = kBlastShape; break;
    case PYRO_BLAST_B: main_shape = kBlastB; break;
    case PYRO_CLUSTER: main_shape = kBlastShape; sound = kClusterSound; break;
    case PYRO_STATIC: main_shape = kStaticShape; break;
    case PYRO_NAPALM:
    case PYRO_NAPALM_SPREAD: main_shape = kFireShape; sound = 14 + random12() % 2; break;
    default: break;
  }
  if (main_shape >= 0) {
    // Taken before the debris, so that the main effect gets its slot first when the pool is nearly
    // full. The sound is played only if there is a record.
    if (PyroRecord* r = pyro_alloc(base_shape(main_shape), position)) {
      r->sound = sound_effect_at(sound, position);
      r->kind = static_cast<std::int16_t>(kind);
      r->position.z = wrap::add(r->position.z, 50);
      if (kind == PYRO_NAPALM || kind == PYRO_NAPALM_SPREAD) {
        // A fire spreads along the aircraft's heading at the moment it is created, 800 units at a
        // time.
        r->angles.heading = player_object.angles.heading;
        r->speed = 800;
        pyro().napalm = true;
      }
    }
  }
  // Two throws: 2 to 7 pieces that fit the destroyed shape, nearly straight up, then 10 to 19
  // default pieces at flatter angles. Kinds without a main shape get these alone.
  throw_debris(position, debris_of(shape), 2 + random12() % 6, 16128, 400, 600);
  throw_debris(position, kDefaultDebris, 10 + random12() % 10, 13568, 500, 500);
}

void pyro_small(const IntPoint3& position, std::int32_t kind) {
  if (kind != PYRO_PUFF && kind != PYRO_ENGINE_SMOKE) return;
  PyroRecord* r = pyro_alloc(base_shape(kind == PYRO_PUFF ? kPuffShape : kEngineSmokeShape), position);
  if (r != nullptr) r->kind = static_cast<std::int16_t>(kind);
}

void pyro_update() {
  engine_smoke();
  // Steps may take new records during this loop. The pool does not move, so the references stay
  // valid, and a record taken further on is stepped in the same pass.
  for (PyroRecord& r : pyro().records) {
    if (!r.inUse()) continue;
    r.age = wrap::add(r.age, time_factor());
    switch (r.kind) {
      case PYRO_EXPLOSION: case PYRO_STATIC: explosion_step(r); break;
      case PYRO_DEBRIS: debris_step(r); break;
      case PYRO_PUFF: case PYRO_ENGINE_SMOKE: puff_step(r); break;
      case PYRO_SMOKE: smoke_step(r); break;
      case PYRO_BLAST_A: case PYRO_BLAST_B: short_blast_step(r); break;
      case PYRO_CLUSTER: cluster_step(r); break;
      case PYRO_NAPALM: napalm_step(r, false); break;
      case PYRO_NAPALM_SPREAD: napalm_step(r, true); break;
      default: break;
    }
  }
}
