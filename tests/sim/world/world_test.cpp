// World objects, the object type table, the world-object file and the range list.

#include "WORLD.h"
#include "DUMMY.h"
#include "VOLUME.h"
#include "platform/files.h"
#include "world_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Every field gets a distinct value, so a mix-up of two fields shows after the round trip.
// Position and direction use both signs. An x of 70000 does not fit in 16 bits, so it also checks
// that coordinates keep their full width.
TEST(WorldObjectRecord, SixtySixBytesRoundTripAndTheStoredTargetIsIgnored) {
  WorldObject o;
  o.kind = 0x17;
  o.type = 63;
  o.group = 0x1234;
  o.flags = WO_ACTIVE | WO_WEAPONS_FREE;
  o.vehicle = 7;
  o.route_point = -1;
  o.relative_point = 3;
  o.position = IntPoint3(-5, 70000, 123456789);
  o.orientation = IntEulerAngles(1, -2, 0xC000);
  o.direction = IntPoint3(-1, 2, -3);
  o.target = 9;
  std::array<std::uint8_t, WORLD_OBJECT_BYTES> bytes{};
  world_object_encode(o, bytes);
  // The OR of the four bytes is zero only if each one is, so the encoder must not let the target
  // of 9 reach the record.
  EXPECT_EQ(bytes[16] | bytes[17] | bytes[18] | bytes[19], 0);
  EXPECT_EQ(bytes[2], 0x34);
  EXPECT_EQ(bytes[30], 0xFB);  // x = -5, little-endian
  bytes[16] = 0xAA;             // a stored pointer means nothing here
  const WorldObject back = world_object_decode(bytes);
  EXPECT_EQ(back.target, 0);
  EXPECT_EQ(back.group, o.group);
  EXPECT_EQ(back.relative_point, 3);
  EXPECT_EQ(back.route_point, -1);
  EXPECT_EQ(back.position, o.position);
  EXPECT_EQ(back.orientation, o.orientation);
  EXPECT_EQ(back.direction, o.direction);
}

