/*
 * Checks how small bitmaps are packed into shared 256 by 256 sheets, how long their rectangles
 * stay reserved, and how textures survive a trip through list files and sheet files. Bitmaps with
 * computable texels go in through addTexture or getTexture, and the tests then compare positions,
 * row intervals and raw file bytes. The manager's state is static, so the round trips call
 * destroyAll between saving and loading; what is found afterwards must have come from the file.
 * Hand-built byte strings supply the damaged headers and records.
 */
#include "kr_tex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "g_bitmap.h"
#include "kr_base.h"
#include "shapes_fixture.h"

namespace {

using shapetest::Bytes;
using shapetest::get32;
using shapetest::put32;
using Manager = KrTextureManager;

// The value mixes the seed with both coordinates, so a copy that is shifted or taken from another
// bitmap tends to show up in one comparison. With seed 1, texel (5, 9) is 1 + 15 + 63 = 79; larger
// sums wrap at 256. The caller gets a raw pointer to hand to the manager or delete.
[[nodiscard]] GFXBitmap* patterned(std::int32_t w, std::int32_t h, std::uint8_t seed) {
  GFXBitmap* const b = GFXBitmap::create(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(seed + x * 3 + y * 7);
  return b;
}

[[nodiscard]] std::pair<float, float> place_of(const Manager::MapDef* m) { return {m->x, m->y}; }

class TextureTest : public shapetest::LibraryTest {
 protected:
  // Saves a bitmap where the list loader finds it by name.
  void saveBitmap(const char* name, std::int32_t w, std::int32_t h, std::uint8_t seed) {
    GFXBitmap* const b = patterned(w, h, seed);
    ASSERT_TRUE(b->save(path(name)));
    delete b;
  }
};

TEST_F(TextureTest, PacksRowsFromTheRightEndOfTheirFreeInterval) {
  // A new sheet takes its first texture at (0, 0); the room search packs right.
  const std::pair<float, float> expected[] = {{0, 0}, {192, 0}, {128, 0}, {64, 0}, {192, 64}};
  // The next three textures of width 64 fill row 0 from x = 192 down to x = 64. The fifth finds no
  // room there and moves to the right end at y = 64.
  for (std::int32_t i = 0; i < 5; ++i) {
    const std::string name = "t" + std::to_string(i);
    const Manager::MapDef* const m = Manager::addTexture(name.c_str(), patterned(64, 64, 1));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(place_of(m), expected[i]) << i;
  }
  EXPECT_EQ(Manager::sheetCount(), 1);
  EXPECT_EQ(Manager::firstSheet()->used, 5 * 64 * 64);
  // The texels were copied into the rectangle.
  const Manager::MapDef* const second = Manager::find("t1");
  // The sheet is addressed from its own corner and the texture's bitmap from its rectangle's
  // corner, so (197, 9) and (5, 9) must read the same texel, 79.
  EXPECT_EQ(*second->sheetBitmap->pixelAt(192 + 5, 9), static_cast<std::uint8_t>(1 + 15 + 63));
  EXPECT_EQ(*second->bitmap->pixelAt(5, 9), static_cast<std::uint8_t>(1 + 15 + 63));

  // An emptied sheet is free again: the next texture goes to the right end of row 0.
  for (std::int32_t i = 0; i < 5; ++i) Manager::releaseTexture(Manager::find(("t" + std::to_string(i)).c_str()));
  EXPECT_EQ(Manager::firstSheet()->used, 0);
  EXPECT_EQ(place_of(Manager::addTexture("again", patterned(64, 64, 2))), std::make_pair(192.0f, 0.0f));
  EXPECT_EQ(place_of(Manager::addTexture("next", patterned(64, 64, 2))), std::make_pair(128.0f, 0.0f));
}

TEST_F(TextureTest, ANameTakenTwiceIsSharedUntilItsLastHolderLetsGo) {
  Manager::MapDef* const first = Manager::getTexture("brick", patterned(32, 32, 3));
  Manager::MapDef* const again = Manager::getTexture("brick", patterned(32, 32, 4));  // destroyed unused
  ASSERT_EQ(first, again);
  EXPECT_EQ(first->refCount, 2);
  Manager::releaseTexture(first);
  // The first release already takes the name away, so a new request could not find this texture,
  // yet the definition must stay valid for the second holder.
  EXPECT_EQ(Manager::find("brick"), nullptr);
  EXPECT_EQ(Manager::firstSheet()->maps, first);  // the rectangle stays
  Manager::releaseTexture(first);
  EXPECT_EQ(Manager::firstSheet()->maps, nullptr);

  // A sheet of three textures is free only after the third release.
  Manager::MapDef* held[3];
  for (std::int32_t i = 0; i < 3; ++i) held[i] = Manager::getTexture(("h" + std::to_string(i)).c_str(), patterned(40, 40, 1));
  Manager::releaseTexture(held[0]);
  Manager::releaseTexture(held[1]);
  // The three stand at x = 216, 176 and 136, leaving 136 free texels on the left. The two releases
  // have not widened that interval: a row keeps a single start and length, and the whole sheet is
  // reset once its last texture goes.
  EXPECT_EQ(Manager::firstSheet()->rows[0].length, 256 - 120);
  Manager::releaseTexture(held[2]);
  EXPECT_EQ(Manager::firstSheet()->rows[0].start, 0);
  EXPECT_EQ(Manager::firstSheet()->rows[0].length, 256);
  EXPECT_EQ(Manager::firstSheet()->used, 0);
}

TEST_F(TextureTest, RefusesBitmapsThatDoNotFitASheet) {
  // Each call has one reason to fail: width 257, height 300, a depth of 16, and a name with
  // neither a bitmap nor a file behind it. None may leave a sheet behind, while exactly 256 by 256
  // still fits.
  EXPECT_EQ(Manager::getTexture("wide", patterned(257, 4, 0)), nullptr);
  EXPECT_EQ(Manager::getTexture("tall", patterned(4, 300, 0)), nullptr);
  EXPECT_EQ(Manager::getTexture("deep", GFXBitmap::create(8, 8, 16)), nullptr);
  EXPECT_EQ(Manager::getTexture("absent", nullptr), nullptr);
  EXPECT_EQ(Manager::addTexture("none", nullptr), nullptr);
  EXPECT_EQ(Manager::sheetCount(), 0);
  EXPECT_NE(Manager::getTexture("full", patterned(256, 256, 0)), nullptr);
}

TEST_F(TextureTest, AListOfTwoSheetsAndFiveTexturesRoundTrips) {
  const char* const names[] = {"big", "a", "b", "c", "d"};
  saveBitmap("big", 256, 256, 10);
  // Heights 40, 48, 56 and 64 at a width of 64 let these four share row 0 of one sheet, while
  // "big" fills another by itself.
  for (std::int32_t i = 1; i < 5; ++i) saveBitmap(names[i], 64, 32 + 8 * i, static_cast<std::uint8_t>(i));
  for (const char* name : names) ASSERT_NE(Manager::getTexture(name, nullptr), nullptr) << name;  // loaded by name
  ASSERT_EQ(Manager::sheetCount(), 2);
  // The list's own folder is where its bitmaps are found.
  shapetest::fs::create_directories(dir / "maps.dir");
  for (const char* name : names) shapetest::fs::copy_file(dir / name, dir / "maps.dir" / name);
  ASSERT_TRUE(Manager::saveList(path("maps.dir/list")));  // the folder's '.' does not count
  const Bytes saved = shapetest::read_file(dir / "maps.dir" / "list.txl");
  // A header of 20 bytes and five records of 36 make 200. The length field leaves out the first 8
  // bytes, the magic and itself, hence 192.
  ASSERT_EQ(saved.size(), 200u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "KRXL");
  EXPECT_EQ(get32(saved, 4), 192u);
  EXPECT_EQ(get32(saved, 8), 256u);
  EXPECT_EQ(get32(saved, 12), 2u);
  EXPECT_EQ(get32(saved, 16), 5u);

  std::vector<std::pair<float, float>> places;
  for (const char* name : names) places.push_back(place_of(Manager::find(name)));
  Manager::destroyAll();
  ASSERT_TRUE(Manager::loadList(path("maps.dir/list")));
  EXPECT_EQ(Manager::sheetCount(), 2);
  for (std::int32_t i = 0; i < 5; ++i) {
    const Manager::MapDef* const m = Manager::find(names[i]);
    ASSERT_NE(m, nullptr) << names[i];
    EXPECT_EQ(place_of(m), places[i]) << names[i];
    EXPECT_EQ(m->refCount, 0);
  }
  EXPECT_EQ(*Manager::find("big")->bitmap->pixelAt(3, 2), static_cast<std::uint8_t>(10 + 9 + 14));
  ASSERT_TRUE(Manager::saveList(path("again")));
  EXPECT_EQ(shapetest::read_file(dir / "again.txl"), saved);

  // The loaded sheets are full: a new texture starts a sheet of its own.
  const Manager::MapDef* const extra = Manager::addTexture("extra", patterned(8, 8, 0));
  EXPECT_EQ(Manager::sheetCount(), 3);
  EXPECT_EQ(extra->sheet, Manager::firstSheet());
  EXPECT_EQ(place_of(extra), std::make_pair(0.0f, 0.0f));
}

TEST_F(TextureTest, SheetFilesCarryTheTexelsAndRoundTrip) {
  Manager::addTexture("one", patterned(100, 50, 1));
  Manager::addTexture("two", patterned(16, 16, 2));
  // This one needs a whole sheet to itself, so the file must carry two blocks of 65536 texels.
  Manager::addTexture("three", patterned(256, 256, 3));
  ASSERT_TRUE(Manager::saveSheets(path("set")));
  const Bytes saved = shapetest::read_file(dir / "set.txs");
  ASSERT_EQ(saved.size(), 20u + 2 * 65536 + 3 * 36);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "KRXS");
  EXPECT_EQ(get32(saved, 4), 12u + 2 * 65536 + 3 * 36);
  // In a sheet file the texels follow a header of 16 bytes, and the record count comes after them
  // instead of in the header.
  EXPECT_EQ(get32(saved, 16 + 2 * 65536), 3u);

  Manager::destroyAll();
  ASSERT_TRUE(Manager::loadSheets(path("set.txs")));
  const Manager::MapDef* const one = Manager::find("one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->w, 100.0f);
  EXPECT_EQ(*one->bitmap->pixelAt(7, 5), static_cast<std::uint8_t>(1 + 21 + 35));
  ASSERT_TRUE(Manager::saveSheets(path("again.txs")));
  EXPECT_EQ(shapetest::read_file(dir / "again.txs"), saved);
}

TEST_F(TextureTest, SavesOnlyTexturesThatStillHaveANameAndCountsThem) {
  // Two holds and one release leave a rectangle that is occupied but nameless. A list finds its
  // textures by name, so the file must count and write "named" alone: 20 + 36 bytes.
  Manager::MapDef* const held = Manager::getTexture("held", patterned(8, 8, 0));
  (void)Manager::getTexture("held", nullptr);
  Manager::releaseTexture(held);  // nameless, still held once
  Manager::addTexture("named", patterned(8, 8, 0));
  ASSERT_TRUE(Manager::saveList(path("some.txl")));
  const Bytes saved = shapetest::read_file(dir / "some.txl");
  ASSERT_EQ(saved.size(), 20u + 36);
  EXPECT_EQ(get32(saved, 4), 12u + 36);
  EXPECT_EQ(get32(saved, 16), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&saved[20]), "named");
  Manager::releaseTexture(held);
}

// A list file of hand-made records.
struct Record {
  std::string name;
  float x, y, w, h;
  std::uint32_t sheet;
};

Bytes list_bytes(const char* magic, std::uint32_t sheets, std::uint32_t maps, const std::vector<Record>& records) {
  Bytes b(magic, magic + 4);
  // The length follows the claimed number of maps, not the records passed in, so a caller can
  // announce more than it supplies: two maps with one record give 84 with 36 bytes of records
  // behind the header.
  put32(b, 12 + 36 * maps);
  put32(b, 256);
  put32(b, sheets);
  put32(b, maps);
  for (const Record& r : records) {
    Bytes name(16, 0);
    std::memcpy(name.data(), r.name.data(), std::min<std::size_t>(r.name.size(), 16));
    b.insert(b.end(), name.begin(), name.end());
    for (const float f : {r.x, r.y, r.w, r.h}) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, 4);
      put32(b, bits);
    }
    put32(b, r.sheet);
  }
  return b;
}

