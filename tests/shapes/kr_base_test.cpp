/*
 * Covers three foundations of the shape library: the table of classes the loader knows, a context
 * that caches its transform, and the search for resource files. Class registration, the search
 * path and the current resource volume are process-wide, so the tests undo what they set. Files
 * are found along a list of folders or, once a volume is set, in that volume alone. Scoped search
 * paths nest and put the former path back when they end.
 */
#include "kr_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "memstrm.h"
#include "shapes_fixture.h"
#include "volstrm.h"

namespace {

using shapetest::Bytes;
using shapetest::put32;
using shapetest::write_file;

// ---- class table ------------------------------------------------------------------

TEST(KrClassTable, HoldsTenLiveAndTwentyFiveRetiredRowsOfGroupTwenty) {
  const ClassRow* rows = kr_class_table();
  const char* const live[] = {"KrPartList", "KrShape", "KrCellAnimPart", "KrDetailPart", "KrBSPPart",
                              "KrMaterialList", "KrMaterial", "KrMesh", "KrBitmapFramePart", "KrNullPart"};
  const std::uint32_t liveNumbers[] = {60, 100, 81, 90, 70, 30, 31, 40, 110, 120};
  std::set<std::uint32_t> ids;
  for (std::int32_t i = 0; i < KR_CLASS_ROWS; ++i) {
    // A class id holds the group in its upper 16 bits and the number in the lower 16.
    EXPECT_EQ(rows[i].classId >> 16, 20u) << i;
    ids.insert(rows[i].classId & 0xFFFF);
    if (i < 10) {
      EXPECT_STREQ(rows[i].name, live[i]);
      EXPECT_EQ(rows[i].classId & 0xFFFF, liveNumbers[i]);
    } else if (i < 33) {
      EXPECT_STREQ(rows[i].name, "KrObsolete");
      // Rows 10 to 32 carry the retired numbers 1 to 23.
      EXPECT_EQ(rows[i].classId & 0xFFFF, static_cast<std::uint32_t>(i - 9));
    }
  }
  // 10 live rows, 23 numbered retired ones and the two below make 35. A number used twice would
  // shrink the set.
  EXPECT_EQ(ids.size(), 35u);
  EXPECT_STREQ(rows[33].name, "KrObsoleteBitmapPart");
  EXPECT_EQ(rows[33].classId, class_id(20, 50));
  EXPECT_STREQ(rows[34].name, "KrObsoleteCellAnimPart");
  EXPECT_EQ(rows[34].classId, class_id(20, 80));
}

// A stored class of another group that reads one word.
class Marker : public ClassItem {
 public:
  std::uint32_t getClassId() const override { return class_id(99, 1); }
  std::uint32_t getStoredSize() const override { return 4; }
  std::uint32_t getMemorySize() const override { return sizeof *this; }
  // Reads exactly the four bytes that getStoredSize names.
  bool read(StreamIO& s, void*) override { return s.readU32(value); }
  bool write(StreamIO& s, void*) const override { return s.writeU32(value); }
  std::uint32_t value = 0;
};
const ClassRow kMarkerRows[] = {{class_id(99, 1), &kr_make_and_read<Marker>, "Marker"}};

TEST(KrClassTable, RetiredChunksGiveNoObjectAndTheNextChunkStillLoads) {
  kr_register_classes();
  kr_register_classes();  // a second call adds nothing
  // Gives the loader a class outside group 20, so that a live chunk can follow the retired one.
  ASSERT_TRUE(class_register_table(kMarkerRows, 1));
  for (const std::uint32_t retired : {class_id(20, 50), class_id(20, 7), class_id(20, 80)}) {
    Bytes file;
    put32(file, retired);
    // The size counts the five data bytes but not the pad byte, so the next chunk starts at 8 + 5
    // + 1 = 14.
    put32(file, 5);
    file.insert(file.end(), {1, 2, 3, 4, 5, 0});  // odd size: one pad byte
    put32(file, class_id(99, 1));
    put32(file, 4);
    put32(file, 0xC0FFEE);
    MemRWStream stream(static_cast<std::uint32_t>(file.size()), static_cast<const void*>(file.data()));
    // Null here means a skipped chunk, not a broken stream. The position has to be right after the
    // pad byte, or the next load would read a wrong id.
    EXPECT_EQ(class_load(stream, nullptr), nullptr);
    ClassItem* const next = class_load(stream, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(static_cast<Marker*>(next)->value, 0xC0FFEEu);
    // The loaded object belongs to the caller.
    delete next;
  }
  // Registration is global, and kMarkerRows must not stay known to later tests.
  class_unregister_all();
}

// ---- KrContext -----------------------------------------------------------------------

TEST(KrContext, BuildsItsTransformOnlyWhenUsedAfterAChange) {
  KrContext context;
  EXPECT_TRUE(context.isDirty());
  context.setLoc({100, -200, 300});
  context.setDir(0, 0, 0x4000);
  EXPECT_TRUE(context.isDirty());
  // Asking for the transform rebuilds it if needed and clears the dirty flag; the setters merely
  // mark it.
  const FixedTransform& t = context.getTransform();
  EXPECT_FALSE(context.isDirty());
  FixedTransform expected;
  expected.set(IntEulerAngles(0, 0, 0x4000), IntPoint3(100, -200, 300));
  EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0);
  // 65536 is 1.0 in fixed point: a turn of heading leaves the vertical axis alone.
  EXPECT_EQ(t.rotation.m22, 65536);

  context.moveDir(IntEulerAngles(0x10, 0x20, 0x7FFFFFFF));
  EXPECT_TRUE(context.isDirty());
  // Angles wrap instead of saturating: 0x4000 + 0x7FFFFFFF becomes 0x80003FFF, a negative number.
  // Plain signed addition would be undefined, hence wrap::add.
  EXPECT_EQ(context.getDir(), IntEulerAngles(0x10, 0x20, wrap::add(0x4000, 0x7FFFFFFF)));
  expected.set(context.getDir(), context.getLoc());
  EXPECT_EQ(std::memcmp(&context.getTransform(), &expected, sizeof expected), 0);
}

// ---- search path -----------------------------------------------------------------------

class KrSearchPathTest : public shapetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    kr_set_search_path(".");
    kr_set_resource_volume(nullptr);
  }
  void TearDown() override {
    kr_set_search_path(".");
    // A test may have set a volume that is local to its body and already destroyed by now, so the
    // pointer must not survive.
    kr_set_resource_volume(nullptr);
    ScratchTest::TearDown();
  }
};

