// A whole terrain frame of the demo world (camera update, walk, buffer,
// render through the rasterizer) at 640x480 and 320x240, in milliseconds per
// frame with the squares and polygons drawn, beside memset of the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "terrain_view.h"

namespace {

// The demo data set, written once into a scratch folder by mkdemo.
terrainview::World* world() {
  static terrainview::World* w = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "terrain_render_benchmark";
    std::filesystem::remove_all(dir);
    const std::string command = std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir.string() + " > /dev/null";
    if (std::system(command.c_str()) != 0) return static_cast<terrainview::World*>(nullptr);
    auto* made = new terrainview::World(dir.string());
    return made->ok() ? made : nullptr;
  }();
  return w;
}

void BM_TerrainFrame(benchmark::State& state) {
  terrainview::World* const w = world();
  if (w == nullptr) {
    state.SkipWithError("the demo world could not be made (is mkdemo built?)");
    return;
  }
  const auto width = static_cast<std::int32_t>(state.range(0));
  const auto height = static_cast<std::int32_t>(state.range(1));
  terrainview::Renderer renderer(*w, width, height);
  terrainview::Eye eye;
  (void)terrainview::named_eye(state.range(2) == 0 ? "airfield" : "hills", eye);
  terrainview::FrameStats stats;
  for (auto _ : state) {
    stats = renderer.draw(eye);
    benchmark::ClobberMemory();
  }
  const shapeview::Picture picture = renderer.picture();
  benchmark::DoNotOptimize(std::accumulate(picture.pixels.begin(), picture.pixels.end(), 0u));
  if (stats.polygons == 0) state.SkipWithError("the frame drew no polygon");
  state.counters["squares"] = stats.squares;
  state.counters["polygons"] = stats.polygons;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainFrame)
    ->ArgNames({"w", "h", "hills"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({320, 240, 0})
    ->Args({320, 240, 1})
    ->Unit(benchmark::kMillisecond);

// Baseline: clearing the same frame with memset.
void BM_FrameMemset(benchmark::State& state) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(state.range(0) * state.range(1)));
  std::uint8_t value = 0;
  for (auto _ : state) {
    std::memset(frame.data(), ++value, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_FrameMemset)->ArgNames({"w", "h"})->Args({640, 480})->Args({320, 240})->Unit(benchmark::kMillisecond);

}  // namespace
