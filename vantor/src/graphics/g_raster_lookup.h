#pragma once
// Internal to the rasterizer: byte lookups through one 256-entry table, 32
// pixels at a time where the processor has AVX2 (checked at run time), by
// byte shuffles of 16-byte blocks of the table: the result is exactly
// table[index] for every byte.

#include <cstddef>
#include <cstdint>

namespace raster {

// A table prepared for the wide lookups: blocks 0..7 and 8..15 each as
// running differences, every block doubled for both halves of a register.
struct WideTable {
  alignas(32) std::uint8_t low[8][32];
  alignas(32) std::uint8_t high[8][32];
};

// Whether the wide lookups run here; when false only the narrow forms do.
[[nodiscard]] bool wide_lookup_available();

void prepare_wide_table(WideTable& out, const std::uint8_t* table);

// p[i] = table[p[i]] for i < n, 32 at a time; returns how many were done
// (a multiple of 32, the rest is the caller's).
std::size_t wide_lookup_in_place(std::uint8_t* p, std::size_t n, const WideTable& table);

// p[i] = column[byte16(shade + i * step)] for i < n and |step| <= 1.0,
// 32 at a time; returns how many were done (a multiple of 32). column holds
// 256 + 16 entries, the last 16 repeating the first.
std::int32_t wide_lookup_shades(std::uint8_t* p, std::int32_t n, const std::uint8_t* column, std::int32_t shade,
                                std::int32_t step);

}  // namespace raster
