// 2-D drawing at 640x480 against memset / memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"

namespace {

constexpr std::int32_t kW = 640, kH = 480;

// Everything a drawing benchmark needs, built outside its timed loop. The surface stays locked
// from the constructor to the destructor, so the benchmarks can draw and read getAddress() without
// locking. The palette is handed over by address and must live as long as the surface uses it; the
// span buffer goes only after the unlock.
struct Scene {
  Scene() : surface(GFXMemSurface::create(kW, kH)), sprite(GFXBitmap::create(kW, kH)) {
    (void)span_buffer_alloc(3000);
    // Every seventh byte is 0, and so is each multiple of 256 after the narrowing, so a run of
    // nonzero bytes is at most six long: bytes 1 to 6, then 8 to 13.
    for (std::int32_t i = 0; i < sprite->dataSize; ++i) sprite->pixels[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i);
    std::vector<std::uint8_t> table(4 * 256 * 256);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 31);
    (void)palette.setTranslucencyTable(0, 256, 6, table.data());
    surface->setFullPalette(&palette);
    surface->lock();
  }
  ~Scene() {
    surface->unlock();
    span_buffer_free();
  }
  std::unique_ptr<GFXMemSurface> surface;
  std::unique_ptr<GFXBitmap> sprite;
  GFXPalette palette;
};

// 307200 bytes, held in 64 bits so that the product with the iteration count is not taken in int.
constexpr std::int64_t kFrameBytes = std::int64_t{kW} * kH;

void BM_MemsetBaseline(benchmark::State& state) {
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (auto _ : state) {
    std::memset(frame.data(), static_cast<int>(state.iterations() & 0xFF), frame.size());
    benchmark::DoNotOptimize(frame[kFrameBytes / 2]);
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemsetBaseline);

void BM_MemcpyBaseline(benchmark::State& state) {
  std::vector<std::uint8_t> from(kFrameBytes, 3), to(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to[kFrameBytes / 2]);
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemcpyBaseline);

void BM_Clear(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.surface->clear(7);
    benchmark::DoNotOptimize(s.surface->getAddress()[100]);
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Clear);

void BM_Blit(benchmark::State& state) {
  Scene s;
  // Only the low three attribute bits are replaced; the others stay as create() left them.
  // Attribute 4 is paired with translucency level 2, while 0 and 1 run at level 0.
  s.sprite->attributes = (s.sprite->attributes & ~7u) | static_cast<std::uint32_t>(state.range(0));
  s.palette.setTranslucencyLevel(state.range(0) == 4 ? 2 : 0);
  for (auto _ : state) {
    s.surface->drawBitmap(s.sprite.get(), IntPoint2(0, 0));
    benchmark::DoNotOptimize(s.surface->getAddress()[100]);
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Blit)->Arg(0)->Arg(1)->Arg(4)->ArgNames({"attributes"});

void BM_BlitScaled(benchmark::State& state) {
  Scene s;
  // The source has 76800 pixels, a quarter of the target's; the bytes reported are those of the
  // 640x480 target.
  std::unique_ptr<GFXBitmap> small(GFXBitmap::create(320, 240));
  std::memset(small->pixels, 5, static_cast<std::size_t>(small->dataSize));
  for (auto _ : state) {
    s.surface->drawBitmapScaled(small.get(), IntPoint2(0, 0), IntPoint2(kW, kH));
    benchmark::DoNotOptimize(s.surface->getAddress()[100]);
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_BlitScaled);

void BM_FillRect(benchmark::State& state) {
  Scene s;
  s.palette.setTranslucencyLevel(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    // The corners are 639 and 479, so the byte count below holds with the right and bottom edges
    // included.
    s.surface->fillRect(IntRect(0, 0, kW - 1, kH - 1), 9);
    benchmark::DoNotOptimize(s.surface->getAddress()[100]);
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_FillRect)->Arg(0)->Arg(2)->ArgNames({"translucency"});

// Counts the pixels each line writes on its own (overlaps count per line).
std::int64_t line_pixels(Scene& s, const std::vector<std::pair<IntPoint2, IntPoint2>>& lines) {
  std::int64_t n = 0;
  for (const auto& [from, to] : lines) {
    // Without this clear, the pixels of earlier lines would be counted again with each later one.
    s.surface->clear(0);
    s.surface->drawLine(from, to, 3);
    const std::uint8_t* p = s.surface->getAddress();
    for (std::int64_t i = 0; i < kFrameBytes; ++i) n += p[i] == 3;
  }
  return n;
}

void BM_Lines(benchmark::State& state) {
  Scene s;
  std::vector<std::pair<IntPoint2, IntPoint2>> lines;
  // The top ends move right as the bottom ends move left, so the slopes sweep from (0,0)-(639,479)
  // through the nearly vertical (320,0)-(319,479) to (630,0)-(9,479).
  for (std::int32_t i = 0; i < 64; ++i) lines.emplace_back(IntPoint2(i * 10, 0), IntPoint2(kW - 1 - i * 10, kH - 1));
  const std::int64_t per_pass = line_pixels(s, lines);
  for (auto _ : state) {
    for (const auto& [from, to] : lines) s.surface->drawLine(from, to, 3);
    benchmark::DoNotOptimize(s.surface->getAddress()[100]);
  }
  state.SetItemsProcessed(state.iterations() * per_pass);
  state.counters["pixels_per_pass"] = static_cast<double>(per_pass);
}
BENCHMARK(BM_Lines);

}  // namespace
