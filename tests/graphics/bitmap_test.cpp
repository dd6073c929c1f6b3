/*
 * Checks how bitmaps and bitmap arrays are created, written to a memory Sink and read back from a
 * memory Source. The good cases mostly round-trip: an object is written, its bytes are compared
 * with the expected layout, and a fresh object is read from them. The bad cases build their bytes
 * by hand with one defect each and require the read to fail and leave the object empty. Pixel
 * values are chosen to reveal their own position or id, so a wrong row, column or lookup shows in
 * the value.
 */
#include "g_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "g_pal.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Returns what write() put into the sink. A failed write is reported but does not stop the test,
// so the caller may then see incomplete bytes.
std::vector<std::uint8_t> written(GFXBitmap& b, std::uint32_t flags = 0) {
  Sink sink;
  EXPECT_TRUE(b.write(sink.stream, flags));
  return sink.bytes();
}

TEST(BitmapTest, CreateAndSubBitmap) {
  std::unique_ptr<GFXBitmap> small(GFXBitmap::create(10, 2, 8));
  // Rows are padded to a multiple of four bytes: a width of 10 takes 12, and two rows make 24.
  EXPECT_EQ(small->stride, 12);
  EXPECT_EQ(small->dataSize, 24);
  EXPECT_EQ(GFXBitmap::create(0, 5, 8), nullptr);
  EXPECT_EQ(GFXBitmap::create(5, -1, 8), nullptr);

  std::unique_ptr<GFXBitmap> parent(GFXBitmap::create(10, 10, 8));
  std::memset(parent->pixels, 9, static_cast<std::size_t>(parent->dataSize));
  {
    // The rectangle includes its right and bottom edges, so columns 2 to 5 give a width of 4 and
    // rows 3 to 4 a height of 2. The result is a view: it keeps the parent's stride of 12 and
    // points into the parent's pixels, so it must not outlive the parent.
    std::unique_ptr<GFXBitmap> sub(GFXBitmap::createSubBitmap(*parent, IntRect(2, 3, 5, 4)));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->width, 4);
    EXPECT_EQ(sub->height, 2);
    EXPECT_EQ(sub->stride, 12);
    EXPECT_EQ(sub->pixels, parent->pixelAt(2, 3));
  }
  EXPECT_EQ(parent->pixels[0], 9);  // the view freed nothing
  // The rectangle is clipped to the parent: of columns 8 to 20 only 8 and 9 exist, and the same
  // holds for the rows.
  std::unique_ptr<GFXBitmap> cut(GFXBitmap::createSubBitmap(*parent, IntRect(8, 8, 20, 20)));
  EXPECT_EQ(cut->width, 2);
  EXPECT_EQ(cut->height, 2);
}

TEST(BitmapTest, RecordRoundTripsWithPalette) {
  auto b = bitmapOf({{1, 2, 3}, {4, 5, 6}}, kBitmapTransparent);
  b->palette = new GFXPalette;
  b->palette->entries[7] = {1, 2, 3, 4};
  const auto bytes = written(*b);
  EXPECT_EQ(b->getSaveSize(), 8 + 32 + 1048);
  // The stored palette is read only on request. Either way the stream must end up behind the whole
  // record, or whatever follows it would be read from the wrong place.
  for (const std::uint32_t flags : {0u, kReadPalette}) {
    Source src(bytes);
    GFXBitmap c;
    ASSERT_TRUE(c.read(src.stream, flags));
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(c.height, 2);
    EXPECT_EQ(c.attributes, kBitmapTransparent | kBitmapOwnsPixels);
    EXPECT_EQ(*c.pixelAt(2, 1), 6);
    EXPECT_EQ(c.palette != nullptr, flags == kReadPalette);
    EXPECT_EQ(src.stream.getPosition(), bytes.size());
  }
}

