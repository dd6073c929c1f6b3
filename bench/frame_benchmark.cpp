// The simulator's 3-D view of the demo mission's terrain (the world render:
// locks, listener, scene queue, terrain through the scene camera, sky) on a
// 640x480 and a 320x240 output surface, in milliseconds per frame with the
// polygons drawn, beside a memcpy of the frame. The cockpit, panels and the
// rest of a whole frame are not in it yet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DUMMY.h"
#include "KRNEW.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "grid_render.h"

namespace {

constexpr std::int32_t kOffset = 131072;

// The demo data set, written once into a scratch folder by mkdemo; the
// scene of mission 0 set up from it.
bool demo_scene() {
  static const bool ok = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "frame_benchmark";
    std::filesystem::remove_all(dir);
    const std::string command = std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir.string() + " > /dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::filesystem::current_path(dir);
    scene_setup(0);
    return scene_grid_render() != nullptr;
  }();
  return ok;
}

void BM_WorldView(benchmark::State& state) {
  if (!demo_scene()) {
    state.SkipWithError("the demo scene could not be made (is mkdemo built?)");
    return;
  }
  const auto width = static_cast<std::int32_t>(state.range(0));
  const auto height = static_cast<std::int32_t>(state.range(1));
  (void)GFXMemSurface::setFunctionTable(&gfx_plain_table);
  const bool spans = span_buffer_alloc(3072);
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(width, height));
  const std::unique_ptr<GFXPalette> palette(GFXPalette::load("reserved.pal"));
  surface->setPalette(palette.get(), 0, 256);
  screen_output = surface.get();
  krnew_rebind_render_interface();
  EyeRecord eye{0, {kOffset, kOffset - 3000, 160}, IntEulerAngles(-600, 0, 0)};
  Kr_CAM record;
  record.eye = &eye;
  record.width = static_cast<std::int16_t>(width);
  record.height = static_cast<std::int16_t>(height);
  record.setScale(width == 320 ? 8 : 9);
  IntEulerAngles angles;
  for (auto _ : state) {
    krnew_set_view_camera(record, angles, 0);
    krnew_render_world(record, nullptr, 0);
    benchmark::ClobberMemory();
  }
  surface->lock();
  std::uint32_t sum = 0;
  for (std::int32_t y = 0; y < height; ++y) sum += *surface->getAddress(width / 2, y);
  surface->unlock();
  benchmark::DoNotOptimize(sum);
  const std::int32_t polygons = scene_grid_render()->polygonCount();
  if (polygons == 0) state.SkipWithError("the frame drew no polygon");
  state.counters["polygons"] = polygons;
  state.SetItemsProcessed(state.iterations());
  krnew_release_render_interface();
  screen_output = nullptr;
  if (spans) span_buffer_free();
}
BENCHMARK(BM_WorldView)->ArgNames({"w", "h"})->Args({640, 480})->Args({320, 240})->Unit(benchmark::kMillisecond);

// Baseline: copying a finished frame once with memcpy, as presenting it does.
void BM_FrameCopy(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1));
  std::vector<std::uint8_t> source(bytes, 7), target(bytes);
  for (auto _ : state) {
    ++source[bytes / 2];
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  if (target[bytes / 2] != source[bytes / 2]) state.SkipWithError("the copy lost the frame");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FrameCopy)->ArgNames({"w", "h"})->Args({640, 480})->Args({320, 240})->Unit(benchmark::kMillisecond);

}  // namespace
