// Coding throughput and small-entry volume reads, each beside a plain copy or
// file read of the same bytes, and the coders beside plain coders of the
// same formats written here (same bytes checked, ratio reported in one run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_timing.h"
#include "filstrm.h"
#include "gfx_make.h"
#include "lzhstrm.h"
#include "memstrm.h"
#include "plain_lzh.h"
#include "rlestrm.h"
#include "volstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kDataSize = 1 << 20;
// 500 entries of 256 bytes take 128000 bytes, which fits in the 1 MiB text they are cut from.
// Raising either constant must keep the product within kDataSize.
constexpr std::uint32_t kEntries = 500;
constexpr std::uint32_t kEntrySize = 256;

// Real-looking text: words made of syllables, chosen with a Zipf-like law
// (the word of rank r about 1/r as often as the first), with capitals,
// commas, full stops and line breaks.
Bytes text_like() {
  static const char* const syllables[] = {"ta", "ro", "ne", "mi", "sa", "ke", "lo", "ri", "an", "el", "or", "us",
                                          "the", "ing", "er", "on", "at", "st", "ch", "ou", "pre", "con", "ly", "ed"};
  // The fixed seed gives the same text on every run, so ratios can be compared between runs. The
  // generator's low 8 bits are dropped because the low bits of such a generator repeat with short
  // periods.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < 250; ++i) {
    std::string w;
    // The first 40 words, which the law below picks most often, have one syllable; the later ones
    // have one to three. Common words are thus short, as in real text.
    const std::uint32_t n = 1 + (i < 40 ? 0 : next() % (i < 400 ? 3 : 4));
    for (std::uint32_t k = 0; k < n; ++k) w += syllables[next() % std::size(syllables)];
    words.push_back(w);
  }
  std::vector<double> cumulative;
  double total = 0;
  // Running sums of 1/rank: 1, 1.5, 1.833 and so on. The gap before each sum is the share of its
  // word.
  for (std::size_t r = 0; r < words.size(); ++r) cumulative.push_back(total += 1.0 / static_cast<double>(r + 1));
  Bytes out;
  bool capital = true;
  std::size_t line = 0;
  while (out.size() < kDataSize) {
    // x falls evenly in [0, total) and the first sum not below it names the word: x = 1.2 finds
    // 1.5, the second word. As x stays below the last sum, the index is always valid.
    const double x = static_cast<double>(next() % 1000000) / 1000000.0 * total;
    std::string w = words[static_cast<std::size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin())];
    // Works on a copy, so the word list keeps its small letters. Every syllable starts with a
    // small letter, which this arithmetic needs.
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    // One word in twenty on average ends a sentence and makes the next a capital; another one in
    // twenty takes a comma.
    const std::uint32_t mark = next() % 20;
    capital = mark == 0;
    w += mark == 0 ? ". " : mark == 1 ? ", " : " ";
    line += w.size();
    if (line > 70) {
      // Each word ends in a space at this point, so the line break replaces that space and the
      // length does not change.
      w.back() = '\n';
      line = 0;
    }
    out.insert(out.end(), w.begin(), w.end());
  }
  // The last word may run past the end; this cuts the text to exactly kDataSize.
  out.resize(kDataSize);
  return out;
}

// Picture-like data: runs of a colour of 1 to 40 bytes between short
// stretches of noise.
Bytes runs_like() {
  Bytes out;
  std::uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  while (out.size() < kDataSize) {
    out.insert(out.end(), 1 + next() % 40, static_cast<std::uint8_t>(next()));
    // Between 0 and 3 noise bytes follow, so two runs may also stand side by side.
    for (std::uint32_t n = next() % 4; n > 0; --n) out.push_back(static_cast<std::uint8_t>(next()));
  }
  out.resize(kDataSize);
  return out;
}

// A xorshift generator, which would stay at zero for ever if seeded with zero. Its output has next
// to no repeats for the coders to use, so it shows their cost when nothing can be saved.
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

// Binary data files as the programs store them: the demo palette with its
// shade, haze and translucency tables, the demo fonts and bitmap arrays,
// one after another over and over.
Bytes demo_graphics() {
  // The stream writes straight into this buffer, so the files land at its start and the rest is
  // filled from them.
  Bytes files(kDataSize);
  MemRWStream out(static_cast<std::uint32_t>(files.size()), files.data());
  (void)gfxmake::make_palette(gfxmake::demo_palette_spec())->write(out);
  for (const std::int32_t scale : {1, 2, 3}) (void)gfxmake::make_font({scale, 41, 1, true, scale == 3})->write(out);
  (void)gfxmake::make_piece_array(48, 16, 16, 42)->write(out);
  (void)gfxmake::make_piece_array(16, 24, 16, 142)->write(out);
  const std::uint32_t size = out.getPosition();
  // Byte at repeats byte at % size, so the first set of files recurs to the end. The writes must
  // have produced something, since size is the divisor.
  for (std::size_t at = size; at < files.size(); ++at) files[at] = files[at % size];
  return files;
}

