/*
 * Draws the demo tank and compares the result with a stored BMP, then checks the camera positions
 * and the view transform. The drawing test writes a shapes volume to a temporary folder, opens it
 * as a library, loads the tank, places the eye from its centre and radius, and encodes the
 * rendered palette indices as a BMP.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "demo_models.h"
#include "file_bytes.h"
#include "kr_shape.h"
#include "shape_view.h"

namespace {

namespace fs = std::filesystem;

using tool_test::read_file;
using tool_test::write_file;

// Compares with the stored image; IRONVALE_UPDATE_GOLDENS=1 rewrites it.
void expect_stored_image(const std::string& name, const std::vector<std::uint8_t>& bmp) {
  const fs::path path = fs::path(IRONVALE_SOURCE_DIR) / "tests/fixtures/shapes" / (name + ".bmp");
  // Only the exact value "1" rewrites the image, and such a run returns without comparing
  // anything.
  const char* update = std::getenv("IRONVALE_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    write_file(path, bmp);
    return;
  }
  const std::vector<std::uint8_t> stored = read_file(path);
  // read_file gives no bytes for a file it cannot open, so a missing image stops here with a hint
  // instead of being reported as a difference.
  ASSERT_FALSE(stored.empty()) << "missing stored image " << path << " (run with IRONVALE_UPDATE_GOLDENS=1)";
  if (stored == bmp) return;
  write_file(path.string() + ".actual.bmp", bmp);
  FAIL() << name << " differs from its stored image; the actual one is written beside it";
}

TEST(ShapeView, DemoTankDrawnLitAndTextured) {
  const fs::path dir = fs::temp_directory_path() / "shape_view_test";
  fs::create_directories(dir);
  std::string why;
  ASSERT_TRUE(demomodels::write_shapes_volume(dir / "shapes.vol", why)) << why;
  shapeview::Library library((dir / "shapes.vol").string());
  ASSERT_TRUE(library.ok());
  const std::unique_ptr<KrShape> tank = library.load("tank");
  ASSERT_NE(tank, nullptr);
  ASSERT_NE(tank->materialList(), nullptr);
  IntPoint3 eye;
  ASSERT_TRUE(shapeview::camera_eye("three-quarter", tank->getCenter(), tank->getRadius(), 3, eye));
  const shapeview::Picture picture = shapeview::render(*tank, *library.palette(), eye, 160, 120);
  // A picture holds one palette index per pixel, 160 * 120 = 19200 bytes.
  ASSERT_EQ(picture.pixels.size(), 160u * 120u);
  // Lit faces and the camouflage texture give many colours, not one per face.
  const std::set<std::uint8_t> colours(picture.pixels.begin(), picture.pixels.end());
  EXPECT_GE(colours.size(), 8u);
  expect_stored_image("tank_three_quarter", shapeview::encode_bmp(picture, *library.palette()));
  fs::remove_all(dir);
}

TEST(ShapeView, NamedCamerasAndUnknownOnes) {
  IntPoint3 eye;
  for (const std::string& name : shapeview::camera_names())
    EXPECT_TRUE(shapeview::camera_eye(name, IntPoint3(0, 0, 0), 100, 4, eye)) << name;
  EXPECT_FALSE(shapeview::camera_eye("inside", IntPoint3(0, 0, 0), 100, 4, eye));
  // look_at puts the target straight ahead.
  const FixedTransform t = shapeview::look_at(IntPoint3(300, 400, 0), IntPoint3(0, 0, 0));
  IntPoint3 p;
  transform_apply(IntPoint3(0, 0, 0), t, p);
  EXPECT_NEAR(p.x, 0, 1);
  EXPECT_NEAR(p.y, 500, 1);
  EXPECT_NEAR(p.z, 0, 1);
}

}  // namespace
