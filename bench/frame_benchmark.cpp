// Whole simulator frames of demo mission 0, unpaced (the headless backend's
// virtual clock): the simulation step, the world render with its 3-D view,
// the cockpit's 2-D layers and the present path into the headless window's
// memory picture, at 640x480 and 320x240. CPU milliseconds per frame on one
// core, with the squares, shapes and terrain polygons of the frame, beside
// a frame-sized memcpy, the 3-D view alone and the present path alone, all
// measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KRNEW.h"
#include "MAIN.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "SIM.h"
#include "STRINGS.h"
#include "VIEW.h"
#include "VOLUME.h"
#include "bench_timing.h"
#include "grid_render.h"
#include "platform/backend.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;

// The demo data set, written once into a scratch folder by mkdemo.
bool demo_folder() {
  static const bool ok = [] {
    const fs::path dir = fs::temp_directory_path() / "frame_benchmark";
    fs::remove_all(dir);
    const std::string command = std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir.string() + " > /dev/null";
    if (std::system(command.c_str()) != 0) return false;
    fs::current_path(dir);
    return true;
  }();
  return ok;
}

// The program's start as WinMain and main_run do it, at that render size,
// up to the mission's first frame; the modules come up once per process.
bool start_mission(std::int16_t width, std::int16_t height) {
  static bool modules = false;
  (void)platform::use_backend(platform::Backend::headless);
  platform::reset_windows_for_tests();
  register_sim_strings();
  set_render_size(width, height);
  test_flag = 1;
  campaign = 1;
  mission = 0;
  if (!register_window_class(0) || !create_main_windows(0, platform::SW_SHOW) || !start_graphics()) return false;
  main_defaults();
  (void)open_volume(width != 320 ? VOLUME_640 : VOLUME_320);
  (void)open_volume(VOLUME_SIM);
  (void)open_volume(campaign_volume(1));
  if (!modules) {
    sim_app = new App;
    ui_app = sim_app;
    module_init();
    modules = true;
  }
  sim_start();
  view_ready = 0;
  (void)sim_run_frame(0, 0, 0, 0);
  view_ready = 1;
  ui_active = 1;
  return sim_goes_on != 0;
}

void stop_mission() {
  sim_stop();
  close_all_volumes();
  stop_graphics();
  platform::reset_windows_for_tests();
}

double memcpy_seconds(std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 7), to(bytes);
  return bench::cpu_seconds_per_call([&] {
    ++from[bytes / 2];
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
}

// Pixels of the presented picture that are neither black nor the sky's colour.
std::int64_t drawn_pixels() {
  const std::vector<std::uint8_t>& p = platform::presented_frame().pixels;
  return std::count_if(p.begin(), p.end(), [](std::uint8_t c) { return c != 0 && c != 112; });
}

void BM_WholeFrame(benchmark::State& state) {
  const auto width = static_cast<std::int16_t>(state.range(0));
  const auto height = static_cast<std::int16_t>(state.range(1));
  if (!demo_folder() || !start_mission(width, height)) {
    state.SkipWithError("the demo mission could not be started (is mkdemo built?)");
    return;
  }
  std::int64_t frames = 0, squares = 0, shapes = 0, polygons = 0;
  bool ended = false;
  const std::uint64_t presents = platform::presented_frame().presents;
  const double start = bench::cpu_seconds();
  for (auto _ : state) {
    ended = ended || sim_run_frame(0, 0, 0, 0) == 0;
    ++frames;
    if (const GridRender* render = scene_grid_render()) {
      squares += static_cast<std::int64_t>(render->nodeList().size());
      polygons += render->polygonCount();
    }
    shapes += scene_queue_count();
  }
  const double frame = (bench::cpu_seconds() - start) / static_cast<double>(frames);
  const std::uint64_t presented = platform::presented_frame().presents - presents;
  const std::int64_t drawn = drawn_pixels();
  const double view = bench::cpu_seconds_per_call([] { sim_draw_3d_view(0); });
  const double present = bench::cpu_seconds_per_call([] { screen_flip(); });
  const double copy = memcpy_seconds(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  stop_mission();
  if (ended) state.SkipWithError("the mission ended while it was measured");
  else if (presented < static_cast<std::uint64_t>(frames)) state.SkipWithError("a frame was not presented");
  else if (squares == 0 || polygons == 0 || shapes == 0) state.SkipWithError("the frames drew no terrain or shape");
  else if (drawn < width * height / 4) state.SkipWithError("the presented frame is nearly blank");
  state.counters["cpu_ms_per_frame"] = frame * 1e3;
  state.counters["view3d_ms"] = view * 1e3;
  state.counters["present_ms"] = present * 1e3;
  state.counters["memcpy_ms"] = copy * 1e3;
  state.counters["presents"] = static_cast<double>(presented) / static_cast<double>(frames);
  state.counters["squares"] = static_cast<double>(squares) / static_cast<double>(frames);
  state.counters["shapes"] = static_cast<double>(shapes) / static_cast<double>(frames);
  state.counters["polygons"] = static_cast<double>(polygons) / static_cast<double>(frames);
  state.SetItemsProcessed(frames);
}
// One mission start per size: five seconds of flight after the first frame.
BENCHMARK(BM_WholeFrame)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({320, 240})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
