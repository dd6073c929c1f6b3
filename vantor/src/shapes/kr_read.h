#pragma once
// Reads that take every byte they ask for. A chunk stream below (a volume
// entry) reports a read cut short at its end as success with EndOfData; the
// library's files must be refused from a volume as they are from a file.

#include <cstdint>
#include <cstring>

#include "streamio.h"

[[nodiscard]] inline bool kr_read_all(StreamIO& s, std::uint32_t count, void* out) {
  return s.read(count, out) && s.getStatus() == StreamIO::Ok;
}

[[nodiscard]] inline bool kr_read_u32(StreamIO& s, std::uint32_t& value) {
  std::uint32_t read = 0;
  if (!s.readU32(read) || s.getStatus() != StreamIO::Ok) return false;
  value = read;
  return true;
}

[[nodiscard]] inline bool kr_read_i32(StreamIO& s, std::int32_t& value) {
  std::uint32_t bits = 0;
  if (!kr_read_u32(s, bits)) return false;
  value = static_cast<std::int32_t>(bits);
  return true;
}

[[nodiscard]] inline bool kr_read_f32(StreamIO& s, float& value) {
  std::uint32_t bits = 0;
  if (!kr_read_u32(s, bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}
