/*
 * Models an exclusive display session on top of the ordinary window: opening it makes the window
 * full screen, while modes, back buffers and surface losses are decided from settable limits and
 * counted. exclusive_open() must succeed before a mode, a chain or an offscreen surface is
 * granted. Other functions build the system palette, present the last frame again with new
 * colours, read pixels back as RGB and parse the capture setting. The session, its limits and
 * counters, the palette log and the host flag live in one static object that
 * reset_present_for_tests() returns to its defaults.
 */
#include "platform/present.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/backend.h"
#include "sdl/present_sdl.h"
#include "sdl/sdl_window.h"

namespace platform {
namespace {

struct ExclusiveState {
  ExclusiveLimits limits;
  bool open = false;
  DisplayMode mode;
  // How many coming calls of exclusive_surface_lost() will still report a loss.
  std::int32_t losses = 0;
  ExclusiveCounters counters;
  WindowPaletteLog palette_log;
  bool win32s = false;
};

ExclusiveState& state() {
  static ExclusiveState s;
  return s;
}

// Order matters: make_system_palette() puts the first ten at the bottom of the palette and the
// last ten at the top.
constexpr std::uint8_t kStaticColours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

Palette make_system_palette() {
  Palette p{};
  for (std::size_t i = 0; i < 20; ++i) {
    // Colour 9 stays at entry 9, colour 10 goes to 246 and colour 19 to 255. Entries 10 to 245
    // stay black.
    const std::size_t entry = i < 10 ? i : 236 + i;
    for (std::size_t c = 0; c < 3; ++c) p[entry * 3 + c] = kStaticColours[i][c];
  }
  return p;
}

}  // namespace

const Palette& system_palette() {
  static const Palette palette = make_system_palette();
  return palette;
}

void set_exclusive_limits(const ExclusiveLimits& limits) { state().limits = limits; }
const ExclusiveLimits& exclusive_limits() { return state().limits; }

bool exclusive_open() {
  ExclusiveState& s = state();
  if (s.open) return true;
  // The switch to full screen is tried last, so a refusal by the limits or a missing main window
  // leaves the window as it was.
  if (s.limits.refuse_open || main_window() == 0 || !set_fullscreen(true)) return false;
  s.open = true;
  ++s.counters.opens;
  return true;
}

void exclusive_close() {
  ExclusiveState& s = state();
  if (!s.open) return;
  (void)set_fullscreen(false);
  s.open = false;
  s.mode = {};
  ++s.counters.closes;
}

bool exclusive_is_open() { return state().open; }

bool exclusive_set_mode(std::int32_t width, std::int32_t height, std::int32_t bits) {
  ExclusiveState& s = state();
  if (!s.open || s.limits.refuse_mode || width < 1 || height < 1 || bits < 1) return false;
  // The mode is only recorded here for exclusive_mode(); nothing in this function changes the
  // display.
  s.mode = {width, height, bits};
  ++s.counters.mode_sets;
  return true;
}

void exclusive_restore_mode() {
  ExclusiveState& s = state();
  s.mode = {};
  ++s.counters.mode_restores;
}

DisplayMode exclusive_mode() { return state().mode; }

std::int32_t exclusive_grant_chain(std::int32_t wanted, bool video_memory) {
  const ExclusiveLimits& limits = state().limits;
  if (!state().open || wanted < 1) return 0;
  // All or nothing: with a maximum of 2, a request for 2 gets 2 and a request for 3 gets 0, not 2.
  // System memory allows a single back buffer at most.
  if (video_memory) return wanted <= limits.max_video_back_buffers ? wanted : 0;
  return limits.system_memory_chain && wanted == 1 ? 1 : 0;
}

bool exclusive_grant_offscreen() { return state().open && state().limits.offscreen; }

// Negative counts become 0, since the countdown in exclusive_surface_lost() stops only at exactly
// 0.
void exclusive_lose_surfaces(std::int32_t count) { state().losses = std::max(count, 0); }

bool exclusive_surface_lost() {
  ExclusiveState& s = state();
  if (s.losses == 0) return false;
  --s.losses;
  ++s.counters.restored_surfaces;
  return true;
}

void wait_vertical_blank() { ++state().counters.vertical_blanks; }

ExclusiveCounters& exclusive_counters() { return state().counters; }

bool present_palette(const Palette& palette) {
  const PresentedFrame& frame = presented_frame();
  if (frame.presents == 0 || frame.pixels.empty()) return false;
  // present() reads from the frame it writes; hand it a copy.
  const std::vector<std::uint8_t> pixels = frame.pixels;
  return present(pixels.data(), CLIENT_WIDTH, palette, WindowRect{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
}

WindowPaletteLog& window_palette_log() { return state().palette_log; }

std::vector<std::uint32_t> presented_rgb() {
  const PresentedFrame& frame = presented_frame();
  std::vector<std::uint32_t> rgb;
  rgb.reserve(frame.pixels.size());
  for (const std::uint8_t index : frame.pixels) {
    // Palette entries are three bytes each: index 5 reads bytes 15, 16 and 17 and packs them as
    // 0xRRGGBB.
    const std::size_t at = std::size_t{index} * 3;
    rgb.push_back((std::uint32_t{frame.palette[at]} << 16) | (std::uint32_t{frame.palette[at + 1]} << 8) |
                  std::uint32_t{frame.palette[at + 2]});
  }
  return rgb;
}

bool read_window_pixels(std::vector<std::uint32_t>& out, std::int32_t& width, std::int32_t& height) {
  show_presented();
  // A headless run has no window to read, so its pixels are rebuilt from the last presented frame
  // and its palette.
  if (!is_headless()) return sdl::read_window_pixels(out, width, height);
  if (presented_frame().presents == 0) return false;
  out = presented_rgb();
  width = CLIENT_WIDTH;
  height = CLIENT_HEIGHT;
  return true;
}

const char* present_path() {
  if (is_headless() || sdl::main_sdl_window() == nullptr) return "none";
  return sdl::uses_window_surface() ? "surface" : "texture";
}

CaptureSetting parse_capture_setting(std::string_view text) {
  CaptureSetting setting;
  const std::size_t comma = text.find(',');
  setting.directory = std::string(text.substr(0, comma));
  if (comma != std::string_view::npos) {
    const std::string_view count = text.substr(comma + 1);
    std::int32_t frames = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), frames);
    // The whole text after the first comma must be a positive number. "shots,12" sets 12 frames;
    // "shots,12x", "shots,0" or an overflowing number keep the default count but still use the
    // directory.
    if (error == std::errc{} && end == count.data() + count.size() && frames > 0) setting.frames = frames;
  }
  setting.on = !setting.directory.empty();
  return setting;
}

CaptureSetting capture_setting_from_environment() {
  const char* text = std::getenv("Q17_CAPTURE");
  // A string_view must not be built from a null pointer, so an unset variable becomes empty text,
  // which leaves capture off.
  return parse_capture_setting(text != nullptr ? std::string_view(text) : std::string_view());
}

bool host_is_win32s() { return state().win32s; }
void set_host_win32s_for_tests(bool on) { state().win32s = on; }

void reset_present_for_tests() {
  ExclusiveState& s = state();
  // Full screen is left before the state is cleared; afterwards open is false and
  // exclusive_close() would do nothing.
  if (s.open) (void)set_fullscreen(false);
  s = ExclusiveState{};
}

}  // namespace platform
