/*
 * Manages the life of drawable records and supplies wrapping 16-bit and 8-bit arithmetic. An
 * allocation finds a record without DO_IN_USE, resets it, and ends in dobj_link, which sets the
 * flag and enters the record in both active lists. dobj_free undoes this and leaves the storage in
 * its pool. The lists hold plain pointers, so a linked record must stay at its address until it is
 * freed.
 */
#include "DOBJ.h"

#include "DUMMY.h"
#include "SX_NEW.h"
#include "m_wrap.h"

#include <algorithm>

namespace {

// Overwriting the match with the last entry avoids shifting the list but changes its order, so a
// loop that frees records while walking a list must expect a different record in the current slot.
bool remove_from(std::vector<DrawRecord*>& list, const DrawRecord* record) {
  const auto it = std::find(list.begin(), list.end(), record);
  if (it == list.end()) return false;
  *it = list.back();
  list.pop_back();
  return true;
}

template <typename Record>
void clear_record(Record& record) {
  record = Record{};
  record.sound = SOUND_NONE;
}

}  // namespace

void dobj_link(DrawRecord& record) {
  record.flags |= DO_IN_USE;
  const std::int32_t sequences = shape_sequence_count(record.shape);
  // A shape without sequences leaves the counters as they were.
  if (sequences > 0) record.counters.assign(static_cast<std::size_t>(sequences), 0);
  active_list_a.push_back(&record);
  active_list_b.push_back(&record);
}

void dobj_set_shape(DrawRecord& record, std::uint16_t shape) {
  record.shape = shape;
  record.radius = shape_radius(shape);
}

void dobj_place(DrawRecord& record, std::uint16_t shape, const IntPoint3* position) {
  dobj_set_shape(record, shape);
  if (position != nullptr) record.position = *position;
  dobj_link(record);
}

std::int32_t vehicle_alloc(std::uint16_t shape, const IntPoint3& position) {
  DynamicObject* free = dobj_find_free(std::span<DynamicObject>(vehicle_pool), DO_IN_USE);
  if (free == nullptr) return -1;
  clear_record(*free);
  dobj_place(*free, shape, &position);
  free->flags2 = DO2_ATTACHED;
  return vehicle_index(free);
}

EffectRecord* effect_alloc() {
  // Starts one past the last record taken and tries that one last: after 63 the search runs 0, 1
  // and so on up to 63.
  for (std::int32_t step = 1; step <= EFFECT_RING_SIZE; ++step) {
    const std::int32_t i = (effect_last_taken + step) % EFFECT_RING_SIZE;
    EffectRecord& r = effect_ring[static_cast<std::size_t>(i)];
    if (r.inUse()) continue;
    clear_record(r);
    dobj_link(r);
    effect_last_taken = i;
    return &r;
  }
  return nullptr;
}

void dobj_free(DrawRecord& record) {
  record.flags &= static_cast<std::uint8_t>(~DO_IN_USE);
  // The handle stays in the record; clear_record resets it on reuse.
  if (record.sound != SOUND_NONE) sound_effects().stop(record.sound);
  remove_from(active_list_b, &record);
  remove_from(active_list_a, &record);
}

std::int16_t angle_delta_clamped(std::int32_t a, std::int32_t b, std::int32_t limit) {
  // Wrapping gives the short way round: a = 10, b = 65530 differ by -65520, which becomes 16.
  std::int32_t d = wrap::low16(wrap::sub(a, b));
  if (d == -32768) d = -32767;
  return static_cast<std::int16_t>(std::clamp(d, -std::abs(limit), std::abs(limit)));
}

std::int8_t byte_angle_delta_clamped(std::int32_t a, std::int32_t b, std::int32_t limit) {
  std::int32_t d = static_cast<std::int8_t>(static_cast<std::uint8_t>(wrap::sub(a, b)));
  if (d == -128) d = -127;
  return static_cast<std::int8_t>(std::clamp(d, -std::abs(limit), std::abs(limit)));
}

void vec3_wrap16(IntPoint3& v) {
  v.x = wrap::low16(v.x);
  v.y = wrap::low16(v.y);
  v.z = wrap::low16(v.z);
}

std::int32_t mul16_shift(std::int32_t a, std::int32_t b, std::int32_t n) {
  const std::int32_t product = static_cast<std::int32_t>(wrap::low16(a)) * static_cast<std::int32_t>(wrap::low16(b));
  return wrap::sar(product, static_cast<unsigned>(n));
}

std::int32_t mul16_shr10(std::int32_t a, std::int32_t b) { return mul16_shift(a, b, 10); }

std::int32_t arith_shift_right(std::int32_t x, std::int32_t n) { return wrap::sar(x, static_cast<unsigned>(n)); }
