// The scene's ground queries over the demo world that mkdemo writes.

#include "SCENE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "grid_file.h"
#include "kr_mat.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kOffset = 131072;  // scenario to world coordinates

IntPoint3 world(std::int32_t x, std::int32_t y, std::int32_t z = 0) { return {x + kOffset, y + kOffset, z}; }

class DemoScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / "scene_demo";
    fs::remove_all(dir_);
    const std::string command = std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir_.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_);
    scene_setup(0);
  }
  void TearDown() override {
    scene_teardown();
    fs::current_path(old_);
  }
  static inline fs::path dir_;
  fs::path old_;
};

TEST_F(DemoScene, TheAirfieldIsFlatAndLevelAndTheWorldAroundItIsNot) {
  ASSERT_NE(scene_terrain(), nullptr);
  for (const IntPoint3& p : {world(0, 0), world(1000, -800), world(-3000, 15000), world(3000, -4000)}) {
    EXPECT_EQ(ground_height(p), 0) << p.x - kOffset << "," << p.y - kOffset;
    EXPECT_TRUE(ground_is_level(p));
  }
  EXPECT_LT(ground_height(world(0, -14000)), -100);  // the river
  EXPECT_GT(ground_height(world(0, 60000)), 1500);   // the northern hills
  EXPECT_GT(ground_height(world(-60000, 0)), 1500);  // the western hills
  EXPECT_GT(ground_height(world(30500, 8000)), ground_height(world(26000, 8000)) + 200);  // the patrol's ridge
  EXPECT_FALSE(ground_is_level(world(0, 40000)));
  EXPECT_EQ(ground_height({-200000, 0, 0}), 0);  // outside the terrain
}

TEST_F(DemoScene, LinesOverTheGroundAndIntoTheHills) {
  const IntPoint3 runway = world(0, 0, 154);
  EXPECT_TRUE(terrain_line_clear(runway, world(0, 15000, 154)));
  EXPECT_FALSE(terrain_line_clear(world(0, 10000, 500), world(0, 64000, 500)));
  IntPoint3 hit;
  ASSERT_TRUE(terrain_line_blocked(world(0, 10000, 500), world(0, 64000, 500), hit));
  EXPECT_EQ(hit.x, runway.x);
  EXPECT_GT(hit.y, world(0, 20000).y);
  EXPECT_NEAR(hit.z, ground_height(hit), 4);
  EXPECT_TRUE(terrain_line_clear(world(0, 10000, 6000), world(0, 64000, 6000)));
}

TEST_F(DemoScene, SlopesFollowTheGroundAndTheHeading) {
  IntEulerAngles flat(7, 9, 0x1234);
  ground_slope(flat, world(0, 0));
  EXPECT_EQ(flat, IntEulerAngles(0, 0, 0x1234));
  // Ground rising to the north: a vehicle heading north pitches up, one
  // heading east rolls, one heading south pitches down.
  const IntPoint3 hillside = world(0, 36000);
  ASSERT_GT(ground_height(world(0, 37000)), ground_height(world(0, 35000)));
  IntEulerAngles north(0, 0, 0), east(0, 0, 0x4000), south(0, 0, 0x8000);
  ground_slope(north, hillside);
  ground_slope(east, hillside);
  ground_slope(south, hillside);
  EXPECT_NE(north.pitch, 0);
  EXPECT_EQ(south.pitch, -north.pitch);
  EXPECT_NE(east.roll, 0);
}

TEST_F(DemoScene, TheMaterialListHasThreeTexturedSetsAndSquaresUseIt) {
  const KrMaterialList* list = scene_terrain_materials();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getSetCount(), 3);
  EXPECT_EQ(list->getCount(), 4);
  EXPECT_EQ(list->getMaterial(2)->type, KrMaterial::Texture);
  for (std::int32_t m = 0; m < 4; ++m) EXPECT_NE(list->getMaterial(m)->getTextureBitmap(), nullptr) << m;  // found in ted.vol
  EXPECT_EQ(scene_terrain()->getHeight(world(0, 0)).material, list->getMaterial(2));  // concrete
}

TEST(Scene, WithoutATerrainTheGroundIsFlatAndNothingBlocks) {
  scene_teardown();
  EXPECT_EQ(scene_terrain(), nullptr);
  EXPECT_EQ(ground_height(world(0, 0)), 0);
  EXPECT_TRUE(ground_is_level(world(0, 0)));
  EXPECT_TRUE(terrain_line_clear(world(0, 0, -50), world(9000, 9000, -50)));
  IntPoint3 hit;
  EXPECT_FALSE(terrain_line_blocked(world(0, 0, -50), world(9000, 9000, -50), hit));
}

}  // namespace
