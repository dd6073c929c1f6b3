// The present path: palette conversion and upload of one 640x480 frame into
// the SDL window, on the window surface and through a streaming texture,
// beside memcpy of the frame's bytes in the same run. Uses the display in
// DISPLAY when there is one, SDL's dummy driver otherwise.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "platform/backend.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {

platform::LRESULT bench_proc(platform::HWND w, std::uint32_t m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::def_window_proc(w, m, wp, lp);
}

double memcpy_seconds(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> to(frame.size());
  return bench::cpu_seconds_per_call([&] {
    std::memcpy(to.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(to.back());
  });
}

void BM_PresentFrame(benchmark::State& state) {
  const char* const path = state.range(0) == 0 ? "surface" : "texture";
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("IRONVALE_PRESENT", path, 1);
  (void)platform::use_backend(platform::Backend::sdl);
  platform::reset_windows_for_tests();
  (void)platform::register_window_class("PresentBench", bench_proc);
  const platform::HWND window =
      platform::create_window("PresentBench", "Ironvale", platform::WS_CAPTION, {10, 10, 648, 506});
  if (window == 0 || std::strcmp(platform::present_path(), path) != 0) {
    state.SkipWithError("no SDL window on this path");
    platform::reset_windows_for_tests();
    return;
  }
  platform::show_window(window, platform::SW_SHOW);
  std::vector<std::uint8_t> frame(640 * 480);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 13 + (i >> 10));
  platform::Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
  const double copy = memcpy_seconds(frame);
  const double start = bench::cpu_seconds();
  for (auto _ : state) {
    palette[0] = static_cast<std::uint8_t>(palette[0] + 1);
    (void)platform::present(frame.data(), 640, palette, platform::WindowRect{0, 0, 640, 480});
  }
  const double own = (bench::cpu_seconds() - start) / static_cast<double>(state.iterations());
  state.counters["x_memcpy"] = copy / own;
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["cpu_us_per_frame"] = own * 1e6;
  state.SetLabel(path);
  state.SetItemsProcessed(state.iterations());
  platform::reset_windows_for_tests();
}

}  // namespace

BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
