#pragma once
// Small shared helpers: file-name extensions, the key-interruptible delay
// counter, unit conversions, padded numbers and whole-file reads.

#include <cstdint>

// Delay counter in coarse units (8192 counts), set by callers and run down
// by util_delay_remaining.
extern std::int32_t util_delay;

// name with everything from its first '.' replaced by "." + ext (appended
// when it has none), in a static buffer overwritten by the next call.
[[nodiscard]] const char* util_set_extension(const char* name, const char* ext);

// Runs util_delay down by coarse_elapsed (not below 0) when it is not 0;
// returns its low 16 bits.
std::uint16_t util_delay_remaining();

// Cockpit distance units: d / 1640.
[[nodiscard]] std::int32_t util_distance_units(std::int32_t d);
// x x 3 / 5.
[[nodiscard]] std::int16_t util_three_fifths(std::int16_t x);
// Compass degrees of a 16-bit angle, clockwise: ((65536 - a) x 360) >> 16.
[[nodiscard]] std::int32_t util_heading_degrees(std::uint16_t a);

// Decimal text of value padded on the left with fill up to width characters
// (a longer text is returned whole); static buffer, one per function.
[[nodiscard]] const char* util_pad_long(std::int32_t value, std::int32_t width, char fill);
[[nodiscard]] const char* util_pad_short(std::int16_t value, std::int32_t width, char fill);

// Reads count x size bytes of the named file into buffer. A missing file or a
// short read ends the program with a "System Assert" box.
void util_read_data_file(void* buffer, std::uint32_t count, std::uint32_t size, const char* name);
