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
#include "lzhstrm.h"
#include "memstrm.h"
#include "rlestrm.h"
#include "volstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kDataSize = 1 << 20;
constexpr std::uint32_t kEntries = 500;
constexpr std::uint32_t kEntrySize = 256;

// Real-looking text: words made of syllables, chosen with a Zipf-like law
// (the word of rank r about 1/r as often as the first), with capitals,
// commas, full stops and line breaks.
Bytes text_like() {
  static const char* const syllables[] = {"ta", "ro", "ne", "mi", "sa", "ke", "lo", "ri", "an", "el", "or", "us",
                                          "the", "ing", "er", "on", "at", "st", "ch", "ou", "pre", "con", "ly", "ed"};
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < 250; ++i) {
    std::string w;
    const std::uint32_t n = 1 + (i < 40 ? 0 : next() % (i < 400 ? 3 : 4));
    for (std::uint32_t k = 0; k < n; ++k) w += syllables[next() % std::size(syllables)];
    words.push_back(w);
  }
  std::vector<double> cumulative;
  double total = 0;
  for (std::size_t r = 0; r < words.size(); ++r) cumulative.push_back(total += 1.0 / static_cast<double>(r + 1));
  Bytes out;
  bool capital = true;
  std::size_t line = 0;
  while (out.size() < kDataSize) {
    const double x = static_cast<double>(next() % 1000000) / 1000000.0 * total;
    std::string w = words[static_cast<std::size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin())];
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    const std::uint32_t mark = next() % 20;
    capital = mark == 0;
    w += mark == 0 ? ". " : mark == 1 ? ", " : " ";
    line += w.size();
    if (line > 70) {
      w.back() = '\n';
      line = 0;
    }
    out.insert(out.end(), w.begin(), w.end());
  }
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
    for (std::uint32_t n = next() % 4; n > 0; --n) out.push_back(static_cast<std::uint8_t>(next()));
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

// Argument 0: text; 1: incompressible; 2: runs.
const Bytes& input(std::int64_t kind) {
  static const Bytes text = text_like();
  static const Bytes noise = incompressible();
  static const Bytes runs = runs_like();
  return kind == 0 ? text : kind == 1 ? noise : runs;
}

// The run-length format coded plainly, one byte at a time: the baseline.
Bytes plain_rle_encode(const Bytes& in) {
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
    std::size_t run = 1;
    while (i + run < in.size() && in[i + run] == in[i] && run < 127) ++run;
    if (run >= 3) {
      flush_literals();
      out.push_back(static_cast<std::uint8_t>(128 + run));
      out.push_back(in[i]);
    } else {
      if (literals.size() >= 126) flush_literals();
      for (std::size_t k = 0; k < run; ++k) literals.push_back(in[i]);
    }
    i += run;
  }
  flush_literals();
  return out;
}

