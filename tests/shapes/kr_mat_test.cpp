/*
 * Exercises materials and material lists: how they are stored and loaded, how preparing one picks
 * its render mode, texture and palette colour, and how releasing undoes that. Objects are written
 * to memory and checked byte by byte, or hand-made chunks are written to a file and loaded by
 * name. A chunk is an id word, a length word and a body, with a zero byte after an odd body; a
 * list's body is a count, a set count and then its material chunks. Preparations are counted, so
 * each test balances prepare() with release().
 */
#include "kr_mat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filstrm.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "g_poly.h"
#include "g_surfac.h"
#include "kr_base.h"
#include "kr_gfx.h"
#include "memstrm.h"
#include "shapes_fixture.h"

namespace {

using shapetest::Bytes;
using shapetest::get32;
using shapetest::put32;

// Fills dataSize bytes rather than side * side, which covers whatever row layout the bitmap uses.
// The tests pass the result straight to addTexture() and do not free it.
[[nodiscard]] GFXBitmap* square(std::int32_t side, std::uint8_t colour) {
  GFXBitmap* const b = GFXBitmap::create(side, side);
  std::memset(b->pixels, colour, static_cast<std::size_t>(b->dataSize));
  return b;
}

[[nodiscard]] KrMaterial material(std::int32_t type, std::int32_t lighting, std::uint32_t flags,
                                  const char* name = "") {
  KrMaterial m;
  m.type = type;
  m.lighting = lighting;
  m.flags = flags;
  m.setName(name);
  return m;
}

// Writes into a 64 KB block and cuts it to the stream's position, so the returned size is exactly
// what was written. An object that does not fit would fail the expectation.
[[nodiscard]] Bytes stored(const ClassItem& item) {
  Bytes block(1 << 16);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  EXPECT_TRUE(class_store(item, stream, nullptr));
  block.resize(stream.getPosition());
  return block;
}

class MaterialTest : public shapetest::LibraryTest {
 protected:
  void TearDown() override {
    // Class registrations are global and would otherwise outlive the test; they go before the base
    // fixture takes down the rest.
    class_unregister_all();
    LibraryTest::TearDown();
  }
};

TEST_F(MaterialTest, StoredSizeCountsTheNameWithItsZero) {
  // Seven fields and the name length are eight words, 32 bytes. An empty name adds nothing, not
  // even its zero, while "brick" adds 5 + 1.
  EXPECT_EQ(material(1, 0, 0).getStoredSize(), 32u);
  EXPECT_EQ(material(3, 0, 0, "brick").getStoredSize(), 38u);
  const Bytes chunk = stored(material(3, 0, 0, "brick"));
  ASSERT_EQ(chunk.size(), 8u + 38u);
  // The upper half is 20 and the lower half 31, the pair that dump() prints as 20:31.
  EXPECT_EQ(get32(chunk, 0), 0x0014001Fu);
  EXPECT_EQ(get32(chunk, 4), 38u);
  // The name length follows the 8 header bytes and seven words, at 8 + 28 = 36, and counts the
  // closing zero.
  EXPECT_EQ(get32(chunk, 36), 6u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&chunk[40]), "brick");
}

TEST_F(MaterialTest, AListOfTwoSetsOfThreeRoundTripsByteForByte) {
  KrMaterialList list(3, 2);
  const char* const names[] = {"", "brick", "roof", "", "grass01", "w"};
  for (std::int32_t i = 0; i < 6; ++i) {
    KrMaterial& m = *list.getMaterialAt(i);
    // The names differ in length so that both padded and unpadded chunks occur: "roof" has a body
    // of 37 bytes and a chunk of 45, rounded up to 46.
    m = material(i % 4, i % 3, static_cast<std::uint32_t>(i * 9), names[i]);
    m.wordA = -1000 - i;
    m.wordB = 0x5A5A0000 + i;
    m.paletteIndex = 10 + i;
    m.rgb = 0x00102030u * static_cast<std::uint32_t>(i);
  }
  // Starts with the two words for count and set count.
  std::uint32_t expected = 8;
  for (std::int32_t i = 0; i < 6; ++i) {
    const std::uint32_t chunk = 8 + list.getMaterialAt(i)->getStoredSize();
    expected += chunk + (chunk & 1);
  }
  EXPECT_EQ(list.getStoredSize(), expected);
  const Bytes file = stored(list);
  // getStoredSize() leaves out the list's own 8-byte header.
  ASSERT_EQ(file.size(), 8 + expected);
  EXPECT_EQ(get32(file, 0), 0x0014001Eu);
  EXPECT_EQ(get32(file, 4), expected);

  shapetest::write_file(dir / "sub" / "two.hml", file);
  // A path naming its own directory must load despite an unrelated search path, and the load must
  // leave that path as it was.
  kr_set_search_path("elsewhere");
  // No palette is passed, so the type 2 material keeps its type and index; resolving it would
  // change the bytes compared below.
  const std::unique_ptr<KrMaterialList> loaded(kr_load_material_list(path("sub/two.hml"), nullptr));
  EXPECT_STREQ(kr_get_search_path(), "elsewhere");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getCount(), 3);
  EXPECT_EQ(loaded->getSetCount(), 2);
  loaded->release();
  // Preparing cleared the flags of the non-texture materials; put them back to compare.
  for (std::int32_t i = 0; i < 6; ++i) loaded->getMaterialAt(i)->flags = list.getMaterialAt(i)->flags;
  EXPECT_EQ(stored(*loaded), file);
}

