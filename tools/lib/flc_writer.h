#pragma once
// Writes FLC animations: the 128-byte header, frame chunks, and the colour
// (4), byte-run (15) and word-delta (7) encoders the player decodes. Header
// only and free of the library, so every test can build fixtures with it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace flcwrite {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A sub-chunk: size (its 6-byte header included), type, data.
inline Bytes sub_chunk(std::uint16_t type, const Bytes& data) {
  Bytes b;
  put32(b, static_cast<std::uint32_t>(data.size() + 6));
  put16(b, type);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A frame chunk around sub-chunks: size (header included), 0xF1FA, count, 8 zero bytes.
inline Bytes frame_chunk(const std::vector<Bytes>& subs) {
  Bytes b;
  put32(b, 0);
  put16(b, 0xF1FA);
  put16(b, static_cast<std::uint32_t>(subs.size()));
  b.insert(b.end(), 8, 0);
  for (const Bytes& s : subs) b.insert(b.end(), s.begin(), s.end());
  set32(b, 0, static_cast<std::uint32_t>(b.size()));
  return b;
}

// Type 4: one packet setting entries first..last from palette (8-bit values).
inline Bytes encode_colours(const std::array<Rgb, 256>& palette, std::uint8_t first, std::uint8_t last) {
  Bytes b;
  put16(b, 1);
  const std::int32_t n = last - first + 1;
  b.push_back(first);
  b.push_back(static_cast<std::uint8_t>(n == 256 ? 0 : n));
  for (std::int32_t i = first; i <= last; ++i) b.insert(b.end(), palette[static_cast<std::size_t>(i)].begin(), palette[static_cast<std::size_t>(i)].end());
  return b;
}

// Type 15: per row a packet count, then repeat (c > 0) and copy (c < 0) packets filling the row exactly.
inline Bytes encode_brun(const Bytes& frame, std::int32_t w, std::int32_t h) {
  Bytes b;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    Bytes packets;
    std::uint8_t count = 0;
    std::int32_t x = 0;
    while (x < w) {
      std::int32_t run = 1;
      while (x + run < w && run < 127 && row[x + run] == row[x]) ++run;
      if (run >= 3) {
        packets.push_back(static_cast<std::uint8_t>(run));
        packets.push_back(row[x]);
        x += run;
      } else {
        std::int32_t n = 0;
        while (x + n < w && n < 127) {
          std::int32_t ahead = 1;
          while (x + n + ahead < w && ahead < 3 && row[x + n + ahead] == row[x + n]) ++ahead;
          if (ahead >= 3) break;
          ++n;
        }
        packets.push_back(static_cast<std::uint8_t>(-n));
        packets.insert(packets.end(), row + x, row + x + n);
        x += n;
      }
      ++count;
    }
    b.push_back(count);
    b.insert(b.end(), packets.begin(), packets.end());
  }
  return b;
}

// Type 7: the rows that differ from prev, whole rows copied word by word; an
// odd width's last pixel goes through the 0x8000 word.
inline Bytes encode_delta(const Bytes& prev, const Bytes& cur, std::int32_t w, std::int32_t h) {
  Bytes b;
  put16(b, 0);
  std::uint32_t lines = 0;
  std::int32_t skip = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    if (std::equal(cur.begin() + static_cast<std::ptrdiff_t>(at), cur.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(w)), prev.begin() + static_cast<std::ptrdiff_t>(at))) {
      ++skip;
      continue;
    }
    while (skip > 0) {
      const std::int32_t n = std::min(skip, 0x4000);
      put16(b, static_cast<std::uint32_t>(0x10000 - n));
      skip -= n;
    }
    if ((w & 1) != 0) put16(b, 0x8000u | cur[at + static_cast<std::size_t>(w) - 1]);
    const std::int32_t words = w / 2;
    const std::int32_t packets = (words + 126) / 127;
    put16(b, static_cast<std::uint32_t>(packets));
    for (std::int32_t p = 0, word = 0; p < packets; ++p) {
      const std::int32_t n = std::min(127, words - word);
      b.push_back(0);
      b.push_back(static_cast<std::uint8_t>(n));
      b.insert(b.end(), cur.begin() + static_cast<std::ptrdiff_t>(at) + 2 * word, cur.begin() + static_cast<std::ptrdiff_t>(at) + 2 * (word + n));
      word += n;
    }
    ++lines;
  }
  b[0] = static_cast<std::uint8_t>(lines);
  b[1] = static_cast<std::uint8_t>(lines >> 8);
  return b;
}

// The header and the chunks; offset 84 names the second chunk.
inline Bytes flc_file(std::uint16_t frames, std::uint16_t w, std::uint16_t h, std::uint32_t speedMs,
                      const std::vector<Bytes>& chunks) {
  Bytes b(128, 0);
  std::size_t total = 128;
  for (const Bytes& c : chunks) total += c.size();
  set32(b, 0, static_cast<std::uint32_t>(total));
  b[4] = 0x12;
  b[5] = 0xAF;
  b[6] = static_cast<std::uint8_t>(frames);
  b[7] = static_cast<std::uint8_t>(frames >> 8);
  b[8] = static_cast<std::uint8_t>(w);
  b[9] = static_cast<std::uint8_t>(w >> 8);
  b[10] = static_cast<std::uint8_t>(h);
  b[11] = static_cast<std::uint8_t>(h >> 8);
  b[12] = 8;
  set32(b, 16, speedMs);
  set32(b, 80, 128);
  set32(b, 84, static_cast<std::uint32_t>(128 + (chunks.empty() ? 0 : chunks[0].size())));
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

struct Animation {
  std::uint16_t width = 0, height = 0;
  std::uint32_t speedMs = 70;
  std::vector<Bytes> frames;          // width x height indices each
  std::array<Rgb, 256> palette{};     // 8-bit colours
  std::uint8_t firstColour = 0, lastColour = 255;
  // A looping file gets frames + 1 chunks: the last turns the last image
  // back into frame 1, for every pass after the first.
  bool loop = false;
};

// Frame 1 as colours and a byte-run image, every later frame as a delta.
inline Bytes write_animation(const Animation& a) {
  std::vector<Bytes> chunks;
  if (a.frames.empty()) return {};
  chunks.push_back(frame_chunk({sub_chunk(4, encode_colours(a.palette, a.firstColour, a.lastColour)),
                                sub_chunk(15, encode_brun(a.frames[0], a.width, a.height))}));
  for (std::size_t i = 1; i < a.frames.size(); ++i) {
    chunks.push_back(frame_chunk({sub_chunk(7, encode_delta(a.frames[i - 1], a.frames[i], a.width, a.height))}));
  }
  if (a.loop) chunks.push_back(frame_chunk({sub_chunk(7, encode_delta(a.frames.back(), a.frames[0], a.width, a.height))}));
  return flc_file(static_cast<std::uint16_t>(a.frames.size()), a.width, a.height, a.speedMs, chunks);
}

}  // namespace flcwrite
