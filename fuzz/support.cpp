// The target-independent half of every fuzz target: scratch files, volume
// wrapping, invariant failures, and writing the seeds on request.

#include "fuzz.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include <platform/process.h>

namespace fuzz {
namespace {

// Gives the fuzz targets their common ground: files in one scratch folder per process, one-entry
// volumes made by the volume writer or laid out byte by byte, and a way to turn an exit into an
// exception and a broken invariant into an abort. Every path built here goes through scratch(),
// whose static object makes the folder on first use and removes it with its contents at a normal
// exit. When seeds are asked for, they are written and the process ends before any fuzzing.
struct Scratch {
  Scratch() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = ".";
    // create_directory returns true only if it made the folder itself, so a name already taken
    // leads to another random number and the next n, and two processes never share a folder.
    for (std::uint32_t n = 0;; ++n) {
      std::filesystem::path candidate = base / ("ironvale-fuzz-" + std::to_string(std::random_device{}()) + "-" +
                                                std::to_string(n));
      if (std::filesystem::create_directory(candidate, ec)) {
        path = candidate.string();
        break;
      }
    }
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace

const std::string& scratch() {
  static const Scratch folder;
  return folder.path;
}

std::string scratch_path(std::string_view name) { return scratch() + "/" + std::string(name); }

std::string write_file(std::string_view name, std::span<const std::uint8_t> data) {
  const std::string path = scratch_path(name);
  // Truncating drops the tail of a longer earlier input under the same name. The stream closes on
  // return, so the caller can open the file at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}

void enter_scratch() { std::filesystem::current_path(scratch()); }

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string write_volume(std::string_view file, std::string_view entry, VolumeCompression compression,
                         std::span<const std::uint8_t> data) {
  const std::string path = scratch_path(file);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  VolumeRWStream volume;
  if (!volume.createVolume(path, 4, 64)) return {};
  const bool added = volume.addBytesByName(entry, compression, data);
  // closeVolume runs first, so the volume is closed even when the entry was not added.
  return volume.closeVolume() && added ? path : std::string();
}

namespace {

void put32(Bytes& out, std::uint32_t word) {
  // Lowest byte first on any host: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

void put_chunk(Bytes& out, const char (&tag)[5], std::span<const std::uint8_t> data) {
  out.insert(out.end(), tag, tag + 4);
  // The length leaves out the padding that follows. Padding goes by the size of out, so a chunk
  // has to start at a multiple of 4.
  put32(out, static_cast<std::uint32_t>(data.size()) | BlockStream::kAlign4);
  out.insert(out.end(), data.begin(), data.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

Bytes raw_volume(std::string_view entry, VolumeCompression compression, std::uint32_t size,
                 std::span<const std::uint8_t> stored) {
  Bytes strings;
  put32(strings, static_cast<std::uint32_t>(entry.size() + 1));
  strings.insert(strings.end(), entry.begin(), entry.end());
  while (strings.size() % 4 != 0 || strings.size() < entry.size() + 5) strings.push_back(0);
  Bytes parts;
  put_chunk(parts, "volh", {});
  put_chunk(parts, "vols", strings);
  // Where the VBLK tag will stand: the VOL header (8), the chunks so far, the voli header (8) and
  // its 14-byte record padded to 16. For entry "ABC" that is 8 + 24 + 8 + 16 = 56. A change to the
  // record must change the 16 too.
  const std::uint32_t offset = static_cast<std::uint32_t>(8 + parts.size() + 8 + 16);
  Bytes record;
  put32(record, 0);
  put32(record, offset);
  put32(record, size);
  record.push_back(compression);
  record.push_back(1);
  put_chunk(parts, "voli", record);
  Bytes file;
  put_chunk(file, "VOL ", parts);
  put_chunk(file, "VBLK", stored);
  return file;
}

Placed place(std::string_view entry, std::span<const std::uint8_t> data) {
  Placed placed;
  placed.entry = std::string(entry);
  placed.file = write_file(entry, data);
  // The input's own length picks the coding: 5 bytes go in as RLE, 6 as stored.
  placed.volume = write_volume("placed.vol", entry, data.size() % 2 != 0 ? VolumeRLE : VolumeStored, data);
  if (placed.volume.empty()) fail("the volume writer refused an input", __FILE__, __LINE__);
  return placed;
}

void throw_on_exit() {
  static const bool installed = [] {
    platform::set_exit_hook([](std::int32_t code) { throw Refused{code}; });
    return true;
  }();
  (void)installed;
}

void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz: invariant broken at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  // abort runs no static destructors, so the scratch folder stays on disk with the failing files.
  std::abort();
}

}  // namespace fuzz

// Under libFuzzer: IRONVALE_FUZZ_WRITE_SEEDS=DIR writes the target's seeds
// into DIR and ends, so scripts can fill a corpus from the same binary.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("IRONVALE_FUZZ_WRITE_SEEDS");
  if (dir == nullptr || *dir == 0) return 0;
  fuzz::Seeds seeds;
  ironvale_fuzz_seeds(seeds);
  std::filesystem::create_directories(dir);
  for (const fuzz::Seed& seed : seeds) {
    std::ofstream out(std::filesystem::path(dir) / ("seed-" + seed.name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
  }
  std::exit(0);
}
