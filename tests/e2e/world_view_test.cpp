// The demo mission's world from the cockpit, a side view and the view that
// follows behind, as the real q17sim presents it, against stored pictures
// compared by palette index.

#include "harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSim = IRONVALE_BIN_DIR "/q17sim";
const fs::path kDemo = IRONVALE_BIN_DIR "/mkdemo";
constexpr std::int32_t kFrames = 40;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// The palette indices of an 8-bit BMP, top row first; empty when it is not one.
struct Indexed {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

Indexed decode_bmp8(const std::vector<std::uint8_t>& b) {
  Indexed out;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | (b[29] << 8)) != 8) return out;
  const std::uint32_t offset = le32(b, 10);
  const auto w = static_cast<std::int32_t>(le32(b, 18));
  const auto h = static_cast<std::int32_t>(le32(b, 22));
  const bool bottom_up = h > 0;
  const std::int32_t rows = bottom_up ? h : -h;
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
  if (w <= 0 || rows <= 0 || offset + stride * static_cast<std::size_t>(rows) > b.size()) return out;
  out.width = w;
  out.height = rows;
  out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(rows));
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::size_t source = offset + stride * static_cast<std::size_t>(bottom_up ? rows - 1 - y : y);
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(source), w,
                out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
  }
  return out;
}

// The last presented frame of the demo mission after the scripted keys.
Indexed demo_frame(SimHarness& h, const std::vector<std::string>& script) {
  const std::string command = kDemo.string() + " " + h.directory().string() + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  SimRequest r;
  r.Play_Mode = 1;
  r.Threat = 2;
  std::snprintf(r.Mission, sizeof r.Mission, "%s", "Campaigns\\Iron Ridge\\00BAIAACAB");
  h.write_launch_block(r);
  for (const std::string& line : script) h.script(line);
  h.limit_frames(kFrames);
  const fs::path captures = h.directory() / "captures";
  fs::create_directories(captures);
  h.set_env("Q17_CAPTURE", captures.string() + "," + std::to_string(kFrames));
  const HarnessResult result = h.run(kSim, {});
  EXPECT_EQ(result.exit_status, 1) << result.standard_error;  // the hand-over to the front end
  fs::path last;
  for (const auto& entry : fs::directory_iterator(captures))
    if (entry.path() > last) last = entry.path();
  return decode_bmp8(read_bytes(last));
}

// The frame against tests/fixtures/sim/<name>.idx (rewritten with IRONVALE_UPDATE_GOLDENS=1).
void expect_golden(const Indexed& frame, const std::string& name) {
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  const fs::path stored = fs::path(IRONVALE_SOURCE_DIR) / "tests/fixtures/sim" / (name + ".idx");
  const char* update = std::getenv("IRONVALE_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(stored.parent_path());
    std::ofstream(stored, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.pixels.data()), static_cast<std::streamsize>(frame.pixels.size()));
    return;
  }
  const std::vector<std::uint8_t> expected = read_bytes(stored);
  ASSERT_FALSE(expected.empty()) << "missing " << stored << " (run with IRONVALE_UPDATE_GOLDENS=1)";
  std::size_t differing = 0;
  for (std::size_t i = 0; i < frame.pixels.size() && i < expected.size(); ++i)
    differing += frame.pixels[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(expected.size(), frame.pixels.size());
  EXPECT_EQ(differing, 0u) << "pixels differ from " << stored;
}

TEST(WorldView, TheDemoMissionDrawsItsWorldFromTheCockpit) {
  SimHarness h;
  expect_golden(demo_frame(h, {}), "cockpit_demo0");
}

// F2 (on release): the right side view, the side panel picture below the world.
TEST(WorldView, TheRightSideViewShowsThePanelBelowTheWorld) {
  SimHarness h;
  expect_golden(demo_frame(h, {"2 key F2 down", "3 key F2 up"}), "side_demo0");
}

// F7: the rear view follows behind and above the aircraft on the runway.
TEST(WorldView, TheRearViewFollowsTheAircraft) {
  SimHarness h;
  expect_golden(demo_frame(h, {"2 key F7 down", "3 key F7 up"}), "follow_demo0");
}

}  // namespace
