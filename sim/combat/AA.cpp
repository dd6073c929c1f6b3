// Anti-aircraft fire.

#include "AA.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "COMBATSTUBS.h"
#include "NPC_PLYR.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "UTIL.h"
#include "m_wrap.h"

#include <algorithm>
#include <limits>

namespace {

AaTable g_table;

// Builds the value from its lowest byte up, so neither the host's byte order nor alignment
// matters. The caller must make sure that four bytes exist from at.
std::int32_t read_i32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                                   (static_cast<std::uint32_t>(b[at + 2]) << 16) |
                                   (static_cast<std::uint32_t>(b[at + 3]) << 24));
}
std::int16_t read_i16(std::span<const std::uint8_t> b, std::size_t at) {
  // The step through 16 bits restores the sign: bytes F6 FF give 0xFFF6, which is -10.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

// Two neighbouring elevation breakpoints: f is the angle's offset above the lower one, and span
// the gap between them.
struct Band {
  std::size_t lower = 0;
  std::size_t upper = 0;
  std::int32_t f = 0;
  std::int32_t span = 0;
};

// Equal breakpoints leave no span to divide by: the lower breakpoint's values hold.
std::int32_t band_lerp(const std::array<std::int32_t, 3>& values, const Band& band) {
  if (band.span == 0) return values[band.lower];
  return lerp_ratio(values[band.lower], values[band.upper], band.f, band.span);
}

// Stretches the distance at low threat, which shortens the reach: with a maxRange of 40000, a site
// reaches less than 10000 at threat 0 and less than 20000 at threat 1. Four times a 32-bit
// distance needs 64 bits.
std::int64_t threat_scaled(std::int32_t d) {
  switch (combat_threat()) {
    case 0: return std::int64_t{d} * 4;
    case 1: return std::int64_t{d} * 2;
    default: return d;
  }
}

struct Candidate {
  WorldObject* object = nullptr;
  std::int32_t value = 0;
};

}  // namespace

// 45 degrees give 8192, and -10 give -1820. The product fits for the 16-bit degrees of the data
// file, as 32767 x 65536 stays below 2^31.
std::int32_t aa_degrees_to_angle(std::int32_t degrees) { return degrees * 65536 / 360; }

bool aa_decode(std::span<const std::uint8_t> bytes, AaTable& out) {
  out = AaTable{};
  if (bytes.size() < AA_FILE_BYTES) return false;
  AaTable t;
  t.maxRange = read_i32(bytes, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    t.nearValue[i] = read_i32(bytes, 4 + 4 * i);
    t.farValue[i] = read_i32(bytes, 16 + 4 * i);
    t.rangeLimit[i] = read_i32(bytes, 28 + 4 * i);
    t.elevation[i] = aa_degrees_to_angle(read_i16(bytes, 40 + 2 * i));
  }
  // The elevations end at byte 46, so this last field fills the record up to byte 48.
  t.killHits = read_i16(bytes, 46);
  out = t;
  return true;
}

void aa_load() {
  std::array<std::uint8_t, AA_FILE_BYTES> bytes{};
  util_read_data_file(bytes.data(), 1, AA_FILE_BYTES, AA_FILE_NAME);
  (void)aa_decode(bytes, g_table);
}

AaTable& aa_table() { return g_table; }
std::int32_t aa_max_range() { return g_table.maxRange; }

std::int32_t aa_fire_value(const IntPoint3& site, const IntPoint3& target) {
  const AaTable& t = g_table;
  const std::int32_t r = approx_dist(site, target);
  // The stretched distance serves the overall range and the elevation; the limit and the final
  // interpolation below use the true one.
  const std::int64_t d = threat_scaled(r);
  if (d >= t.maxRange) return -1;
  const std::int32_t e = wrap::low16(atan2_bam(wrap::sub(site.z, target.z), static_cast<std::int32_t>(d)));
  if (e > t.elevation[2] || e < t.elevation[0]) return -1;
  Band band;
  // With breakpoints at 0, 30 and 90 degrees (0, 5461, 16384), an angle of 8192 falls in the upper
  // band with f 2731 and span 10923, a quarter of the way. The middle angle itself belongs to the
  // lower band.
  if (e > t.elevation[1]) {
    band.lower = 1;
    band.upper = 2;
  } else {
    band.lower = 0;
    band.upper = 1;
  }
  band.f = e - t.elevation[band.lower];
  band.span = t.elevation[band.upper] - t.elevation[band.lower];
  std::int32_t limit = band_lerp(t.rangeLimit, band);
  // A distance of 2^31 or more wraps negative: out of any range, as is
  // everything when the limit comes to zero or less.
  if (r < 0 || r >= limit) return -1;
  const std::int32_t near_value = band_lerp(t.nearValue, band);
  const std::int32_t far_value = band_lerp(t.farValue, band);
  std::int32_t shift = 0;
  limit = reduce_to_15_bits(limit, &shift);
  // r loses as many bits as the limit did, so their ratio holds. The value runs from near_value at
  // no distance towards far_value at the limit.
  return lerp_ratio(near_value, far_value, r >> shift, limit);
}

