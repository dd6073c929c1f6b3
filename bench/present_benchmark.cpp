// The present path: palette conversion and upload into the SDL window, on
// the window surface and through a streaming texture, beside memcpy of the
// frame's bytes in the same run. One turn is either one full 640x480 frame
// (the simulator) or many small rectangles (the shell's controls), uploaded
// once at the end of the turn; the rectangles uploaded one by one, as every
// present did before, show what batching saves. Uses the display in DISPLAY when there is
// one, SDL's dummy driver otherwise.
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

constexpr std::int32_t kRectsPerTurn = 48;
constexpr std::int32_t kRectSide = 24;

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

// Opens an SDL window on the path of range(0) (0 surface, 1 texture);
// false (and the benchmark skipped) when there is none.
bool open_bench_window(benchmark::State& state) {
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
    return false;
  }
  platform::show_window(window, platform::SW_SHOW);
  state.SetLabel(path);
  return true;
}

std::vector<std::uint8_t> test_frame() {
  std::vector<std::uint8_t> frame(640 * 480);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 13 + (i >> 10));
  return frame;
}

platform::Palette test_palette() {
  platform::Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
  return palette;
}

// The work really done: one upload per turn counted, and the window showing
// the presented picture at the end.
void check_and_report(benchmark::State& state, std::uint64_t uploads_expected, std::uint64_t uploads_before,
                      double seconds, double copy) {
  std::vector<std::uint32_t> shown;
  std::int32_t w = 0, h = 0;
  const bool read = platform::read_window_pixels(shown, w, h);
  if (platform::presented_frame().uploads - uploads_before < uploads_expected) {
    state.SkipWithError("fewer uploads than turns");
  } else if (read && w == 640 && h == 480 && shown != platform::presented_rgb()) {
    state.SkipWithError("the window does not show the presented picture");
  }
  const double own = seconds / static_cast<double>(state.iterations());
  state.counters["x_memcpy"] = copy / own;
  state.counters["memcpy_us"] = copy * 1e6;
  state.counters["cpu_us_per_turn"] = own * 1e6;
  state.SetItemsProcessed(state.iterations());
  platform::reset_windows_for_tests();
}

void BM_PresentFrame(benchmark::State& state) {
  if (!open_bench_window(state)) return;
  const std::vector<std::uint8_t> frame = test_frame();
  platform::Palette palette = test_palette();
  const double copy = memcpy_seconds(frame);
  const std::uint64_t before = platform::presented_frame().uploads;
  const double start = bench::cpu_seconds();
  for (auto _ : state) {
    palette[0] = static_cast<std::uint8_t>(palette[0] + 1);
    (void)platform::present(frame.data(), 640, palette, platform::WindowRect{0, 0, 640, 480});
    platform::show_presented();
  }
  check_and_report(state, state.iterations(), before, bench::cpu_seconds() - start, copy);
}

// range(1): 1 uploads after each rectangle, as every present did before.
void BM_PresentManyRects(benchmark::State& state) {
  if (!open_bench_window(state)) return;
  const bool upload_each = state.range(1) != 0;
  std::vector<std::uint8_t> frame = test_frame();
  const platform::Palette palette = test_palette();
  (void)platform::present(frame.data(), 640, palette, platform::WindowRect{0, 0, 640, 480});
  platform::show_presented();
  const double copy = memcpy_seconds(frame);
  const std::uint64_t before = platform::presented_frame().uploads;
  std::uint8_t shade = 0;
  const double start = bench::cpu_seconds();
  for (auto _ : state) {
    ++shade;
    for (std::int32_t i = 0; i < kRectsPerTurn; ++i) {
      // Controls spread over the screen, as a menu page repaints them.
      const std::int32_t x = (i * 97) % (640 - kRectSide), y = (i * 61) % (480 - kRectSide);
      std::uint8_t* const corner = frame.data() + static_cast<std::ptrdiff_t>(y) * 640 + x;
      corner[0] = shade;
      (void)platform::present(corner, 640, palette, platform::WindowRect{x, y, kRectSide, kRectSide});
      if (upload_each) platform::show_presented();
    }
    platform::show_presented();
  }
  const std::uint64_t per_turn = upload_each ? kRectsPerTurn : 1;
  state.counters["rects_per_turn"] = kRectsPerTurn;
  check_and_report(state, per_turn * state.iterations(), before, bench::cpu_seconds() - start, copy);
}

}  // namespace

BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentManyRects)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);