TEST_F(MaterialTest, RenderModesFollowTypeLightingAndPerspective) {
  KrTextureManager::addTexture("tex", square(8, 5));
  struct Case {
    std::int32_t type, lighting;
    std::uint32_t flags;
    const char* name;
    std::int32_t mode;
  };
  // The mode is 1, 4 or 7 plus the lighting, and 0 where nothing can be drawn: an unknown type, a
  // lighting outside 0 to 2 or a texture that is not found. Type 2 ranks with type 1.
  const Case cases[] = {
      {0, 0, 0, "", 0},         {0, 2, 4, "", 0},          {1, 0, 0, "", 1},       {1, 1, 4, "", 2},
      {2, 2, 0, "", 3},         {2, 2, 4, "", 3},          {3, 0, 0, "tex", 4},    {3, 1, 0, "tex", 5},
      {3, 2, 1, "tex", 6},      {3, 0, 4, "tex", 7},       {3, 1, 6, "tex", 8},    {3, 2, 7, "tex", 9},
      {3, 1, 0, "missing", 0},  {4, 0, 0, "", 0},          {-1, 0, 0, "", 0},      {1, 3, 0, "", 0},
      {3, -1, 0, "tex", 0},
  };
  // All held at once: the first release of a texture drops its name.
  std::vector<KrMaterial> held(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    held[i] = material(c.type, c.lighting, c.flags, c.name);
    held[i].prepare(nullptr);
    EXPECT_EQ(held[i].getRenderMode(), c.mode) << c.type << "/" << c.lighting << "/" << c.flags << " " << c.name;
    // Preparation clears the flags of untextured materials, which is why flag 4 does not lead them
    // to a perspective mode.
    if (c.type == 1 || c.type == 2) EXPECT_EQ(held[i].flags, 0u);
  }
  for (KrMaterial& m : held) m.release();
}

TEST_F(MaterialTest, PreparationsNestAndTheLastReleaseGivesTheTextureBack) {
  KrTextureManager::addTexture("tex", square(16, 9));
  KrMaterial m = material(3, 0, 0, "tex");
  m.prepare(nullptr);
  m.prepare(nullptr);
  ASSERT_NE(m.getTexture(), nullptr);
  // Two preparations take a single texture reference, and adding the texture took none of its own.
  EXPECT_EQ(m.getTexture()->refCount, 1);
  m.release();
  EXPECT_EQ(m.getPrepareCount(), 1);
  ASSERT_NE(m.getTexture(), nullptr);
  EXPECT_EQ(m.getTextureBitmap(), KrTextureManager::firstSheet()->bitmap);
  m.release();
  EXPECT_EQ(m.getTexture(), nullptr);
  EXPECT_EQ(m.getMapping(), KrMaterial::kNoMapping);
  // The last release removes the texture's name and its entry on the sheet; the sheet itself
  // remains.
  EXPECT_EQ(KrTextureManager::find("tex"), nullptr);
  EXPECT_EQ(KrTextureManager::firstSheet()->maps, nullptr);
  m.release();  // one release too many changes nothing
  EXPECT_EQ(m.getPrepareCount(), 0);
}

TEST_F(MaterialTest, MapsFaceCoordinatesIntoTheSheetRectangleInEightOrientations) {
  // The third 64 x 64 texture of a sheet lands at (128, 0).
  for (const char* name : {"a", "b", "c"}) KrTextureManager::addTexture(name, square(64, 1));
  ASSERT_EQ(KrTextureManager::find("c")->x, 128.0f);
  // Bit 8 mirrors u: 0.25 becomes 0.75 and 128 + 48 = 176. Bit 32 takes u from t and v from 1 - s,
  // giving 160 and 48, and adding 16 mirrors v to 16. Because t is 0.5, its own mirror, flips that
  // touch only t leave the result unchanged.
  struct Case {
    std::uint32_t orientation;
    float u, v;
  };
  // (s, t) = (0.25, 0.5) on the rectangle (128, 0, 64, 64).
  const Case cases[] = {{0, 144, 32}, {8, 176, 32}, {16, 144, 32}, {24, 176, 32},
                        {32, 160, 48}, {40, 160, 48}, {48, 160, 16}, {56, 160, 16}};
  std::vector<KrMaterial> held(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    held[i] = material(3, 0, cases[i].orientation, "c");
    // mapUV() depends on the mapping that prepare() sets up; an unprepared material has none.
    held[i].prepare(nullptr);
    GFXTexCoord out{};
    held[i].mapUV({0.25f, 0.5f}, out);
    EXPECT_EQ(out.u, cases[i].u) << cases[i].orientation;
    EXPECT_EQ(out.v, cases[i].v) << cases[i].orientation;
  }
  for (KrMaterial& m : held) m.release();
}

