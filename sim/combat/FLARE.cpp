/*
 * Releases flares and chaff, lets them fall and hands them to missiles. Both kinds share the same
 * code and differ in a small constant record and in their pool. A decoy goes from release through
 * ageing to being found by a missile, which holds it until decoy_release; on the ground it is
 * freed once no missile holds it. In each pool, live counts the records in use and available those
 * of them not held by a missile, so every change of a record's state must keep both in step.
 */
#include "FLARE.h"

#include "AMATH.h"
#include "SCENE.h"
#include "DOBJ.h"
#include "SEEK.h"
#include "SIM.h"
#include "SX_NEW.h"
#include "TRACE.h"
#include "WLOADE.h"
#include "m_wrap.h"

#include <algorithm>

namespace {

struct DecoyKind {
  std::int32_t store;
  std::int32_t shape;  // relative to the shape-set base
  std::uint32_t sound;
  bool flare;
};
constexpr DecoyKind kFlare{STORE_FLARES, 90, 13, true};
constexpr DecoyKind kChaff{STORE_CHAFF, 89, 12, false};
constexpr std::int32_t kBehind = 750;

DecoyPool& pool(bool flare) {
  static DecoyPool flares, chaff;
  return flare ? flares : chaff;
}

// Takes a free record first, else the oldest decoy no missile is flying at. Null means that all
// eight are held, as a held record must not change under its missile.
[[nodiscard]] Decoy* take_record(DecoyPool& p, bool& fresh) {
  for (Decoy& d : p.records)
    if (!d.inUse()) {
      fresh = true;
      return &d;
    }
  fresh = false;
  Decoy* oldest = nullptr;
  for (Decoy& d : p.records)
    if ((d.flags & DO_INBOUND) == 0 && (oldest == nullptr || d.age > oldest->age)) oldest = &d;
  return oldest;
}

void place_behind(Decoy& d) {
  d.position = player_object.position;
  d.angles = player_object.angles;
  // Adds half a turn, so the decoy faces backwards: 0xC000 becomes 0x4000.
  d.angles.heading = (d.angles.heading + 0x8000) & 0xFFFF;
  IntPoint3 forward;
  direction_from_angles(forward, player_object.angles);
  // A forward component of 16384 shifts the position by the full 750 units.
  d.position.x = wrap::sub(d.position.x, forward.x * kBehind / 16384);
  d.position.y = wrap::sub(d.position.y, forward.y * kBehind / 16384);
  d.position.z = wrap::sub(d.position.z, forward.z * kBehind / 16384);
}

bool release(const DecoyKind& kind) {
  if (store_count(kind.store) == 0) return false;
  DecoyPool& p = pool(kind.flare);
  bool fresh = false;
  Decoy* d = take_record(p, fresh);
  if (d == nullptr) return false;
  // A recycled record is still linked, so its in-use flag has to survive the clearing.
  const std::uint8_t keep = static_cast<std::uint8_t>(d->flags & DO_IN_USE);
  *d = Decoy{};
  d->sound = SOUND_NONE;
  d->flags = keep;
  dobj_set_shape(*d, static_cast<std::uint16_t>(player_shape + kind.shape));
  place_behind(*d);
  // A recycled decoy was already in both counts and linked, so neither is done again.
  if (fresh) {
    dobj_link(*d);
    ++p.live;
    ++p.available;
  }
  (void)store_consume(kind.store);
  (void)sound_effect_at(kind.sound, d->position);
  combat_record(kind.flare ? "flare" : "chaff", p.live, p.available, d->position);
  return true;
}

void update_pool(DecoyPool& p) {
  for (Decoy& d : p.records) {
    if (!d.inUse()) continue;
    ++d.age;
    if (d.position.z > ground_height(d.position)) {
      std::int16_t vx = wrap::low16(d.velocity.x), vy = wrap::low16(d.velocity.y), vz = wrap::low16(d.velocity.z);
      (void)seek_value_scaled(vx, 0, 5);
      (void)seek_value_scaled(vy, 0, 5);
      (void)seek_value_scaled(vz, -100, 3);
      d.velocity = {vx, vy, vz};
      // A held decoy that has landed fails both tests and stays where it is, so its missile's
      // pointer remains good.
      vec3_add_frame_scaled(d.position, d.velocity);
    } else if ((d.flags & DO_INBOUND) == 0) {
      dobj_free(d);
      --p.live;
      --p.available;
    }
  }
}

DrawRecord* find(DecoyPool& p, bool flare) {
  if (p.available <= 0) return nullptr;
  for (Decoy& d : p.records) {
    // Age grows by 1 in each update, so a new decoy can be found after its fifth. The used mark is
    // never cleared while the decoy lives, which keeps a second missile from getting it.
    if (!d.inUse() || (d.flags & DO_DECOY_USED) != 0 || d.age <= 4) continue;
    d.flags = static_cast<std::uint8_t>(d.flags | DO_DECOY_USED | DO_INBOUND | (flare ? DO_FLARE_MARK : 0));
    --p.available;
    return &d;
  }
  return nullptr;
}

}  // namespace

DecoyPool& flare_pool() { return pool(true); }
DecoyPool& chaff_pool() { return pool(false); }

void decoys_init() {
  for (const bool flare : {true, false}) {
    DecoyPool& p = pool(flare);
    for (Decoy& d : p.records)
      if (d.inUse()) dobj_free(d);
    p = DecoyPool{};
  }
}

bool flare_release() { return release(kFlare); }
bool chaff_release() { return release(kChaff); }

void decoy_update() {
  update_pool(pool(true));
  update_pool(pool(false));
}

DrawRecord* flare_find() { return find(pool(true), true); }
DrawRecord* chaff_find() { return find(pool(false), false); }

void decoy_release(DrawRecord* decoy) {
  // The flag test makes a second release do nothing, so available is not raised twice.
  if (decoy == nullptr || (decoy->flags & DO_INBOUND) == 0) return;
  for (const bool flare : {true, false}) {
    DecoyPool& p = pool(flare);
    const bool here = std::any_of(p.records.begin(), p.records.end(), [decoy](const Decoy& d) { return &d == decoy; });
    if (!here) continue;
    decoy->flags = static_cast<std::uint8_t>(decoy->flags & ~DO_INBOUND);
    ++p.available;
  }
}
