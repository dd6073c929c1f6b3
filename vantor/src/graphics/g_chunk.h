#pragma once
// Chunk record helpers shared by the palette, bitmap, array and font readers.

#include <cstdint>
#include <vector>

#include "streamio.h"

namespace gfxchunk {

[[nodiscard]] constexpr std::uint32_t tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[3])) << 24;
}

inline constexpr std::uint32_t kZBMP = tag("ZBMP");
inline constexpr std::uint32_t kZBMA = tag("ZBMA");
inline constexpr std::uint32_t kZPAL = tag("ZPAL");
inline constexpr std::uint32_t kZFNT = tag("ZFNT");
inline constexpr std::uint32_t kHead = tag("head");
inline constexpr std::uint32_t kData = tag("data");
inline constexpr std::uint32_t kUser = tag("user");
inline constexpr std::uint32_t kRmap = tag("rmap");
inline constexpr std::uint32_t kPspl = tag("pspl");
inline constexpr std::uint32_t kPtpl = tag("ptpl");
inline constexpr std::uint32_t kRIFF = tag("RIFF");
inline constexpr std::uint32_t kPAL = tag("PAL ");

// Largest record body any graphics reader accepts.
inline constexpr std::uint32_t kMaxRecord = 64u << 20;

[[nodiscard]] inline bool ok(const StreamIO& s) { return s.getStatus() == StreamIO::Ok; }

// Every byte asked for, or false: a chunk stream below (a volume entry)
// reports a cut read as success with EndOfData.
[[nodiscard]] inline bool readAll(StreamIO& s, std::uint32_t count, void* out) {
  return s.read(count, out) && ok(s);
}

// Reads tag and size; false on a stream error or a cut header.
[[nodiscard]] inline bool readHeader(StreamIO& s, std::uint32_t& t, std::uint32_t& size) {
  return s.readU32(t) && s.readU32(size) && ok(s);
}

// Moves past `count` bytes (seeks, or reads through when the stream cannot
// seek). The last byte skipped is read: a file seeks past its end freely,
// and a record cut short must be refused from a file as from a volume.
inline bool skip(StreamIO& s, std::uint32_t count) {
  if (count == 0) return true;
  if (s.query(StreamIO::QuerySeekable) != 0) {
    const std::uint32_t at = s.getPosition();
    if (at + count < at) return false;
    std::uint8_t last = 0;
    return s.setPosition(at + count - 1) && readAll(s, 1, &last);
  }
  std::uint8_t scratch[256];
  while (count > 0) {
    const std::uint32_t n = count < sizeof scratch ? count : static_cast<std::uint32_t>(sizeof scratch);
    if (!readAll(s, n, scratch)) return false;
    count -= n;
  }
  return true;
}

inline void writeHeader(StreamIO& s, std::uint32_t t, std::uint32_t size) {
  s.writeU32(t);
  s.writeU32(size);
}

}  // namespace gfxchunk