TEST(BitmapTest, SubBitmapWritesOnlyItsOwnRows) {
  std::unique_ptr<GFXBitmap> parent(GFXBitmap::create(16, 4, 8));
  // Each pixel holds its own index; the 64 values fit a byte without repeating.
  for (std::int32_t i = 0; i < parent->dataSize; ++i) parent->pixels[i] = static_cast<std::uint8_t>(i);
  std::unique_ptr<GFXBitmap> sub(GFXBitmap::createSubBitmap(*parent, IntRect(12, 2, 15, 3)));
  const auto bytes = written(*sub);
  // The view is 4 by 2, so its rows are written with their own stride of 4 rather than the
  // parent's 16. Pixels start after 8 + 28 + 8 = 44 bytes, and the last of the 8 is at 51.
  ASSERT_EQ(bytes.size(), 8u + 28 + 8 + 8);
  EXPECT_EQ(bytes[44], 2 * 16 + 12);
  EXPECT_EQ(bytes[51], 3 * 16 + 15);
}

TEST(BitmapTest, UnknownRecordAfterHeadIsSkippedAndCounted) {
  std::vector<std::uint8_t> v;
  // The outer size word is 0 here and in the other hand-made records, so reading must not depend
  // on it.
  putTag(v, "ZBMP"); put32(v, 0);
  putTag(v, "head"); put32(v, 20); put32(v, 2); put32(v, 2); put32(v, 1); put32(v, 8); put32(v, 0);
  // Three bytes of content with no padding: the reader has to skip exactly the stated size to find
  // the next tag.
  putTag(v, "xtra"); put32(v, 3); v.insert(v.end(), {1, 2, 3});
  putTag(v, "data"); put32(v, 4); v.insert(v.end(), {7, 8, 0, 0});
  Source src(v);
  GFXBitmap b;
  ASSERT_TRUE(b.read(src.stream));
  EXPECT_EQ(*b.pixelAt(1, 0), 8);
}

TEST(BitmapTest, BadRecordsLeaveTheBitmapEmpty) {
  // Builds a record from stated sizes that may contradict each other. The data part really has
  // dataSize bytes, and a head of 16 leaves out the fifth word, so the stream itself stays
  // consistent with its size words.
  const auto record = [](std::int32_t w, std::int32_t h, std::uint32_t headSize, std::uint32_t dataSize) {
    std::vector<std::uint8_t> v;
    putTag(v, "ZBMP"); put32(v, 0);
    putTag(v, "head"); put32(v, headSize); put32(v, 1); put32(v, static_cast<std::uint32_t>(w));
    put32(v, static_cast<std::uint32_t>(h)); put32(v, 8);
    if (headSize >= 20) put32(v, 0);
    putTag(v, "data"); put32(v, dataSize); v.resize(v.size() + dataSize, 5);
    return v;
  };
  struct Case { const char* name; std::vector<std::uint8_t> bytes; };
  std::vector<std::uint8_t> dataFirst;
  putTag(dataFirst, "data"); put32(dataFirst, 4); dataFirst.resize(12);
  auto truncated = record(4, 4, 20, 16);
  // All size words are right here, but the stream ends three bytes early.
  truncated.resize(truncated.size() - 3);
  // A 4 by 4 bitmap needs 16 bytes, so 15 is one short. The huge height gives 4 * 2^30 = 2^32
  // bytes, which wraps to 0 in 32-bit arithmetic and could pass a careless size check.
  const Case cases[] = {
      {"short data", record(4, 4, 20, 15)},
      {"short head", record(4, 4, 16, 16)},
      {"negative width", record(-4, 4, 20, 16)},
      {"huge height", record(4, 1 << 30, 20, 16)},
      {"data before head", dataFirst},
      {"truncated", truncated},
  };
  for (const Case& c : cases) {
    Source src(c.bytes);
    GFXBitmap b;
    EXPECT_FALSE(b.read(src.stream)) << c.name;
    EXPECT_EQ(b.pixels, nullptr) << c.name;
  }
}