TEST_F(MaterialTest, RGBColoursResolveToTheNearestPaletteColour) {
  GFXPalette palette;
  // With the other 255 entries black, 77 is the one exact match.
  for (std::int32_t i = 0; i < 256; ++i) palette.entries[i] = {0, 0, 0, 0};
  palette.entries[77] = {200, 100, 50, 0};
  KrMaterial m = material(2, 0, 0);
  // Red is in the low byte, green from bit 8 and blue from bit 16.
  m.rgb = 200 | 100 << 8 | 50 << 16;
  // An impossible index, so an unwanted resolution would be noticed.
  m.paletteIndex = -5;
  m.prepare(nullptr);  // no palette and no current interface: left as stored
  EXPECT_EQ(m.paletteIndex, -5);
  // Back to zero preparations, so the next prepare() does its work again instead of only raising
  // the count.
  m.release();
  m.prepare(&palette);
  EXPECT_EQ(m.paletteIndex, 77);
  EXPECT_EQ(m.getRenderMode(), 1);

  std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(4, 4));
  surface->setPalette(&palette, 0, 256);
  KrRenderInterface ri(surface.get());
  KrMaterial other = material(2, 1, 0);
  other.rgb = m.rgb;
  // The second route to a palette: it comes from the interface's surface, and no lock is needed.
  // The material turns from type 2 into type 1, with the index found.
  other.resolveRGB(ri);
  EXPECT_EQ(other.type, 1);
  EXPECT_EQ(other.paletteIndex, 77);
  surface->setPalette(nullptr, 0, 256);
}

TEST_F(MaterialTest, CurrentSetChoosesTheFacesMaterials) {
  KrMaterialList list(10, 3);
  list.setCurrentSet(2);
  // Sets lie one after another, so material 3 of set 2 is number 2 * 10 + 3 = 23.
  EXPECT_EQ(list.getMaterial(3), list.getMaterialAt(23));
  // The index is checked against one set's count, so 10 is refused although the list holds 30
  // materials.
  EXPECT_EQ(list.getMaterial(10), nullptr);
  EXPECT_EQ(list.getMaterial(-1), nullptr);
  list.setCurrentSet(3);  // not a set of this list
  EXPECT_EQ(list.getCurrentSet(), 2);
}

