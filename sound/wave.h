#pragma once
// Canonical 44-byte RIFF WAVE files: the form sample entries are stored in.

#include <cstdint>
#include <span>
#include <vector>

// A canonical WAVE file of PCM bytes (8-bit unsigned or 16-bit signed
// little-endian, channels interleaved).
[[nodiscard]] std::vector<std::uint8_t> make_wave(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels,
                                                  std::span<const std::uint8_t> pcm);
// Mono 16-bit samples as PCM bytes.
[[nodiscard]] std::vector<std::uint8_t> pcm16_bytes(std::span<const std::int16_t> samples);
