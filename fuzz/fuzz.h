#pragma once
// Shared pieces of the fuzz targets. Each target file defines the libFuzzer
// entry point LLVMFuzzerTestOneInput and, with IRONVALE_FUZZ_SEEDS, the
// inputs its corpus starts from (made by code from the writers). The same
// file links either with libFuzzer (IRONVALE_FUZZ=ON) or with the replay
// main, which runs the seeds and the kept regression inputs under CTest.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "volstrm.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

struct Seed {
  std::string name;
  Bytes bytes;
};
using Seeds = std::vector<Seed>;

// A folder of this process's own for the files a target writes; it is
// emptied and removed at exit.
[[nodiscard]] const std::string& scratch();
// scratch()/name.
[[nodiscard]] std::string scratch_path(std::string_view name);
// Writes data to scratch()/name; the path.
std::string write_file(std::string_view name, std::span<const std::uint8_t> data);
// Makes scratch() the working directory, where the simulator looks for its
// data files by bare name ("MODEL.DAT", "AA.DAT").
void enter_scratch();
// Reads a whole file (empty when missing).
[[nodiscard]] Bytes read_file(const std::string& path);
// Writes a volume scratch()/file holding data as the named entry; the path,
// or empty when the writer refuses.
std::string write_volume(std::string_view file, std::string_view entry, VolumeCompression compression,
                         std::span<const std::uint8_t> data);
// A volume file's bytes holding `stored` as the one named entry, as the
// volume keeps it: for a coded entry these are the coded bytes and `size`
// the decoded length.
[[nodiscard]] Bytes raw_volume(std::string_view entry, VolumeCompression compression, std::uint32_t size,
                               std::span<const std::uint8_t> stored);
// An input placed where the programs find their data: a loose file and the
// entry of a volume (stored, or run-length coded for odd lengths).
struct Placed {
  std::string file;
  std::string volume;
  std::string entry;
};
Placed place(std::string_view entry, std::span<const std::uint8_t> data);
// Opens the placed volume entry and hands its stream to read; read's answer
// (false when the entry does not open).
template <typename Read>
bool read_entry(const Placed& placed, Read&& read) {
  VolumeRStream volume;
  if (!volume.openVolume(placed.volume) || !volume.openByName(placed.entry)) return false;
  return read(static_cast<StreamIO&>(volume));
}
// The bytes a writer put into a memory block of up to `capacity` bytes.
template <typename Write>
Bytes written(Write&& write, std::uint32_t capacity = 1u << 20) {
  Bytes block(capacity);
  MemRWStream out(capacity, block.data());
  if (!write(out)) return {};
  block.resize(out.getPosition());
  return block;
}
// Reports a broken invariant and aborts, so the fuzzer keeps the input.
[[noreturn]] void fail(const char* what, const char* file, int line);

// The simulator ends on a refused file ("System Assert"); inside catch_exits
// the end throws Refused instead, so the target returns and goes on.
struct Refused {
  std::int32_t code = 0;
};
void throw_on_exit();
// Runs work; false when it tried to end the process.
template <typename Work>
bool catch_exits(Work&& work) {
  throw_on_exit();
  try {
    work();
    return true;
  } catch (const Refused&) {
    return false;
  }
}

// Runs the demo generator's named parts ("graphics", "mission", ...) in
// their order into dir; false when one is missing or fails.
bool write_demo(const std::string& dir, std::initializer_list<std::string_view> parts);

// Picks small numbers from the first bytes of an input (0 when used up).
class Picker {
 public:
  explicit Picker(std::span<const std::uint8_t> data) : bytes(data) {}
  std::uint8_t byte() { return at < bytes.size() ? bytes[at++] : 0; }
  std::uint32_t word() { return byte() | std::uint32_t{byte()} << 8; }
  [[nodiscard]] std::span<const std::uint8_t> rest() const { return bytes.subspan(at < bytes.size() ? at : bytes.size()); }

 private:
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::fuzz::fail(#condition, __FILE__, __LINE__))

// The seeds of a target: IRONVALE_FUZZ_SEEDS(seeds) { seeds.push_back(...); }
#define IRONVALE_FUZZ_SEEDS(seeds) void ironvale_fuzz_seeds(::fuzz::Seeds& seeds)
void ironvale_fuzz_seeds(::fuzz::Seeds& seeds);
