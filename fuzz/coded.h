#pragma once
// The run-length and LZH targets: coded bytes decoded from memory and from a
// volume entry (the two must agree, and skipping back and forth decodes the
// same bytes again), and any bytes coded and decoded again come back equal.
// An input is a 16-bit decoded size and the coded bytes.

#include "fuzz.h"

namespace fuzz {

struct Decoded {
  bool ok = false;
  Bytes bytes;
  bool operator==(const Decoded&) const = default;
};

inline Decoded decode(StreamIO& coded, std::uint32_t size) {
  Decoded out;
  out.bytes.resize(size);
  out.ok = coded.read(size, out.bytes.data()) && coded.getStatus() == StreamIO::Ok;
  if (!out.ok) out.bytes.clear();
  return out;
}

template <typename Writer>
Bytes encoded(std::span<const std::uint8_t> plain) {
  return written(
      [&](StreamIO& out) {
        Writer writer(out);
        return writer.write(static_cast<std::uint32_t>(plain.size()), plain.data()) && writer.flush();
      },
      static_cast<std::uint32_t>(plain.size()) * 2 + 64);
}

template <typename Reader, typename Writer>
void coded_input(std::span<const std::uint8_t> input, VolumeCompression compression) {
  Picker pick(input);
  // Records of a few kilobytes, as the programs store them.
  const std::uint32_t decodedSize = pick.word() % 4097;
  const std::span<const std::uint8_t> coded = pick.rest();

  MemRWStream memory(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  Reader fromMemory(memory);
  const Decoded first = decode(fromMemory, decodedSize);
  // Whether or not the decoder ran on past the end of its source.
  if (first.ok) {
    FUZZ_CHECK(fromMemory.setPosition(decodedSize / 2));
    FUZZ_CHECK(fromMemory.setPosition(0));
    FUZZ_CHECK(decode(fromMemory, decodedSize) == first);
  }

  const std::string path = write_file("coded.vol", raw_volume("DATA", compression, decodedSize, coded));
  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(path));
  FUZZ_CHECK(volume.openByName("DATA"));
  FUZZ_CHECK(decode(volume, decodedSize) == first);
  volume.closeVolume();

  const Bytes recoded = encoded<Writer>(coded);
  MemRWStream again(static_cast<std::uint32_t>(recoded.size()), static_cast<const void*>(recoded.data()));
  Reader reader(again);
  const Decoded back = decode(reader, static_cast<std::uint32_t>(coded.size()));
  FUZZ_CHECK(back.ok && back.bytes == Bytes(coded.begin(), coded.end()));
}

// A seed: the size word, then plain coded by the writer.
template <typename Writer>
Seed coded_seed(const char* name, const Bytes& plain) {
  Bytes seed = {static_cast<std::uint8_t>(plain.size()), static_cast<std::uint8_t>(plain.size() >> 8)};
  const Bytes coded = encoded<Writer>(plain);
  seed.insert(seed.end(), coded.begin(), coded.end());
  return {name, seed};
}

}  // namespace fuzz