// Fields are compared one at a time, so a failure names the field as well as the row. Rows 0 and
// 51 share 1300 and 676 but differ in between, so no single value identifies a row.
TEST(ObjectTypes, RowsOfTheTable) {
  struct Row {
    std::int32_t index;
    ObjectType expected;
  };
  const Row rows[] = {
      {0, {1300, 4, 2, 11, 0, 676}},   {1, {1301, 4, 2, 11, 0, 1457}}, {21, {1321, 20, 2, 8, 5, 1561}},
      {29, {1328, 24, 1, 0, 2, 93}},   {30, {1310, 24, 3, 0, 2, 93}},  {36, {1334, 21, 1, 7, 4, 93}},
      {51, {1300, 20, 2, 11, 5, 676}}, {63, {1350, 23, 4, 0, 3, 0}},   {95, {1380, 7, 5, 0, 7, 0}},
      {117, {1389, 7, 5, 0, 0, 0}},    {120, {1372, 7, 5, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    const ObjectType& t = object_type(r.index);
    EXPECT_EQ(t.name_id, r.expected.name_id) << r.index;
    EXPECT_EQ(t.kind, r.expected.kind) << r.index;
    EXPECT_EQ(t.object_class, r.expected.object_class) << r.index;
    EXPECT_EQ(t.weapon_class, r.expected.weapon_class) << r.index;
    EXPECT_EQ(t.kill_class, r.expected.kill_class) << r.index;
    EXPECT_EQ(t.cruise_speed, r.expected.cruise_speed) << r.index;
  }
}

// Most of the shapes are neighbours with opposite answers, such as 1 and 2, 33 and 34 or 64 and
// 65, which pins the edges of each group. Shape 7 casts a shadow between 6 and 8, which do not.
TEST(SceneryShapes, ShadowsAndTheirBitmaps) {
  for (const std::int32_t s : {0, 1, 6, 8, 9, 28, 34, 38, 41, 55, 56, 64}) EXPECT_FALSE(shape_has_box_shadow(s)) << s;
  for (const std::int32_t s : {2, 7, 33, 42, 57, 65}) EXPECT_TRUE(shape_has_box_shadow(s)) << s;
  EXPECT_STREQ(shadow_bitmap_name(20), "arrayb.bmp");
  EXPECT_STREQ(shadow_bitmap_name(10), "grdtowb.bmp");
  EXPECT_STREQ(shadow_bitmap_name(3), "shadowb.bmp");
}

// The loader looks for its file relative to the working directory, so each test moves the whole
// process into a temporary directory and must move it back afterwards.
class WorldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("world_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir_ / "CMP1");
    previous_ = platform::current_directory();
    ASSERT_EQ(platform::set_current_directory(dir_.string()), 0u);
    set_current_campaign(1);
    world_reset();
    // Twelve shapes make 0 to 11 the known numbers. The 40 here is a size, and comes back as the
    // radius of a loaded record.
    shape_set.assign(12, ShapeInfo{40, {}, 0});
  }
  void TearDown() override {
    (void)platform::set_current_directory(previous_);
    // The working directory is restored before this, because some systems refuse to delete the
    // directory a process is in.
    std::filesystem::remove_all(dir_);
  }
  // The path is what world_load("s", 0) opens for campaign 1. Binary mode keeps the record bytes
  // free of newline translation.
  void write(const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen((dir_ / "CMP1" / "s0.wld").string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::filesystem::path dir_;
  std::string previous_;
};

TEST_F(WorldFile, ReadsUntilTheFirstShortRecordAndSkipsUnknownShapes) {
  const std::vector<SceneryFileRecord> records = {
      {1, 0, 0, 0x4000, IntPoint3(10, 20, 300)},   // keeps its stored z
      {2, 0, 0, 0, IntPoint3(-10, 0, 999)},        // sits on the terrain
      {40, 0, 0, 0, IntPoint3(0, 0, 0)},           // not in the shape set
      {3, 0, 0, 0, IntPoint3(0, 0, 0)},
  };
  std::vector<std::uint8_t> bytes = world_file_encode(records);
  // Shape 3 is in the set, so without the cut the fourth record would load too and the count would
  // be 3.
  bytes.resize(bytes.size() - 5);  // the last record cut short
  write(bytes);
  world_load("s", 0);
  ASSERT_EQ(scenery_records.size(), 2u);
  // Loading shifts x and y by WORLD_OFFSET but leaves z alone.
  EXPECT_EQ(scenery_records[0].position, IntPoint3(10 + WORLD_OFFSET, 20 + WORLD_OFFSET, 300));
  EXPECT_EQ(scenery_records[0].angles.heading, 0x4000);
  EXPECT_EQ(scenery_records[1].position.z, 0);
  EXPECT_EQ(scenery_records[1].radius, 40);
  EXPECT_NE(scenery_records[1].flags2 & DO2_SCENERY, 0);
  EXPECT_TRUE(scenery_records[1].inUse());
  EXPECT_EQ(active_list_b.size(), 2u);
}

TEST_F(WorldFile, RangeListKeepsNearSceneryThenEveryDynamicRecord) {
  write(world_file_encode({{2, 0, 0, 0, IntPoint3(0, 0, 0)}, {2, 0, 0, 0, IntPoint3(70000, 0, 0)}}));
  world_load("s", 0);
  // A flag left from an earlier pass; the rebuild has to clear it on the record that is out of
  // range.
  scenery_records[1].flags2 |= DO2_ON_SCREEN;
  DynamicObject vehicle;
  active_list_a.push_back(&vehicle);
  // The vehicle is on both lists, yet the result must hold it once.
  active_list_b.push_back(&vehicle);
  EyeRecord eye;
  // Loaded scenery is shifted by WORLD_OFFSET, so the eye needs the same shift to stand beside the
  // first record and 70000 away from the second.
  eye.position = IntPoint3(WORLD_OFFSET, WORLD_OFFSET, 0);
  Kr_CAM camera;
  camera.eye = &eye;
  std::array<DrawRecord*, RANGE_LIST_LIMIT> list{};
  EXPECT_EQ(world_objects_in_range(camera, list, 0, true), 2);
  EXPECT_EQ(list[0], &scenery_records[0]);
  EXPECT_EQ(list[1], &vehicle);
  EXPECT_EQ(scenery_records[1].flags2 & DO2_ON_SCREEN, 0);
  // The next 15 calls keep the previous list.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(world_objects_in_range(camera, list, 7, false), 7);
  // The sixteenth call rebuilds the list, so the real count of 2 replaces the 7 that the earlier
  // calls handed straight back.
  EXPECT_EQ(world_objects_in_range(camera, list, 7, false), 2);
}

}  // namespace
