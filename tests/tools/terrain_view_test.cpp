// The demo world's terrain from the named eyes, against stored pictures.

#include "terrain_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "file_bytes.h"
#include "g_pal.h"

namespace {

namespace fs = std::filesystem;

// The stored pictures hold kWidth * kHeight = 19200 bytes each, so changing either size means
// rewriting all of them.
constexpr std::int32_t kWidth = 160;
constexpr std::int32_t kHeight = 120;

using tool_test::read_file;
using tool_test::write_file;

// Compares the picture's index bytes with the stored ones; on a mismatch the
// actual picture and a mask of the differing pixels (255) are written beside
// the stored one. IRONVALE_UPDATE_GOLDENS=1 rewrites it.
void expect_stored_picture(const std::string& name, const shapeview::Picture& picture, const GFXPalette& palette) {
  // An .idx file is the bare palette indices, with no header or colours, so a change of palette
  // alone does not make the comparison fail.
  const fs::path path = fs::path(IRONVALE_SOURCE_DIR) / "tests/fixtures/terrain" / (name + ".idx");
  const char* update = std::getenv("IRONVALE_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    // An output stream does not create missing folders, so the first update run needs this.
    fs::create_directories(path.parent_path());
    write_file(path, picture.pixels);
    return;
  }
  const std::vector<std::uint8_t> stored = read_file(path);
  ASSERT_FALSE(stored.empty()) << "missing stored picture " << path << " (run with IRONVALE_UPDATE_GOLDENS=1)";
  if (stored == picture.pixels) return;
  write_file(path.string() + ".actual.bmp", shapeview::encode_bmp(picture, palette));
  shapeview::Picture mask = picture;
  // The size check comes first so that a stored picture shorter than the drawn one is not read
  // past its end; the pixels it lacks are marked as differing.
  for (std::size_t i = 0; i < mask.pixels.size(); ++i)
    mask.pixels[i] = i < stored.size() && stored[i] == picture.pixels[i] ? 0 : 255;
  write_file(path.string() + ".diff.bmp", shapeview::encode_bmp(mask, palette));
  FAIL() << name << " differs from its stored picture; the actual one and a diff are written beside it";
}

// The demo world is built once by mkdemo and shared by the tests through a static path, since
// building it for each test would repeat the same work. The tests only read the world; the
// viewer's picture is the one file added.
class DemoTerrain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / "terrain_view_demo";
    // Nothing deletes the folder after the tests, so the world of the last run is cleared here.
    fs::remove_all(dir_);
    const std::string command = std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir_.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static inline fs::path dir_;
};

TEST_F(DemoTerrain, NamedEyesMatchTheirStoredPictures) {
  terrainview::World world(dir_.string());
  ASSERT_TRUE(world.ok()) << world.error();
  terrainview::Renderer renderer(world, kWidth, kHeight);
  ASSERT_TRUE(renderer.ok());
  for (const std::string& name : terrainview::eye_names()) {
    terrainview::Eye eye;
    ASSERT_TRUE(terrainview::named_eye(name, eye));
    // draw() comes before picture(), which hands out the frame just drawn.
    const terrainview::FrameStats stats = renderer.draw(eye);
    EXPECT_GT(stats.squares, 100) << name;
    // The ground squares must come out as more polygons than there are squares, so some are split.
    EXPECT_GT(stats.polygons, stats.squares) << name;
    const shapeview::Picture picture = renderer.picture();
    // Textured, lit and hazed ground gives many colours.
    const std::set<std::uint8_t> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GE(colours.size(), 12u) << name;
    expect_stored_picture("demo_" + name, picture, world.palette());
  }
  terrainview::Eye unknown;
  EXPECT_FALSE(terrainview::named_eye("inside", unknown));
}

TEST_F(DemoTerrain, ViewerWritesABmpAndFollowsTheToolConventions) {
  const fs::path out = dir_ / "view.bmp";
  const std::string tool = std::string(IRONVALE_BIN_DIR) + "/terrainview";
  const auto run = [&](const std::string& args) { return std::system((tool + " " + args + " > /dev/null 2>&1").c_str()); };
  // The shell's status holds the exit code in its second byte.
  const auto code = [](int status) { return (status >> 8) & 0xFF; };
  // The minus in -9000 must be read as part of a number and not as the start of an option.
  EXPECT_EQ(code(run(dir_.string() + " " + out.string() + " --at 0 -9000 300 --heading 20 --down 5 --size 64x48")), 0);
  const std::vector<std::uint8_t> bmp = read_file(out);
  // 64 * 48 = 3072 bytes are the pixels alone, so a complete file must be larger.
  ASSERT_GT(bmp.size(), 64u * 48u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // Misuse gives 2: a missing operand, an unknown option or eye, a refused size, two numbers where
  // --at takes three, or --eye together with --at. The last case is well formed and fails only on
  // its folder, so it gives 1. With an exit code of 2 the status is 512, and 512 >> 8 is 2 again.
  const struct {
    const char* args;
    int exit;
  } cases[] = {
      {"--help", 0},
      {"-h", 0},
      {"onlyone", 2},
      {"a b --bogus", 2},
      {"a b --size 3x3", 2},
      {"a b --eye moon", 2},
      {"a b --at 1 2", 2},
      {"a b --eye hills --at 0 0 500", 2},
      {"/nonexistent/dir x.bmp", 1},
  };
  for (const auto& t : cases) EXPECT_EQ(code(run(t.args)), t.exit) << t.args;
}

}  // namespace