// Argument 0: text; 1: incompressible; 2: runs; 3: binary files.
const Bytes& input(std::int64_t kind) {
  // All four inputs are built on the first call, whichever is asked for, and the references
  // returned stay valid until the process ends.
  static const Bytes text = text_like();
  static const Bytes noise = incompressible();
  static const Bytes runs = runs_like();
  static const Bytes files = demo_graphics();
  return kind == 0 ? text : kind == 1 ? noise : kind == 2 ? runs : files;
}

// CPU time of the plain form over the coder's: each timed in turns, the best
// of five turns each, so a neighbour's burst weighs on both alike.
template <typename Plain, typename Own>
double x_plain(Plain&& plain, Own&& own) {
  // The start values lie above any real time, so the first turn always replaces them. A result
  // above 1 means the project's coder is faster than the plain one.
  double bestPlain = 1e30, bestOwn = 1e30;
  for (std::int32_t turn = 0; turn < 5; ++turn) {
    bestPlain = std::min(bestPlain, bench::cpu_seconds_per_call(plain, 0.05));
    bestOwn = std::min(bestOwn, bench::cpu_seconds_per_call(own, 0.05));
  }
  return bestPlain / bestOwn;
}

// The run-length format coded plainly, one byte at a time: the baseline.
Bytes plain_rle_encode(const Bytes& in) {
  // A count byte below 128 is followed by that many literal bytes; 128 + n is followed by one byte
  // to repeat n times. "aaaab" becomes 132, 'a', 1, 'b'. Where runs and literal blocks are split
  // must match RLEWStream exactly, because BM_Encode compares the two outputs byte for byte.
  Bytes out;
  std::vector<std::uint8_t> literals;
  auto flush_literals = [&] {
    if (literals.empty()) return;
    out.push_back(static_cast<std::uint8_t>(literals.size()));
    out.insert(out.end(), literals.begin(), literals.end());
    literals.clear();
  };
  std::size_t i = 0;
  while (i < in.size()) {
    // Runs stop at 127, so 128 + run is at most 255 and fits in the count byte.
    std::size_t run = 1;
    while (i + run < in.size() && in[i + run] == in[i] && run < 127) ++run;
    // A run of two costs two bytes either way and would break up the literal block, so only runs
    // of three or more are coded as runs.
    if (run >= 3) {
      flush_literals();
      out.push_back(static_cast<std::uint8_t>(128 + run));
      out.push_back(in[i]);
    } else {
      // One or two bytes are added next, so flushing at 126 keeps a block to at most 125 + 2 =
      // 127, the largest count below the run marker.
      if (literals.size() >= 126) flush_literals();
      for (std::size_t k = 0; k < run; ++k) literals.push_back(in[i]);
    }
    i += run;
  }
  // Literals still waiting when the input ends would be lost without this.
  flush_literals();
  return out;
}

// Stops when out is full, so the caller must size it to the decoded length beforehand.
void plain_rle_decode(const Bytes& in, Bytes& out) {
  std::size_t at = 0, o = 0;
  while (o < out.size() && at < in.size()) {
    const std::uint8_t c = in[at++];
    if (c < 128) {
      for (std::uint8_t k = 0; k < c && o < out.size(); ++k) out[o++] = in[at++];
    } else {
      const std::uint8_t b = in[at++];
      // Counting from 128 up to c repeats the byte c - 128 times. For c = 255 the counter ends at
      // 255, so it does not wrap.
      for (std::uint8_t k = 128; k < c && o < out.size(); ++k) out[o++] = b;
    }
  }
}


// Returns the whole coded form of data. The fresh target and coder on each call mean no state
// carries over from one timed pass to the next.
template <typename Coder>
Bytes encode(const Bytes& data) {
  // Coded data can be longer than its input, so the buffer has room for twice the size and a
  // little more.
  Bytes out(data.size() * 2 + 64);
  MemRWStream target(static_cast<std::uint32_t>(out.size()), out.data());
  Coder coder(target);
  (void)coder.writeBytes(data);
  (void)coder.flush();
  // The length is read only after the flush, because until then the coder may still hold bytes
  // back.
  out.resize(target.getPosition());
  return out;
}