// Builds an 8-bit BMP file; the defaults give a valid one and each argument can spoil one header
// field. A negative height marks rows stored from the top, and its absolute value is the number of
// rows written.
std::vector<std::uint8_t> bmpFile(std::int32_t w, std::int32_t h, std::uint32_t used, std::uint32_t infoSize = 40,
                                  std::uint32_t compression = 0, std::uint16_t bits = 8) {
  std::vector<std::uint8_t> v = {'B', 'M'};
  // In a BMP header, zero colours used means the full 256.
  const std::uint32_t n = used == 0 ? 256 : used;
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) + 3) & ~3u;
  const std::uint32_t rows = static_cast<std::uint32_t>(h < 0 ? -h : h);
  // The pixel offset is 14 bytes of file header, 40 of info header and four per colour. It stays
  // that way even when infoSize states another length.
  put32(v, 0); put32(v, 0); put32(v, 54 + 4 * n);
  put32(v, infoSize); put32(v, static_cast<std::uint32_t>(w)); put32(v, static_cast<std::uint32_t>(h));
  v.push_back(1); v.push_back(0); v.push_back(static_cast<std::uint8_t>(bits)); v.push_back(0);
  put32(v, compression); put32(v, 0); put32(v, 0); put32(v, 0); put32(v, used); put32(v, 0);
  // Colours are stored as blue, green, red and a spare byte, so entry i has blue i and red 0xFF. A
  // reader that swaps the two is caught.
  for (std::uint32_t i = 0; i < n && i < 300; ++i) { v.push_back(static_cast<std::uint8_t>(i)); v.push_back(0); v.push_back(0xFF); v.push_back(0); }
  // Each row is filled with 10 plus its place in the file, padding included, which shows the order
  // the reader used.
  for (std::uint32_t r = 0; r < rows; ++r) v.resize(v.size() + stride, static_cast<std::uint8_t>(10 + r));
  return v;
}

TEST(BitmapTest, BmpRowOrderAndPalette) {
  struct Case { std::int32_t storedHeight; std::uint8_t row0; };
  // With a positive height the file starts with the bottom row, so the top row is the second one
  // stored, 11. With -2 the top row comes first and is 10. The bitmap's height is 2 in both cases.
  for (const Case c : {Case{2, 11}, Case{-2, 10}}) {
    Source src(bmpFile(3, c.storedHeight, 4));
    GFXBitmap b;
    ASSERT_TRUE(b.read(src.stream, kReadPalette));
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(*b.pixelAt(0, 0), c.row0);
    EXPECT_EQ(*b.pixelAt(0, 1), c.row0 == 11 ? 10 : 11);
    ASSERT_NE(b.palette, nullptr);
    EXPECT_EQ(b.palette->count, 4);
    EXPECT_EQ(b.palette->entries[3].red, 0xFF);
    EXPECT_EQ(b.palette->entries[3].blue, 3);
  }
  struct Bad { const char* name; std::vector<std::uint8_t> bytes; };
  // Each entry departs in one respect from bmpFile(3, 2, 4), which reads correctly.
  const Bad bad[] = {
      {"too many colours", bmpFile(3, 2, 300)},
      {"core header", bmpFile(3, 2, 4, 12)},
      {"compressed", bmpFile(3, 2, 4, 40, 1)},
      {"24-bit", bmpFile(3, 2, 4, 40, 0, 24)},
      {"zero width", bmpFile(0, 2, 4)},
  };
  for (const Bad& c : bad) {
    Source src(c.bytes);
    GFXBitmap b;
    EXPECT_FALSE(b.read(src.stream, kReadPalette)) << c.name;
    EXPECT_EQ(b.pixels, nullptr) << c.name;
  }
}

TEST(BitmapTest, WritesBmpBottomUp) {
  auto b = bitmapOf({{1, 2, 3}, {4, 5, 6}});
  const auto bytes = written(*b, kWriteBMP);
  // Two headers of 14 and 40 bytes, 256 colours of four bytes, and two rows of 3 pixels padded to
  // 4. The sum is 1086, and the pixels start at 1078.
  ASSERT_EQ(bytes.size(), 14u + 40 + 1024 + 8);
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 1086);
  EXPECT_EQ(bytes[54 + 4 * 200], 200);  // grey ramp without a palette
  EXPECT_EQ(bytes[1078], 4);            // bottom row first
  EXPECT_EQ(*b->pixelAt(0, 0), 1);      // the bitmap itself is unchanged
  Source src(bytes);
  GFXBitmap c;
  ASSERT_TRUE(c.read(src.stream));
  // Eight bytes are both rows with their padding. Reading turns the rows round again, so they
  // match the original order.
  EXPECT_EQ(std::memcmp(c.pixels, b->pixels, 8), 0);
}