// A value of 400 with 2 shares rolls below 1200, or below 600 when favoured, which doubles the
// chance. Comparing with the frame factor makes a hit likelier in a longer frame, so the rate does
// not hang on the frame rate.
bool aa_hit_test(std::int32_t value, std::int32_t shares, bool favoured) {
  const std::int64_t each = favoured ? value / 4 : value;
  const std::int64_t v = std::int64_t{value} + std::int64_t{shares} * each;
  const auto bounded = static_cast<std::int32_t>(std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
  return random_below(bounded) < time_factor();
}

bool is_player_object(const WorldObject& object) {
  return world_objects.size() > 1 && &object == &world_objects[1];
}

void aa_engage(WorldObject& site, DynamicObject* vehicle) {
  // A site without the weapons-free flag still fires while it is idle.
  if ((site.flags & WO_WEAPONS_FREE) == 0 && site.state != WO_STATE_IDLE) return;
  const IntPoint3 site_at = actor_position(site);

  std::array<Candidate, AA_MAX_CANDIDATES> candidates{};
  std::int32_t count = 0;
  std::int32_t favoured = -1;
  for (const std::uint16_t index : opposing_side_list(site)) {
    // Once the array is full, the rest of the list is left out, so list order decides who is
    // considered.
    if (count == AA_MAX_CANDIDATES) break;
    WorldObject& other = world_objects[index];
    if ((other.flags & (WO_DESTROYED | WO_KILL_PENDING)) != 0 || (other.flags & WO_ACTIVE) == 0) continue;
    if ((other.engagement & WO_NOT_TARGET) != 0) continue;
    const std::int32_t value = aa_fire_value(site_at, actor_position(other));
    if (value <= 0) continue;
    candidates[static_cast<std::size_t>(count)] = {&other, value};
    // The smallest value is favoured, and the earlier object keeps its place on a tie.
    if (favoured < 0 || value < candidates[static_cast<std::size_t>(favoured)].value) favoured = count;
    ++count;
  }

  bool player_engaged = false;
  if (vehicle != nullptr && (vehicle->flags & DO_TRACKED) != 0) {
    IntEulerAngles toward = vehicle->angles;
    point_at(toward, vehicle->position, player_position());
    // Only the heading is taken over, even when the player turns out to be beyond reach; the pitch
    // from point_at is dropped.
    vehicle->angles.heading = toward.heading;
    const std::int32_t value = aa_fire_value(vehicle->position, player_position());
    if (value > 0) {
      player_engaged = true;
      bool player_favoured = true;
      for (std::int32_t i = 0; i < count; ++i)
        if (candidates[static_cast<std::size_t>(i)].value <= value) player_favoured = false;
      // No index equals -1, so the objects all lose the favour. A tie with an object leaves it
      // with the object.
      if (player_favoured) favoured = -1;
      aa_shell_at_player(site);
      if (aa_hit_test(value, count, player_favoured)) {
        const std::int32_t part = standin::damage_pick_part();
        sim_start_hit_shake();
        standin::damage_apply(5, part);
        standin::message_post_string(1278);
        (void)standin::sfx_play(28);
        standin::combat_record("aa_hit_player", part);
      }
    }
  }

  // The others sharing the fire: with three objects and the player engaged, an object has 3
  // shares, as does the player's own roll above.
  const std::int32_t shares = count - 1 + (player_engaged ? 1 : 0);
  for (std::int32_t i = 0; i < count; ++i) {
    const Candidate& c = candidates[static_cast<std::size_t>(i)];
    if (!aa_hit_test(c.value, shares, i == favoured)) continue;
    c.object->hits = static_cast<std::uint8_t>(c.object->hits + 1);
    standin::combat_record("aa_hit", object_index(*c.object), c.object->hits);
    // Hits add up on the object over the steps until they reach the table's count.
    if (c.object->hits >= g_table.killHits) (void)actor_kill(*c.object);
  }
}
