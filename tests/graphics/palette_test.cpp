/*
 * Palettes are written to memory, read back and compared, both in their own tagged record and in
 * the RIFF form. Other tests set shade and translucency maps directly and look up colours through
 * them, or feed hand-built records with inconsistent sizes to the reader. The maps are optional: a
 * palette without one returns a null pointer for it, which is also the expected state after a
 * refused record.
 */
#include "g_pal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Serialises a palette to bytes so that records can be compared whole. The flag 0x80000000 selects
// the RIFF form.
std::vector<std::uint8_t> written(const GFXPalette& p, std::uint32_t flags = 0) {
  Sink sink;
  EXPECT_TRUE(p.write(sink.stream, flags));
  return sink.bytes();
}

TEST(PaletteTest, PlainRecordRoundTrips) {
  GFXPalette p;
  for (int i = 0; i < 256; ++i) p.entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 4};
  EXPECT_EQ(p.getSaveSize(), 1048);
  const auto bytes = written(p);
  // The outer tag and size take 8 bytes, the head chunk 12, the data chunk header 8 and the 256
  // four-byte entries 1024. That is 1052, four more than getSaveSize reports.
  ASSERT_EQ(bytes.size(), 8u + 12 + 8 + 1024);
  EXPECT_EQ(bytes[16], 1);  // head count: data only
  Source src(bytes);
  GFXPalette q;
  ASSERT_TRUE(q.read(src.stream));
  EXPECT_EQ(std::memcmp(q.entries, p.entries, sizeof p.entries), 0);
  EXPECT_EQ(q.getShadeMap(), nullptr);
}

TEST(PaletteTest, MapsRoundTripAndShadeMapIsAligned) {
  GFXPalette p;
  // The map has one byte for each mix of 4 shade bits, 2 haze bits and 8 colour bits, 16384 in
  // all.
  std::vector<std::uint8_t> shade(1 << (4 + 2 + 8));
  std::iota(shade.begin(), shade.end(), 0);
  ASSERT_TRUE(p.setShadeMap(4, 2, shade.data()));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.getShadeMap()) % 4096, 0u);
  auto probe = probePalette(16, 32, 6);
  // Of 6 levels just 4 are stored, each with 32 rows of 256 bytes, because the lowest and the
  // highest need no table.
  std::vector<std::uint8_t> table(probe->getTranslucencyTable(), probe->getTranslucencyTable() + 4 * 32 * 256);
  ASSERT_TRUE(p.setTranslucencyTable(16, 32, 6, table.data()));
  const auto bytes = written(p);
  // Each map adds a tag and a size, 8 bytes, then its parameters: two bytes for the shade map and
  // three for the translucency table.
  EXPECT_EQ(p.getSaveSize(), 1048 + 16384 + 10 + 4 * 32 * 256 + 11);
  Source src(bytes);
  GFXPalette q;
  ASSERT_TRUE(q.read(src.stream));
  EXPECT_EQ(q.shadeBits, 4);
  EXPECT_EQ(q.hazeBits, 2);
  EXPECT_EQ(q.getMaxHaze(), 3);
  EXPECT_EQ(std::memcmp(q.getShadeMap(), shade.data(), shade.size()), 0);
  EXPECT_EQ(written(q), bytes);
}

TEST(PaletteTest, TranslucencyLevelsSelectTheirRows) {
  auto p = probePalette(16, 32, 6);
  struct Case { std::int32_t level; std::int32_t source; std::int32_t destination; std::uint8_t want; };
  // The rows cover sources 16 to 47, so source 47 is row 31. At level 1 with destination 5 the
  // result is (16 + 31) ^ 5 = 42.
  const Case cases[] = {
      {1, 16, 0, 16 + 0}, {1, 47, 5, (16 + 31) ^ 5}, {4, 16, 0, 64 + 0}, {4, 47, 9, (64 + 31) ^ 9},
  };
  for (const Case& c : cases) {
    p->setTranslucencyLevel(c.level);
    ASSERT_TRUE(p->hasTranslucentRow(c.source));
    EXPECT_EQ(p->translucent(c.source, c.destination), c.want) << c.level << " " << c.source;
  }
  // Level 5 is the top one of six; nothing is drawn there and no source has a row.
  p->setTranslucencyLevel(5);
  EXPECT_TRUE(p->drawsNothing());
  EXPECT_FALSE(p->hasTranslucentRow(16));
  p->setTranslucencyLevel(2);
  EXPECT_FALSE(p->hasTranslucentRow(15));
  EXPECT_FALSE(p->hasTranslucentRow(48));
  // The setter returns the level that was in force before the call, here 2.
  EXPECT_EQ(p->setTranslucencyLevel(99), 2);
  EXPECT_EQ(p->translucencyLevel, 5);  // clamped to L - 1
}