TEST_F(KrSearchPathTest, ScopesTakeTheFolderOfTheNameAndNest) {
  struct Case {
    const char* name;
    const char* directory;
    const char* file;
  };
  const Case cases[] = {
      {"sub/dir/a.hml", "sub/dir/", "a.hml"},
      {"sub\\dir\\b.txl", "sub\\dir\\", "b.txl"},
      {"C:c.txs", "C:", "c.txs"},
      {"./maps/x", "./maps/", "x"},
      {"bare.hml", "", "bare.hml"},
  };
  for (const Case& c : cases) {
    kr_set_search_path("outer");
    {
      const KrSearchPath scope(c.name);
      EXPECT_EQ(scope.directory(), c.directory) << c.name;
      EXPECT_EQ(scope.fileName(), c.file) << c.name;
      // The folder keeps its separator, be it a slash, a backslash or a colon. A bare name has no
      // folder and leaves the outer path in force.
      EXPECT_STREQ(kr_get_search_path(), *c.directory != 0 ? c.directory : "outer") << c.name;
      {
        const KrSearchPath inner("deeper/z.hml");
        EXPECT_STREQ(kr_get_search_path(), "deeper/");
      }
      EXPECT_STREQ(kr_get_search_path(), *c.directory != 0 ? c.directory : "outer") << c.name;
    }
    EXPECT_STREQ(kr_get_search_path(), "outer") << c.name;
  }
}

