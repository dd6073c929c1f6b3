#pragma once
// Linking, placing and freeing drawable records (the vehicle pool, the effect
// ring), and the small angle and arithmetic routines the object code shares.

#include "AMATH.h"  // atan2_bam
#include "WORLD.h"

#include <cstdint>
#include <span>

// Sets flag 0x80, gives the record its animation counters, appends it to lists A and B.
void dobj_link(DrawRecord& record);
// shape := shape, radius := shape_radius(shape).
void dobj_set_shape(DrawRecord& record, std::uint16_t shape);
// Sets the shape, copies the position when given, links.
void dobj_place(DrawRecord& record, std::uint16_t shape, const IntPoint3* position);
// The first free pool record, zeroed, placed and linked as an attached
// vehicle; its index 0..49, or -1 when all 50 are in use.
[[nodiscard]] std::int32_t vehicle_alloc(std::uint16_t shape, const IntPoint3& position);
// The next free ring record after the last one taken (once around), zeroed
// and linked; null when all 64 are in use.
[[nodiscard]] EffectRecord* effect_alloc();
// Clears flag 0x80, stops the sound and removes the record from both lists
// (the last entry takes its place). A record in neither list is left alone.
void dobj_free(DrawRecord& record);
// The first record whose flags lack mask, or null.
template <typename Record>
[[nodiscard]] Record* dobj_find_free(std::span<Record> records, std::uint8_t mask) {
  for (Record& r : records)
    if ((r.flags & mask) == 0) return &r;
  return nullptr;
}

// The 16-bit a - b (0x8000 taken as -32767), its magnitude limited to limit.
[[nodiscard]] std::int16_t angle_delta_clamped(std::int32_t a, std::int32_t b, std::int32_t limit);
// The same on 8-bit angles.
[[nodiscard]] std::int8_t byte_angle_delta_clamped(std::int32_t a, std::int32_t b, std::int32_t limit);
// Each component reduced to its sign-extended low 16 bits.
void vec3_wrap16(IntPoint3& v);
// (16-bit a x 16-bit b) >> n, arithmetic.
[[nodiscard]] std::int32_t mul16_shift(std::int32_t a, std::int32_t b, std::int32_t n);
[[nodiscard]] std::int32_t mul16_shr10(std::int32_t a, std::int32_t b);
[[nodiscard]] std::int32_t arith_shift_right(std::int32_t x, std::int32_t n);