void plain_rle_decode(const Bytes& in, Bytes& out) {
  std::size_t at = 0, o = 0;
  while (o < out.size() && at < in.size()) {
    const std::uint8_t c = in[at++];
    if (c < 128) {
      for (std::uint8_t k = 0; k < c && o < out.size(); ++k) out[o++] = in[at++];
    } else {
      const std::uint8_t b = in[at++];
      for (std::uint8_t k = 128; k < c && o < out.size(); ++k) out[o++] = b;
    }
  }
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

// The LZH format decoded plainly from memory, a bit at a time from a 16-bit
// buffer and a byte at a time from the input: the decoding baseline.
class PlainLZHDecoder {
 public:
  explicit PlainLZHDecoder(const Bytes& in) : in(in) {
    using namespace lzh;
    for (std::int32_t i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = static_cast<std::uint16_t>(i + T);
      prnt[i + T] = static_cast<std::uint16_t>(i);
    }
    for (std::int32_t i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
      son[j] = static_cast<std::uint16_t>(i);
      prnt[i] = prnt[i + 1] = static_cast<std::uint16_t>(j);
    }
    freq[T] = 0xFFFF;
    prnt[R] = 0;
    std::fill(ring.begin(), ring.begin() + (N - F), 0x20);
  }

  void decode(Bytes& out) {
    using namespace lzh;
    std::int32_t r = N - F;
    for (std::size_t o = 0; o < out.size();) {
      std::int32_t c = son[R];
      while (c < T) c = son[c + bit()];
      c -= T;
      update(c);
      if (c < 256) {
        out[o++] = ring[r] = static_cast<std::uint8_t>(c);
        r = (r + 1) & (N - 1);
        continue;
      }
      const std::int32_t start = (r - position() - 1) & (N - 1);
      for (std::int32_t k = 0; k < c - 255 + THRESHOLD && o < out.size(); ++k) {
        out[o++] = ring[r] = ring[(start + k) & (N - 1)];
        r = (r + 1) & (N - 1);
      }
    }
  }

 private:
  void fill() {
    while (len <= 8) {
      const std::uint32_t byte = at < in.size() ? in[at] : 0;
      ++at;
      buf = static_cast<std::uint16_t>(buf | (byte << (8 - len)));
      len += 8;
    }
  }
  std::int32_t bit() {
    fill();
    const std::int32_t b = buf >> 15;
    buf = static_cast<std::uint16_t>(buf << 1);
    --len;
    return b;
  }
  std::int32_t byte() {
    fill();
    const std::int32_t b = buf >> 8;
    buf = static_cast<std::uint16_t>(buf << 8);
    len -= 8;
    return b;
  }
  // Upper 6 bits: a prefix code of 3 to 8 bits (1, 3, 8, 12, 24, 16 values
  // per length); lower 6 bits verbatim.
  std::int32_t position() {
    std::int32_t i = byte();
    std::int32_t upper = 0, length = 0;
    std::int32_t first = 0;
    const std::int32_t counts[6] = {1, 3, 8, 12, 24, 16};
    for (std::int32_t l = 0; l < 6; ++l) {
      const std::int32_t step = 1 << (5 - l);
      if (i < first + counts[l] * step) {
        upper = (upper + (i - first) / step) << 6;
        length = 3 + l;
        break;
      }
      first += counts[l] * step;
      upper += counts[l];
    }
    for (std::int32_t extra = length - 2; extra > 0; --extra) i = (i << 1) + bit();
    return upper | (i & 0x3F);
  }
  void reconstruct() {
    using namespace lzh;
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < T; ++i)
      if (son[i] >= T) {
        freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
        son[j++] = son[i];
      }
    for (std::int32_t i = 0, node = N_CHAR; node < T; i += 2, ++node) {
      const std::uint16_t f = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
      std::int32_t k = node - 1;
      while (f < freq[k]) --k;
      ++k;
      for (std::int32_t m = node; m > k; --m) freq[m] = freq[m - 1], son[m] = son[m - 1];
      freq[k] = f;
      son[k] = static_cast<std::uint16_t>(i);
    }
    for (std::int32_t i = 0; i < T; ++i) {
      const std::int32_t k = son[i];
      prnt[k] = static_cast<std::uint16_t>(i);
      if (k < T) prnt[k + 1] = static_cast<std::uint16_t>(i);
    }
  }
  void update(std::int32_t symbol) {
    using namespace lzh;
    if (freq[R] == MAX_FREQ) reconstruct();
    std::int32_t c = prnt[symbol + T];
    do {
      const std::uint16_t k = ++freq[c];
      std::int32_t l = c + 1;
      if (k > freq[l]) {
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = k;
        const std::int32_t i = son[c];
        prnt[i] = static_cast<std::uint16_t>(l);
        if (i < T) prnt[i + 1] = static_cast<std::uint16_t>(l);
        const std::int32_t j = son[l];
        son[l] = static_cast<std::uint16_t>(i);
        prnt[j] = static_cast<std::uint16_t>(c);
        if (j < T) prnt[j + 1] = static_cast<std::uint16_t>(c);
        son[c] = static_cast<std::uint16_t>(j);
        c = l;
      }
      c = prnt[c];
    } while (c != 0);
  }

  const Bytes& in;
  std::size_t at = 0;
  std::uint16_t buf = 0;
  std::int32_t len = 0;
  std::array<std::uint16_t, lzh::T + 1> freq{};
  std::array<std::uint16_t, lzh::T + lzh::N_CHAR> prnt{};
  std::array<std::uint16_t, lzh::T> son{};
  std::array<std::uint8_t, lzh::N> ring{};
};

template <typename Coder>
void BM_Encode(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  const Bytes coded = encode<Coder>(data);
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
  for (auto _ : state) {
    const Bytes again = encode<Coder>(data);
    benchmark::DoNotOptimize(again.back());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

template <typename Coder, typename Decoder>
void BM_Decode(benchmark::State& state) {
  const Bytes& data = input(state.range(0));
  const Bytes coded = encode<Coder>(data);
  Bytes out(data.size());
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
    PlainLZHDecoder(coded).decode(plain_out);
    if (plain_out != data) {
      state.SkipWithError("the plain decoder's bytes differ from the input");
      return;
    }
    const double plain = bench::cpu_seconds_per_call([&] {
      PlainLZHDecoder(coded).decode(plain_out);
      benchmark::DoNotOptimize(plain_out.back());
    });
    const double own = bench::cpu_seconds_per_call(decode);
    state.counters["x_plain"] = plain / own;
  }
  for (auto _ : state) decode();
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

BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Encode<RLEWStream>)->Name("BM_RLEEncode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Decode<RLEWStream, RLERStream>)->Name("BM_RLEDecode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Encode<LZHWStream>)->Name("BM_LZHEncode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Decode<LZHWStream, LZHRStream>)->Name("BM_LZHDecode")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_VolumeSmallEntries);
BENCHMARK(BM_FileReadBaseline);

}  // namespace
