// Coding throughput and small-entry volume reads, each beside a plain copy or
// file read of the same bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "filstrm.h"
#include "lzhstrm.h"
#include "memstrm.h"
#include "rlestrm.h"
#include "volstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kDataSize = 1 << 20;
constexpr std::uint32_t kEntries = 500;
constexpr std::uint32_t kEntrySize = 256;

Bytes text_like() {
  static const char* const words[] = {"target ", "bearing ", "two ", "seven ", "zero, ", "range ",
                                      "four ", "miles\r\n", "SAM ", "launch! ", "break ", "left "};
  Bytes out;
  std::uint32_t pick = 1;
  while (out.size() < kDataSize) {
    pick = pick * 1103515245u + 12345u;
    const char* word = words[(pick >> 16) % 12];
    out.insert(out.end(), word, word + std::strlen(word));
  }
  out.resize(kDataSize);
  return out;
}

Bytes incompressible() {
  Bytes out(kDataSize);
  std::uint32_t seed = 0x9E3779B9u;
  for (auto& byte : out) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<std::uint8_t>(seed);
  }
  return out;
}

const Bytes& input(std::int64_t kind) {
  static const Bytes text = text_like();
  static const Bytes noise = incompressible();
  return kind == 0 ? text : noise;
}

template <typename Coder>
Bytes encode(const Bytes& data) {
  Bytes out(data.size() * 2 + 64);
  MemRWStream target(static_cast<std::uint32_t>(out.size()), out.data());
  Coder coder(target);
  (void)coder.writeBytes(data);
  (void)coder.flush();
  out.resize(target.getPosition());
  return out;
}

void BM_Memcpy(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  Bytes out(data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), data.size());
    benchmark::DoNotOptimize(out[out.size() / 2]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

template <typename Coder>
void BM_Encode(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  for (auto _ : state) {
    const Bytes coded = encode<Coder>(data);
    benchmark::DoNotOptimize(coded.back());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

template <typename Coder, typename Decoder>
void BM_Decode(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  const Bytes coded = encode<Coder>(data);
  Bytes out(data.size());
  for (auto _ : state) {
    MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
    Decoder decoder(source);
    (void)decoder.read(static_cast<std::uint32_t>(out.size()), out.data());
    benchmark::DoNotOptimize(out[out.size() - 1]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

const std::string& small_entry_volume() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "streams_benchmark.vol").string();
    VolumeRWStream writer;
    (void)writer.createVolume(file, kEntries, 0);
    const Bytes& data = input(0);
    for (std::uint32_t id = 0; id < kEntries; ++id) {
      (void)writer.addBytesById(id, VolumeStored,
                                std::span<const std::uint8_t>(data.data() + id * kEntrySize, kEntrySize));
    }
    (void)writer.closeVolume();
    return file;
  }();
  return path;
}

void BM_VolumeSmallEntries(benchmark::State& state) {
  const std::string& file = small_entry_volume();
  std::uint8_t out[kEntrySize];
  for (auto _ : state) {
    VolumeRStream volume;
    (void)volume.openVolume(file);
    std::uint32_t sum = 0;
    for (std::uint32_t id = 0; id < kEntries; ++id) {
      (void)volume.openById(id);
      (void)volume.read(kEntrySize, out);
      sum += out[kEntrySize - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kEntries * kEntrySize);
}

void BM_FileReadBaseline(benchmark::State& state) {
  const std::string& file = small_entry_volume();
  Bytes out(kEntries * kEntrySize);
  for (auto _ : state) {
    FileRStream stream(file);
    (void)stream.read(static_cast<std::uint32_t>(out.size()), out.data());
    benchmark::DoNotOptimize(out.back());
  }
  state.SetBytesProcessed(state.iterations() * kEntries * kEntrySize);
}

// Argument 0: text-like data; 1: incompressible.
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);
BENCHMARK(BM_Encode<RLEWStream>)->Name("BM_RLEEncode")->Arg(0)->Arg(1);
BENCHMARK(BM_Decode<RLEWStream, RLERStream>)->Name("BM_RLEDecode")->Arg(0)->Arg(1);
BENCHMARK(BM_Encode<LZHWStream>)->Name("BM_LZHEncode")->Arg(0)->Arg(1);
BENCHMARK(BM_Decode<LZHWStream, LZHRStream>)->Name("BM_LZHDecode")->Arg(0)->Arg(1);
BENCHMARK(BM_VolumeSmallEntries);
BENCHMARK(BM_FileReadBaseline);

}  // namespace
