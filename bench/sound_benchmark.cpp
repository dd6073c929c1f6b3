// The software mixer against a plain copy of the same output bytes.
#include "platform/audio.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// At 22050 frames a second, 1024 frames are about 46 ms of sound. With two 16-bit channels that
// makes 4096 bytes a pass.
constexpr std::size_t kFrames = 1024;
const platform::AudioFormat kOutput{22050, 16, 2};

void BM_MemcpyBaseline(benchmark::State& state) {
  const std::vector<std::uint8_t> source(kFrames * kOutput.frame_bytes(), 0x55);
  std::vector<std::uint8_t> out(source.size());
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), out.size());
    benchmark::DoNotOptimize(out[out.size() / 2]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_MemcpyBaseline);

void BM_MixVoices(benchmark::State& state) {
  const std::vector<std::uint8_t> pcm(11025 * 2, 0x40);  // a second of 16-bit mono
  platform::AudioMixer mixer(kOutput);
  // The voices are mono at half the output rate, so mixing has to convert both rate and channels.
  // The last field is cut to 16 bits: voice 8 gets 64000, while voice 9 wraps from 72000 to 6464.
  for (std::int64_t v = 0; v < state.range(0); ++v) {
    (void)mixer.start({pcm, {11025, 16, 1}, -1, 26214, 26214, static_cast<std::uint16_t>(v * 8000)});
  }
  std::vector<std::uint8_t> out(kFrames * kOutput.frame_bytes());
  for (auto _ : state) {
    mixer.mix(out);
    benchmark::DoNotOptimize(out[out.size() / 2]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  // Items are frames times voices, 32768 a pass for 32 voices, so the item rate shows the cost per
  // voice. The byte rate counts the output once, whatever the number of voices.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames * state.range(0)));
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