// Writes an array of 1 by 1 bitmaps whose pixel equals their id, with two user bytes each that
// start with the id. Ids must therefore fit a byte. release() gives up ownership before the raw
// pointers go to assign().
std::vector<std::uint8_t> arrayWithIds(const std::vector<std::int32_t>& ids, bool user = true) {
  std::vector<GFXBitmap*> bitmaps;
  std::vector<std::uint8_t> userBytes;
  for (const std::int32_t id : ids) {
    bitmaps.push_back(bitmapOf({{static_cast<std::uint8_t>(id)}}).release());
    userBytes.insert(userBytes.end(), {static_cast<std::uint8_t>(id), 0});
  }
  GFXBitmapArray a;
  EXPECT_TRUE(a.assign(static_cast<std::int32_t>(ids.size()), bitmaps.data(), ids.data(), user ? 2 : 0,
                       user ? userBytes.data() : nullptr));
  Sink sink;
  EXPECT_TRUE(a.write(sink.stream));
  return sink.bytes();
}

TEST(BitmapArrayTest, IdsBisectAndExpand) {
  const auto bytes = arrayWithIds({3, 7, 9});
  EXPECT_EQ(bytes[4], (24 + 12) + (8 + 6) + 3 * 36);  // the size word follows its formula
  Source src(bytes);
  GFXBitmapArray a;
  ASSERT_TRUE(a.read(src.stream));
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(a.indexOf(7), 1);
  // A missing id also yields 0, which is a valid index, so has() is needed to tell the two apart.
  EXPECT_EQ(a.indexOf(8), 0);
  EXPECT_FALSE(a.has(8));
  EXPECT_EQ(a.getUserData(9)[0], 9);

  Source again(bytes);
  GFXBitmapArray e;
  // Expanding makes the id itself the index: the highest id 9 gives 10 slots, no id map is kept,
  // and the slots between the stored ids are null.
  ASSERT_TRUE(e.read(again.stream, kExpandIds));
  EXPECT_EQ(e.count, 10);
  EXPECT_EQ(e.idMap, nullptr);
  for (const std::int32_t id : {3, 7, 9}) {
    ASSERT_NE(e.getBitmap(id), nullptr);
    EXPECT_EQ(e.getBitmap(id)->pixels[0], id);
    EXPECT_EQ(e.getUserData(id)[0], id);
  }
  // A hole, an index past the end and a negative one all give null.
  EXPECT_EQ(e.getBitmap(4), nullptr);
  EXPECT_EQ(e.getBitmap(10), nullptr);
  EXPECT_EQ(e.getBitmap(-1), nullptr);

  Sink sink;  // the expanded table's holes are not written; the ids survive
  ASSERT_TRUE(e.write(sink.stream));
  EXPECT_EQ(sink.bytes(), bytes);
}

TEST(BitmapArrayTest, WithoutUserDataReadsZeros) {
  Source src(arrayWithIds({0, 1}, false));
  GFXBitmapArray a;
  ASSERT_TRUE(a.read(src.stream));
  // Without stored user data the pointer still leads to readable zeros, so callers need no null
  // check.
  EXPECT_EQ(a.getUserData(1)[3], 0);
}

TEST(BitmapArrayTest, BadIdMapsAreRejected) {
  // Builds the start of an array with a count of 2, so a correct id map has 8 bytes.
  const auto withMap = [](std::vector<std::uint32_t> ids, std::uint32_t size) {
    std::vector<std::uint8_t> v;
    putTag(v, "ZBMA"); put32(v, 0);
    putTag(v, "head"); put32(v, 8); put32(v, 1); put32(v, 2);
    putTag(v, "rmap"); put32(v, size);
    for (const std::uint32_t id : ids) put32(v, id);
    return v;
  };
  struct Case { const char* name; std::vector<std::uint8_t> bytes; };
  // Ids must ascend because lookups bisect them. 0xFFFFFFFF is -1 as a signed id, and expanding
  // 0x7FFFFFFF would need one slot more than a signed 32-bit count can hold.
  const Case cases[] = {
      {"descending", withMap({5, 2}, 8)},
      {"negative", withMap({0xFFFFFFFFu, 2}, 8)},
      {"enormous", withMap({1, 0x7FFFFFFF}, 8)},
      {"wrong size", withMap({1, 2, 3}, 12)},
  };
  for (const Case& c : cases) {
    Source src(c.bytes);
    GFXBitmapArray a;
    EXPECT_FALSE(a.read(src.stream, kExpandIds)) << c.name;
    EXPECT_EQ(a.count, 0) << c.name;
  }
}

}  // namespace
