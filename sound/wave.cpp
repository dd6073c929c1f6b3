/*
 * Builds WAVE files in memory, field by field in little-endian order whatever the host's byte
 * order.
 */
#include "wave.h"

namespace {

// Writes only the low 16 bits, low byte first: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The tag must have at least four characters; no terminator is written.
void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> make_wave(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels,
                                    std::span<const std::uint8_t> pcm) {
  // Bytes per frame across all channels: 16 bits and 2 channels give 4.
  const std::uint32_t block = std::uint32_t{bits} / 8 * channels;
  std::vector<std::uint8_t> out;
  out.reserve(44 + pcm.size());
  put_tag(out, "RIFF");
  // Counts everything after this field: the 44 header bytes less the first 8, plus the data.
  put32(out, static_cast<std::uint32_t>(36 + pcm.size()));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * block);
  put16(out, block);
  put16(out, bits);
  put_tag(out, "data");
  put32(out, static_cast<std::uint32_t>(pcm.size()));
  for (const std::uint8_t b : pcm) out.push_back(b);
  return out;
}

std::vector<std::uint8_t> pcm16_bytes(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() * 2);
  // Negative samples keep their two's complement bits: -2 is written as FE FF.
  for (const std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}