TEST(PaletteTest, RiffPaletteOfSixteenColours) {
  GFXPalette p;
  p.count = 16;
  for (int i = 0; i < 16; ++i) p.entries[i] = {static_cast<std::uint8_t>(i * 16), 1, 2, 0};
  const auto bytes = written(p, 0x80000000u);
  ASSERT_EQ(bytes.size(), 8u + 4 + 8 + 4 + 64);
  // The RIFF size leaves out its own 8 byte header: 88 - 8 = 80. The data size at offset 16 covers
  // the version and count words and 16 entries, 4 + 64 = 68.
  EXPECT_EQ(bytes[4], 80);
  EXPECT_EQ(bytes[16], 68);
  // The general reader must recognise the RIFF form by itself and agree with the dedicated one.
  for (const bool throughRead : {true, false}) {
    Source src(bytes);
    GFXPalette q;
    ASSERT_TRUE(throughRead ? q.read(src.stream) : q.readRIFF(src.stream));
    EXPECT_EQ(q.count, 16);
    EXPECT_EQ(q.version, 0x300);
    EXPECT_EQ(q.entries[15].red, 240);
    EXPECT_EQ(written(q, 0x80000000u), bytes);
  }
  auto bad = bytes;
  bad[8] = 'X';  // third tag is not "PAL "
  Source src(bad);
  GFXPalette q;
  EXPECT_FALSE(q.read(src.stream));
}

TEST(PaletteTest, NearestColourSkipsReservedEntriesAndPrefersLowerIndex) {
  GFXPalette p;
  for (int i = 0; i < 256; ++i) p.entries[i] = {200, 200, 200, 0};
  p.entries[0] = {10, 20, 30, 0};      // exact, but reserved
  p.entries[250] = {10, 20, 30, 0};    // exact, but reserved
  p.entries[40] = {11, 20, 30, 0};
  p.entries[41] = {9, 20, 30, 0};
  // The wanted colour is red 10, green 20, blue 30. Entries 40 and 41 both miss red by one, so the
  // tie goes to the lower index.
  EXPECT_EQ(p.nearestColor(0x1E140A), 40);  // 0x00BBGGRR
  GFXPalette grey;
  for (int i = 0; i < 256; ++i) grey.entries[i] = {255, 255, 255, 0};
  // With every entry equally far away, the answer is the lowest index that is not reserved.
  EXPECT_EQ(grey.nearestColor(0), 10);
}

TEST(PaletteTest, HazeIndexIsClamped) {
  GFXPalette p;
  std::vector<std::uint8_t> shade(1 << (3 + 1 + 8));
  ASSERT_TRUE(p.setShadeMap(3, 1, shade.data()));
  // One haze bit allows the indices 0 and 1. The call returns the former index, and the new one is
  // read from the field.
  EXPECT_EQ(p.setHazeIndex(1), 0);
  EXPECT_EQ(p.hazeIndex, 1);
}

// Records whose words lie about their contents must be refused, not trusted.
TEST(PaletteTest, BadMapRecordsAreRejected) {
  // Builds a record with zeroed colours and one map chunk, so the head count is 2. The outer size
  // stays 0, and the good record at the end is still accepted with it.
  const auto record = [](const char* tag, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> v;
    putTag(v, "ZPAL"); put32(v, 0);
    putTag(v, "head"); put32(v, 4); put32(v, 2);
    putTag(v, "data"); put32(v, 1024); v.resize(v.size() + 1024);
    putTag(v, tag); put32(v, static_cast<std::uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
  };
  struct Case { const char* name; std::vector<std::uint8_t> bytes; };
  // One shade bit and no haze bits call for 1 << (1 + 0 + 8) = 512 map bytes.
  std::vector<std::uint8_t> longShade = {1, 0};
  longShade.resize(2 + 512 + 64, 3);  // 64 bytes more than the map: skipped, not read into it
  // The first case asks for 12 + 12 + 8 index bits. The second needs 1024 bytes and brings 100. In
  // the third, 250 + 9 already exceeds 255. The last has two table bytes, less than one row of
  // 256.
  const Case bad[] = {
      {"shade map beyond the index bits", record("pspl", {12, 12, 0})},
      {"short shade map", record("pspl", std::vector<std::uint8_t>(2 + 100, 1))},
      {"translucency past colour 255", record("ptpl", {250, 9, 3})},
      {"translucency with one level", record("ptpl", {0, 0, 1})},
      {"short translucency table", record("ptpl", {0, 0, 3, 1, 2})},
  };
  for (const Case& c : bad) {
    Source src(c.bytes);
    GFXPalette p;
    EXPECT_FALSE(p.read(src.stream)) << c.name;
    // A refused map must not stay attached, or later lookups would read a table that does not
    // match its sizes.
    EXPECT_EQ(p.getShadeMap(), nullptr) << c.name;
    EXPECT_EQ(p.getTranslucencyTable(), nullptr) << c.name;
  }
  Source ok(record("pspl", longShade));
  GFXPalette p;
  EXPECT_TRUE(p.read(ok.stream));
  // Index 511 is the last byte of the map, so the whole map was filled.
  EXPECT_EQ(p.getShadeMap()[511], 3);
}

TEST(PaletteTest, MoveTakesTheMaps) {
  auto a = probePalette(0, 4, 3);
  const std::uint8_t* table = a->getTranslucencyTable();
  GFXPalette b(std::move(*a));
  // The same pointer shows that the table changed owner without a copy. The source must let go of
  // it, since both palettes are still destroyed.
  EXPECT_EQ(b.getTranslucencyTable(), table);
  EXPECT_EQ(a->getTranslucencyTable(), nullptr);
}

}  // namespace
