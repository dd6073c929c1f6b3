// Volume archives: opened read-only as the programs open them, every entry
// read through its decoder, then updated (an entry added and one removed)
// and compacted; what the writer left must open again and hold the entry.

#include "fuzz.h"

#include <algorithm>
#include <string>

namespace {

// Far past the decoder's 4 KB window: more only repeats the same steps, at
// a cost that left the target a few inputs a second.
constexpr std::uint32_t kReadLimit = 64u << 10;

// Reads up to kReadLimit bytes of the open entry; the count delivered.
std::uint32_t drain(StreamIO& entry) {
  std::uint8_t buffer[4096];
  std::uint32_t total = 0;
  while (total < kReadLimit && entry.read(sizeof buffer, buffer) && entry.getStatus() == StreamIO::Ok) {
    total += sizeof buffer;
  }
  return total;
}

void read_every_entry(VolumeRStream& volume) {
  const std::vector<VolumeEntry> entries(volume.entries().begin(), volume.entries().end());
  for (const VolumeEntry& entry : entries) {
    if (entry.isFree()) continue;
    const std::string name(volume.entryName(entry));
    const bool opened = entry.named != 0 ? volume.openByName(name) : volume.openById(entry.id);
    if (opened) {
      std::vector<std::uint8_t> head(std::min<std::uint32_t>(entry.size, 64));
      (void)volume.read(static_cast<std::uint32_t>(head.size()), head.data());
      (void)volume.setPosition(0);
      (void)drain(volume);
    }
    volume.close();
  }
}

fuzz::Bytes entry_bytes(VolumeRStream& volume, std::string_view name) {
  const std::int32_t size = volume.sizeByName(name);
  if (size < 0 || !volume.openByName(name)) return {};
  fuzz::Bytes bytes(static_cast<std::size_t>(size));
  if (!bytes.empty()) FUZZ_CHECK(volume.read(static_cast<std::uint32_t>(size), bytes.data()));
  volume.close();
  return bytes;
}

void update(const std::string& path, std::span<const std::uint8_t> input) {
  const fuzz::Bytes payload(input.begin(), input.begin() + std::min<std::size_t>(input.size(), 40));
  bool added = false;
  {
    VolumeRWStream volume;
    if (!volume.openVolume(path)) return;
    // A failed removal changes nothing: the file must stay as it was.
    if (!volume.removeByName("NO SUCH ENTRY")) {
      FUZZ_CHECK(volume.closeVolume());
      FUZZ_CHECK(fuzz::read_file(path) == fuzz::Bytes(input.begin(), input.end()));
    }
    (void)volume.closeVolume();

    FUZZ_CHECK(volume.openVolume(path));
    for (const VolumeEntry& entry : volume.entries()) {
      if (entry.isFree()) continue;
      const std::string name(volume.entryName(entry));
      (void)(entry.named != 0 ? volume.removeByName(name) : volume.removeById(entry.id));
      break;
    }
    added = volume.addBytesByName("FUZZ.NEW", static_cast<VolumeCompression>(input.size() % 2 ? VolumeLZH : VolumeRLE),
                                  payload);
    (void)volume.closeVolume();
  }
  VolumeRStream again;
  FUZZ_CHECK(again.openVolume(path));
  read_every_entry(again);
  if (added) FUZZ_CHECK(entry_bytes(again, "FUZZ.NEW") == payload);
  again.closeVolume();

  VolumeRWStream source;
  FUZZ_CHECK(source.openVolume(path));
  const std::string compacted = fuzz::scratch_path("compact.vol");
  std::remove(compacted.c_str());
  if (source.compact(compacted, 8, 256)) {
    VolumeRStream copy;
    FUZZ_CHECK(copy.openVolume(compacted));
    if (added) FUZZ_CHECK(entry_bytes(copy, "FUZZ.NEW") == payload);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::string path = fuzz::write_file("input.vol", input);
  VolumeRStream volume;
  if (!volume.openVolume(path)) return 0;
  read_every_entry(volume);
  (void)volume.addressByName("A");
  volume.closeVolume();
  update(path, input);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const fuzz::Bytes text = {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', ' ', 't', 'e', 'x', 't', ' ', 't', 'e', 'x', 't'};
  const std::string path = fuzz::scratch_path("seed.vol");
  const auto make = [&](const char* name, auto&& fill) {
    std::remove(path.c_str());
    VolumeRWStream volume;
    if (!volume.createVolume(path, 6, 128)) return;
    fill(volume);
    (void)volume.closeVolume();
    seeds.push_back({name, fuzz::read_file(path)});
  };
  make("empty", [](VolumeRWStream&) {});
  make("mixed", [&](VolumeRWStream& v) {
    (void)v.addBytesByName("PLAIN.TXT", VolumeStored, text);
    (void)v.addBytesByName("RUNS.RLE", VolumeRLE, text);
    (void)v.addBytesByName("CODED.LZH", VolumeLZH, text);
    (void)v.addBytesById(0x42, VolumeStored, text);
  });
  make("removed", [&](VolumeRWStream& v) {
    (void)v.addBytesByName("GONE", VolumeStored, text);
    (void)v.addBytesByName("KEPT", VolumeLZH, text);
    (void)v.removeByName("GONE");
  });
}
