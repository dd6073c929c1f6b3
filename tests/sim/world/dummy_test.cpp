/*
 * Checks that shape_entry_load fills a shape entry from a volume: a demo volume is written to the
 * temp directory, opened and set as the resource volume, then asked for a name it has and one it
 * lacks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DUMMY.h"
#include "demo_models.h"
#include "kr_base.h"
#include "kr_shape.h"
#include "volstrm.h"

namespace {

namespace fs = std::filesystem;

TEST(ShapeSet, EntriesLoadRealShapesFromTheVolume) {
  const fs::path dir = fs::temp_directory_path() / "dummy_test";
  fs::create_directories(dir);
  std::string why;
  ASSERT_TRUE(demomodels::write_shapes_volume(dir / "shapes.vol", why)) << why;
  kr_register_classes();
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume((dir / "shapes.vol").string()));
  kr_set_resource_volume(&volume);
  ShapeInfo tank;
  EXPECT_TRUE(shape_entry_load("tank", tank));
  ASSERT_NE(tank.shape, nullptr);
  EXPECT_NE(tank.instance, nullptr);
  EXPECT_EQ(tank.radius, tank.shape->getRadius());
  EXPECT_GT(tank.radius, 100);
  EXPECT_NE(tank.shape->materialList(), nullptr);
  ShapeInfo missing;
  EXPECT_FALSE(shape_entry_load("nothing", missing));
  EXPECT_EQ(missing.shape, nullptr);
  // The resource volume points at a local object, so it is cleared before that object closes and
  // goes away.
  kr_set_resource_volume(nullptr);
  volume.close();
  fs::remove_all(dir);
}

}  // namespace
