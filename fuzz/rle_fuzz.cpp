// Run-length coded data: decoded from memory and from a volume entry (the
// two must agree), and any bytes coded and decoded again come back equal.

#include "fuzz.h"

#include "rlestrm.h"

namespace {

struct Decoded {
  bool ok = false;
  fuzz::Bytes bytes;
  bool operator==(const Decoded&) const = default;
};

Decoded decode(StreamIO& coded, std::uint32_t size) {
  Decoded out;
  out.bytes.resize(size);
  out.ok = coded.read(size, out.bytes.data()) && coded.getStatus() == StreamIO::Ok;
  if (!out.ok) out.bytes.clear();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Picker pick({data, size});
  const std::uint32_t decodedSize = pick.word();
  const std::span<const std::uint8_t> coded = pick.rest();

  MemRWStream memory(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  RLERStream fromMemory(memory);
  const Decoded first = decode(fromMemory, decodedSize);
  if (first.ok) {
    // Skipping back and forth decodes the same bytes again.
    FUZZ_CHECK(fromMemory.setPosition(decodedSize / 2));
    FUZZ_CHECK(fromMemory.setPosition(0));
    FUZZ_CHECK(decode(fromMemory, decodedSize) == first);
  }

  const std::string path = fuzz::write_file("rle.vol", fuzz::raw_volume("DATA.RLE", VolumeRLE, decodedSize, coded));
  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(path));
  FUZZ_CHECK(volume.openByName("DATA.RLE"));
  FUZZ_CHECK(decode(volume, decodedSize) == first);
  volume.closeVolume();

  const fuzz::Bytes recoded = fuzz::written([&](StreamIO& out) {
    RLEWStream writer(out);
    return writer.write(static_cast<std::uint32_t>(coded.size()), coded.data()) && writer.flush();
  });
  MemRWStream again(static_cast<std::uint32_t>(recoded.size()), static_cast<const void*>(recoded.data()));
  RLERStream reader(again);
  const Decoded back = decode(reader, static_cast<std::uint32_t>(coded.size()));
  FUZZ_CHECK(back.ok && back.bytes == fuzz::Bytes(coded.begin(), coded.end()));
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const fuzz::Bytes plain = {'a', 'a', 'a', 'a', 'a', 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 'e'};
  const fuzz::Bytes coded = fuzz::written([&](StreamIO& out) {
    RLEWStream writer(out);
    return writer.write(static_cast<std::uint32_t>(plain.size()), plain.data()) && writer.flush();
  });
  fuzz::Bytes seed = {static_cast<std::uint8_t>(plain.size()), 0};
  seed.insert(seed.end(), coded.begin(), coded.end());
  seeds.push_back({"runs", seed});
  seeds.push_back({"literals", {5, 0, 5, 'h', 'e', 'l', 'l', 'o'}});
}