void BM_Memcpy(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  Bytes out(data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), data.size());
    // Reading one byte of the result keeps the compiler from dropping the copy.
    benchmark::DoNotOptimize(out[out.size() / 2]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

// The coder's bytes are checked against the plain coder's before anything is timed, so a ratio is
// never reported for two coders that do different work.
template <typename Coder>
void BM_Encode(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  const Bytes coded = encode<Coder>(data);
  // Input size over coded size: 2 means halved, and below 1 means the data grew.
  state.counters["ratio"] = static_cast<double>(data.size()) / static_cast<double>(coded.size());
  if constexpr (std::is_same_v<Coder, RLEWStream>) {
    if (plain_rle_encode(data) != coded) {
      state.SkipWithError("the coder's bytes differ from the plain coder's");
      return;
    }
    const double plain = bench::cpu_seconds_per_call([&] { benchmark::DoNotOptimize(plain_rle_encode(data).back()); });
    const double own = bench::cpu_seconds_per_call([&] { benchmark::DoNotOptimize(encode<Coder>(data).back()); });
    state.counters["x_plain"] = plain / own;
  }
  if constexpr (std::is_same_v<Coder, LZHWStream>) {
    if (plain_lzh::Encoder().encode(data) != coded) {
      state.SkipWithError("the coder's bytes differ from the plain coder's");
      return;
    }
    // A new plain encoder is made for each call, as encode() makes a new coder, so both sides pay
    // for their setup.
    state.counters["x_plain"] = x_plain([&] { benchmark::DoNotOptimize(plain_lzh::Encoder().encode(data).back()); },
                                        [&] { benchmark::DoNotOptimize(encode<Coder>(data).back()); });
  }
  for (auto _ : state) {
    const Bytes again = encode<Coder>(data);
    benchmark::DoNotOptimize(again.back());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

// Decodes what encode() made and compares it with the input before timing, so a broken round trip
// ends the run with an error instead of a rate.
template <typename Coder, typename Decoder>
void BM_Decode(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  const Bytes coded = encode<Coder>(data);
  Bytes out(data.size());
  // Source and decoder are rebuilt on each call because both move forward as they read. The check,
  // the x_plain timing and the main loop all use this one lambda and the same out.
  auto decode = [&] {
    MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
    Decoder decoder(source);
    (void)decoder.read(static_cast<std::uint32_t>(out.size()), out.data());
    benchmark::DoNotOptimize(out[out.size() - 1]);
  };
  decode();
  if (out != data) {
    state.SkipWithError("decoded bytes differ from the input");
    return;
  }
  if constexpr (std::is_same_v<Decoder, RLERStream>) {
    // The plain decoder writes to its own buffer and is checked too, so both sides of the ratio
    // are known to give the input back.
    Bytes plain_out(data.size());
    plain_rle_decode(coded, plain_out);
    if (plain_out != data) {
      state.SkipWithError("the plain decoder's bytes differ from the input");
      return;
    }
    const double plain = bench::cpu_seconds_per_call([&] {
      plain_rle_decode(coded, plain_out);
      benchmark::DoNotOptimize(plain_out.back());
    });
    const double own = bench::cpu_seconds_per_call(decode);
    state.counters["x_plain"] = plain / own;
  }
  if constexpr (std::is_same_v<Decoder, LZHRStream>) {
    Bytes plain_out(data.size());
    plain_lzh::Decoder(coded).decode(plain_out);
    if (plain_out != data) {
      state.SkipWithError("the plain decoder's bytes differ from the input");
      return;
    }
    state.counters["x_plain"] = x_plain(
        [&] {
          plain_lzh::Decoder(coded).decode(plain_out);
          benchmark::DoNotOptimize(plain_out.back());
        },
        decode);
  }
  for (auto _ : state) decode();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

// Written once, on first use, and shared by the volume benchmark and its baseline, so both read
// the same file.
const std::string& small_entry_volume() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "streams_benchmark.vol").string();
    VolumeRWStream writer;
    (void)writer.createVolume(file, kEntries, 0);
    const Bytes& data = input(0);
    // Each entry takes its own slice of the text: entry 2 holds bytes 512 to 767.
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
    // The volume is opened again on every pass, so the cost of opening it is spread over the 500
    // entries.
    VolumeRStream volume;
    (void)volume.openVolume(file);
    std::uint32_t sum = 0;
    for (std::uint32_t id = 0; id < kEntries; ++id) {
      (void)volume.openById(id);
      (void)volume.read(kEntrySize, out);
      // Adding up the last byte of each entry gives the reads a result that is used.
      sum += out[kEntrySize - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kEntries * kEntrySize);
}

// Reads as many bytes as the entries hold in one call from the start of the volume file, reopening
// it each pass as BM_VolumeSmallEntries does. The gap between the two is the price of finding and
// reading entries singly.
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

BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Arg(2);
// Name() replaces the template spelling in the report.
BENCHMARK(BM_Encode<RLEWStream>)->Name("BM_RLEEncode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Decode<RLEWStream, RLERStream>)->Name("BM_RLEDecode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Encode<LZHWStream>)->Name("BM_LZHEncode")->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_Decode<LZHWStream, LZHRStream>)->Name("BM_LZHDecode")->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_VolumeSmallEntries);
BENCHMARK(BM_FileReadBaseline);

}  // namespace