TEST_F(KrSearchPathTest, LongPathsAreCutTo259Characters) {
  const std::string longPath(300, 'p');
  kr_set_search_path(longPath);
  EXPECT_EQ(std::string(kr_get_search_path()), longPath.substr(0, 259));
  {
    const KrSearchPath scope(std::string(280, 'd') + "/name.hml");
    // 280 letters and a slash are cut to 259 characters too, and the cut outer path returns when
    // the scope ends.
    EXPECT_EQ(std::strlen(kr_get_search_path()), 259u);
  }
  EXPECT_EQ(std::string(kr_get_search_path()), longPath.substr(0, 259));
}

TEST_F(KrSearchPathTest, FindsTheFirstFolderInOrderWithoutRegardToCase) {
  write_file(dir / "b" / "Tex.BMP", {1});
  write_file(dir / "c" / "tex.bmp", {2});
  // Folder a does not exist and is passed over. Both b and c match, so b wins by order, and the
  // result has the spelling on disk, "Tex.BMP".
  kr_set_search_path(path("a") + ";" + path("b") + ";" + path("c"));
  char buffer[256];
  const std::uint32_t length = kr_find_file("tex.bmp", sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), (dir / "b" / "Tex.BMP").string());
  EXPECT_EQ(length, std::strlen(buffer));
  EXPECT_EQ(kr_find_file("missing.bmp", sizeof buffer, buffer), 0u);
  // A path that does not fit is not found, never cut short.
  EXPECT_EQ(kr_find_file("tex.bmp", length, buffer), 0u);
  // The buffer must also hold the terminating zero, so length + 1 is the smallest size that works.
  EXPECT_EQ(kr_find_file("tex.bmp", length + 1, buffer), length);
  // A name with a folder part, in the data's own spelling.
  kr_set_search_path("nowhere");
  // The folder is asked for as "C" with a backslash but exists as "c", and the search path does
  // not help: a name with a folder is looked up as it stands.
  EXPECT_GT(kr_find_file(path("C") + "\\TEX.bmp", sizeof buffer, buffer), 0u);
}

TEST_F(KrSearchPathTest, OpensFromTheSearchPathOrOnlyFromTheVolume) {
  write_file(dir / "loose.hml", {7, 7});
  {
    // The writer lives in its own block and closes the volume before it is opened for reading
    // below.
    VolumeRWStream writer;
    ASSERT_TRUE(writer.createVolume(path("res.vol"), 4, 64));
    const std::uint8_t one[] = {1, 2, 3};
    const std::uint8_t two[] = {4, 5};
    ASSERT_TRUE(writer.addBytesByName("one.hml", VolumeStored, one));
    ASSERT_TRUE(writer.addBytesByName("two.hml", VolumeStored, two));
    ASSERT_TRUE(writer.closeVolume());
  }
  kr_set_search_path(dir.string());
  StreamIO* loose = kr_open_resource("LOOSE.hml");
  ASSERT_NE(loose, nullptr);
  std::uint8_t byte = 0;
  EXPECT_TRUE(loose->readU8(byte));
  EXPECT_EQ(byte, 7);
  kr_close_resource(loose);
  EXPECT_EQ(kr_open_resource("none.hml"), nullptr);

  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(path("res.vol")));
  kr_set_resource_volume(&volume);
  EXPECT_EQ(kr_get_resource_volume(), &volume);
  // The file is still in the search path's folder, but with a volume set that path is not
  // consulted.
  EXPECT_EQ(kr_open_resource("loose.hml"), nullptr);  // only on the search path
  for (const auto& [name, first] : {std::pair{"one.hml", 1}, std::pair{"two.hml", 4}}) {
    StreamIO* const entry = kr_open_resource(name);
    // The stream handed back is the volume itself, not a new object, so closing the resource may
    // end the entry but must not destroy the stream.
    ASSERT_EQ(entry, &volume) << name;
    EXPECT_TRUE(entry->readU8(byte));
    EXPECT_EQ(byte, first);
    kr_close_resource(entry);  // the volume stays open for the next entry
    EXPECT_TRUE(volume.isOpen());
  }
}

}  // namespace