TEST_F(TextureTest, ListRecordsThatLeaveTheirSheetAreSkipped) {
  saveBitmap("good", 16, 16, 0);
  saveBitmap("sixteen_chars_ab", 16, 16, 0);
  // Comparisons with NaN are false, so a check that merely rejects values below 0 or beyond the
  // edge would let this position through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first record ends exactly on the sheet's edge, 240 + 16 = 256, while 241 + 16 = 257 passes
  // it. Sheet numbers count from 0, so 2 is out of range in a list of two.
  const std::vector<Record> records = {
      {"good", 240, 240, 16, 16, 1}, {"good", 241, 0, 16, 16, 0},  {"good", 0, 250, 16, 16, 0},
      {"good", -1, 0, 16, 16, 0},    {"good", nan, 0, 16, 16, 0},  {"good", 0, 0, 16, 16, 2},
      {"good", 1e30f, 0, 16, 16, 0}, {"sixteen_chars_ab", 0, 0, 16, 16, 0},
  };
  shapetest::write_file(dir / "odd.txl", list_bytes("KRXL", 2, 8, records));
  ASSERT_TRUE(Manager::loadList("odd"));
  EXPECT_EQ(Manager::nameCount(), 1);
  const Manager::MapDef* const good = Manager::find("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(place_of(good), std::make_pair(240.0f, 240.0f));
  EXPECT_EQ(good->sheet, Manager::firstSheet()->next);
  EXPECT_EQ(Manager::find("sixteen_chars_a"), nullptr);  // its name was cut to 15 and names no file
}

TEST_F(TextureTest, BadFilesLoadNothing) {
  struct Case {
    const char* what;
    const char* file;
    Bytes bytes;
  };
  Bytes sheets_beyond_file = list_bytes("KRXS", 3, 0, {});
  sheets_beyond_file.resize(16 + 65536);
  const Case cases[] = {
      {"another magic", "a.txl", list_bytes("KRXS", 1, 0, {})},
      {"too many maps", "b.txl", list_bytes("KRXL", 1, 3001, {})},
      {"too many sheets", "c.txl", list_bytes("KRXL", 100000, 0, {})},
      {"records cut short", "d.txl", list_bytes("KRXL", 1, 2, {{"x", 0, 0, 1, 1, 0}})},
      {"sheets beyond the file", "e.txs", sheets_beyond_file},
      {"sheet magic", "f.txs", list_bytes("KRXL", 0, 0, {})},
  };
  for (const Case& c : cases) {
    shapetest::write_file(dir / c.file, c.bytes);
    const bool loaded = std::string(c.file).ends_with(".txl") ? Manager::loadList(c.file) : Manager::loadSheets(c.file);
    EXPECT_FALSE(loaded) << c.what;
    // A refused file must leave no sheet behind, or the following cases would start from a dirty
    // state.
    EXPECT_EQ(Manager::sheetCount(), 0) << c.what;
  }
  EXPECT_FALSE(Manager::loadList("missing"));
}

}  // namespace
