#pragma once
// Small pieces the part classes share.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

// As many blanks as the indent, one for 0 (the dumps' "%*c").
inline void kr_print_indent(std::int32_t indent) { std::printf("%*c", static_cast<int>(indent), ' '); }

// The approximate length max + 11/32 mid + 1/4 min, without overflow.
[[nodiscard]] inline std::int64_t kr_approx_distance(std::int32_t x, std::int32_t y, std::int32_t z) {
  std::int64_t v[3] = {x < 0 ? -std::int64_t{x} : x, y < 0 ? -std::int64_t{y} : y, z < 0 ? -std::int64_t{z} : z};
  std::sort(v, v + 3, [](std::int64_t l, std::int64_t r) { return l > r; });
  return v[0] + (11 * v[1]) / 32 + v[2] / 4;
}

// A list's stored size grown by extra bytes; an open (0) size stays open.
[[nodiscard]] inline std::uint32_t kr_extended_size(std::uint32_t listSize, std::uint64_t extra) {
  if (listSize == 0) return 0;
  const std::uint64_t size = listSize + extra;
  return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

// Reads count records one by one, so memory grows only with the data really
// there (a chunk's stated size may be far larger than its stream).
template <class T, class ReadOne>
[[nodiscard]] bool kr_read_records(std::int32_t count, std::vector<T>& out, ReadOne readOne) {
  out.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    T record{};
    if (!readOne(record)) return false;
    out.push_back(record);
  }
  return true;
}
