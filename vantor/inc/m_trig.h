#pragma once
// Table-driven trigonometry on 16-bit angles (0x10000 a full turn, 0x4000 a
// right angle; bits above 16 are ignored). Sines and cosines are 16.16.
// No floating point: every machine gets the same bits.

#include <cstdint>

// Quarter-wave cosine in 2.14: entry i = 16384 * cos(i * 90 degrees / 1024),
// rounded, with four entries one above (477, 656, 886, 906). Shared with the
// simulator's own angle functions.
inline constexpr int trig_cos_table_size = 1025;
extern const std::int16_t trig_cos_table[trig_cos_table_size];

// Arctangent correction: entry r = round(atan(r / 512) * 16384 / 2pi) - 4r.
inline constexpr int trig_atan_table_size = 513;
extern const std::uint8_t trig_atan_table[trig_atan_table_size];

// Arcsine in 16-bit angle units, rounded down: 449 coarse entries for
// u = i / 512, then 513 fine entries for u = 3584..4096 over 4096.
inline constexpr int trig_asin_coarse_size = 449;
inline constexpr int trig_asin_fine_size = 513;
inline constexpr int trig_asin_fine_first = 3584;
extern const std::uint16_t trig_asin_table[trig_asin_coarse_size + trig_asin_fine_size];

// Cosine of a 16-bit angle, 16.16; the table index is angle / 16 rounded half up.
[[nodiscard]] std::int32_t fixed_cos(std::int32_t angle);
// Sine of a 16-bit angle, 16.16: the cosine of angle - 0x4000.
[[nodiscard]] std::int32_t fixed_sin(std::int32_t angle);
// Direction of (x, y) from +x toward +y as a 16-bit angle 0..0xFFFC in steps
// of 4; (0, 0) gives 0.
[[nodiscard]] std::int32_t fixed_atan2(std::int32_t x, std::int32_t y);
// Arcsine of a 16.16 value in [-1, 1] as a 16-bit angle -0x4000..0x4000.
// Values beyond +-1 are treated as +-1.
[[nodiscard]] std::int32_t fixed_asin(std::int32_t value);