TEST_F(MaterialTest, DumpPrintsTheMaterialsWords) {
  KrMaterialList list(2, 1);
  *list.getMaterialAt(0) = material(3, 2, 7, "stone");
  *list.getMaterialAt(1) = material(1, 1, 0);
  list.getMaterialAt(1)->paletteIndex = 12;
  ::testing::internal::CaptureStdout();
  list.dump(2, 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Flags 7 print as three words in bit order 1, 2, 4, followed by the lighting. Nested objects
  // are indented by one more space.
  EXPECT_EQ(out,
            "Class type: 20:30 \"KrMaterialList\"\n"
            " fnMaterials: 2\n"
            " Class type: 20:31 \"KrMaterial\"\n"
            " Texture: stone, Transparent, Translucent, Perspective, Smooth\n"
            " Class type: 20:31 \"KrMaterial\"\n"
            " Palette: #12, Flat\n");
}

// A list chunk around hand-made material bodies.
Bytes list_file(std::int32_t count, std::int32_t sets, const std::vector<Bytes>& bodies,
                std::uint32_t listId = 0x0014001E) {
  // Count and set count are written as given, whatever the number of bodies, which lets a test
  // state more than it supplies.
  Bytes body;
  put32(body, static_cast<std::uint32_t>(count));
  put32(body, static_cast<std::uint32_t>(sets));
  for (const Bytes& b : bodies) {
    put32(body, 0x0014001F);
    put32(body, static_cast<std::uint32_t>(b.size()));
    body.insert(body.end(), b.begin(), b.end());
    // The padding byte is left out of the material's own length but counted in the list's.
    if (b.size() & 1) body.push_back(0);
  }
  Bytes file;
  put32(file, listId);
  put32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The stated name length is separate from the name, so the two can disagree. The fifth word, 9, is
// the palette index that tests look for to see that a material was read from the right place.
Bytes material_body(std::int32_t type, std::uint32_t nameLength, const std::string& name) {
  Bytes b;
  for (const std::int32_t field : {type, 0, 0, 0, 9, 0, 0}) put32(b, static_cast<std::uint32_t>(field));
  put32(b, nameLength);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

TEST_F(MaterialTest, LongNamesKeepNineteenCharactersAndTheNextMaterialStillLoads) {
  // 26 letters and a zero make 27 bytes. The loader keeps 19 letters and has to skip the remaining
  // bytes and the padding, or the second material would be read from the wrong position.
  const std::string longName = std::string("abcdefghijklmnopqrstuvwxyz") + '\0';
  const Bytes file = list_file(2, 1, {material_body(1, 27, longName), material_body(1, 4, std::string("abc") + '\0')});
  shapetest::write_file(dir / "long.hml", file);
  const std::unique_ptr<KrMaterialList> list(kr_load_material_list("long.hml", nullptr));
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->getMaterialAt(0)->getName(), "abcdefghijklmnopqrs");
  EXPECT_STREQ(list->getMaterialAt(1)->getName(), "abc");
  EXPECT_EQ(list->getMaterialAt(1)->paletteIndex, 9);
}

TEST_F(MaterialTest, BadListsLoadNothing) {
  const Bytes one = material_body(1, 0, "");
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes truncated = list_file(2, 1, {one, one});
  // Cuts into the second material while both lengths and the count still promise it whole.
  truncated.resize(truncated.size() - 10);
  Bytes material_only;
  put32(material_only, 0x0014001F);
  put32(material_only, static_cast<std::uint32_t>(one.size()));
  material_only.insert(material_only.end(), one.begin(), one.end());
  // Lists nested deeper than any stack would hold if each one recursed.
  const Bytes innermost = list_file(1, 1, {one});
  constexpr std::uint32_t kDepth = 200000;
  Bytes nested;
  nested.reserve(16 * kDepth + innermost.size());
  const auto total = static_cast<std::uint32_t>(16 * kDepth + innermost.size());
  for (std::uint32_t k = 0; k < kDepth; ++k) {
    put32(nested, 0x0014001E);
    // Level k starts at byte 16 * k, and its length runs from behind its header to the end of the
    // file, so each level is consistent and only the nesting itself is wrong.
    put32(nested, total - 16 * k - 8);
    put32(nested, 1);
    put32(nested, 1);
  }
  nested.insert(nested.end(), innermost.begin(), innermost.end());
  // A few bytes stating two billion materials in a chunk of four gigabytes.
  Bytes boastful = list_file(INT32_MAX, 1, {one});
  // These four bytes are the list's length word, now 0xFFFFFFFF.
  boastful[4] = boastful[5] = boastful[6] = boastful[7] = 0xFF;
  // In the third row count times sets is 2 to the power of 32, which is 0 in 32 bits, so the
  // product alone cannot be used to judge the size.
  const Case cases[] = {
      {"a huge count and size stated by a tiny file", boastful},
      {"lists inside lists", nested},
      {"more materials than the file holds", list_file(0x10000, 0x10000, {one})},
      {"negative count", list_file(-1, 1, {})},
      {"no set", list_file(1, 0, {one})},
      {"truncated", truncated},
      {"a material, not a list", material_only},
      {"a list of another class", list_file(1, 1, {one}, 0x00140020)},
      {"a name longer than the chunk", list_file(1, 1, {material_body(1, 5000, "x")})},
  };
  for (const Case& c : cases) {
    shapetest::write_file(dir / "bad.hml", c.file);
    // One bad part rejects the whole list; no partly filled list is returned.
    EXPECT_EQ(kr_load_material_list("bad.hml", nullptr), nullptr) << c.what;
  }
  EXPECT_EQ(kr_load_material_list("absent.hml", nullptr), nullptr);
}

TEST_F(MaterialTest, AListChunkStatingAShortLengthStillLoadsByCount) {
  const Bytes one = material_body(1, 0, "");
  Bytes file = list_file(2, 1, {one, one});
  // Words are stored low byte first, so 8 goes in the first byte and the other three are cleared.
  file[4] = 8;  // the list claims only its two counts
  file[5] = file[6] = file[7] = 0;
  shapetest::write_file(dir / "short.hml", file);
  const std::unique_ptr<KrMaterialList> list(kr_load_material_list("short.hml", nullptr));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getCount(), 2);
  // The second material lies beyond the stated length, so finding its 9 shows that the count
  // decides how far to read.
  EXPECT_EQ(list->getMaterialAt(1)->paletteIndex, 9);
}

}  // namespace
