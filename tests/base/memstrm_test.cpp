/*
 * Drives MemRWStream over small stack blocks, then checks the byte order of the fixed-width
 * helpers on top of it. Most checks look at the status after a failed call, because the stream
 * keeps that status and refuses later transfers. A successful setPosition can lift end of data.
 * The word test fills a block exactly, compares the raw bytes, then rewinds and reads the values
 * back from the same stream.
 */
#include "memstrm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(MemRWStreamTest, ReadsWritesAndReportsShortTransfers) {
  std::array<std::uint8_t, 6> block{1, 2, 3, 4, 5, 6};
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  EXPECT_EQ(stream.getStatus(), StreamIO::Ok);

  std::uint8_t out[8] = {};
  ASSERT_TRUE(stream.read(4, out));
  EXPECT_EQ(stream.getPosition(), 4u);
  EXPECT_FALSE(stream.read(4, out));  // two left: delivered, then end of data
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(stream.getStatus(), StreamIO::EndOfData);
  EXPECT_FALSE(stream.read(0, out));  // sticky

  ASSERT_TRUE(stream.setPosition(4));  // clears end of data
  const std::uint8_t in[3] = {9, 9, 9};
  EXPECT_FALSE(stream.write(3, in));  // fills to the end
  // Two of the three bytes fit, at offsets 4 and 5. A write that runs out of room ends in
  // CannotOpen, whereas the short read above ended in EndOfData.
  EXPECT_EQ(stream.getStatus(), StreamIO::CannotOpen);
  EXPECT_EQ(block[4], 9);
  EXPECT_EQ(block[5], 9);
  EXPECT_FALSE(stream.setPosition(0));  // only end of data is cleared
}

TEST(MemRWStreamTest, SetPositionBounds) {
  struct Case {
    const char* name;
    std::uint32_t before;  // cursor before the call
    std::uint32_t target;
    bool ok;
    std::int32_t status;
  };
  // In a six-byte block offset 6 is a legal position and 7 is refused. The status after the
  // refusal depends on where the cursor stood: EndOfData from 6, CannotOpen from 2.
  const Case cases[] = {
      {"start", 3, 0, true, StreamIO::Ok},
      {"end is allowed", 0, 6, true, StreamIO::Ok},
      {"past end, cursor at end", 6, 7, false, StreamIO::EndOfData},
      {"past end, cursor inside", 2, 7, false, StreamIO::CannotOpen},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 6> block{};
    MemRWStream stream(6, block.data());
    ASSERT_TRUE(stream.setPosition(c.before)) << c.name;
    EXPECT_EQ(stream.setPosition(c.target), c.ok) << c.name;
    EXPECT_EQ(stream.getStatus(), c.status) << c.name;
  }
  std::array<std::uint8_t, 6> block{};
  MemRWStream stream(6, block.data());
  ASSERT_TRUE(stream.setPosition(6));
  std::uint8_t byte = 0;
  EXPECT_FALSE(stream.read(1, &byte));
  EXPECT_EQ(stream.getStatus(), StreamIO::EndOfData);
}

TEST(MemRWStreamTest, StatesAndQueries) {
  MemRWStream closed;
  std::uint8_t byte = 0;
  EXPECT_EQ(closed.getStatus(), StreamIO::NotOpen);
  EXPECT_FALSE(closed.read(1, &byte));

  const std::uint8_t constant[2] = {7, 8};
  // The pointer to const selects the read-only form, so a write must fail with Unsupported and
  // leave the data alone.
  MemRWStream readOnly(2, static_cast<const void*>(constant));
  EXPECT_EQ(readOnly.query(StreamIO::QueryKind), 4u);
  EXPECT_EQ(readOnly.query(StreamIO::QueryWritable), 0u);
  EXPECT_FALSE(readOnly.write(1, &byte));
  EXPECT_EQ(readOnly.getStatus(), StreamIO::Unsupported);

  std::uint8_t block[2] = {};
  MemRWStream writable(2, block);
  // Indexed by the raw query code, so the test pins the numeric codes as well as the answers.
  const std::uint32_t answers[] = {4, 1, 1, 1, 0};
  for (std::uint32_t code = 0; code < 5; ++code) EXPECT_EQ(writable.query(code), answers[code]) << code;
  writable.close();
  EXPECT_EQ(writable.getStatus(), StreamIO::NotOpen);
}

TEST(StreamIOTest, WordsTravelLittleEndian) {
  std::uint8_t block[11] = {};
  MemRWStream stream(sizeof block, block);
  ASSERT_TRUE(stream.writeU32(0x11223344u));
  ASSERT_TRUE(stream.writeU16(0xA1B2));
  ASSERT_TRUE(stream.writeI32(-2));
  ASSERT_TRUE(stream.writeU8(0x5A));
  // The sizes 4 + 2 + 4 + 1 fill all 11 bytes. -2 is 0xFFFFFFFE, hence FE first.
  const std::uint8_t expected[11] = {0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0xFE, 0xFF, 0xFF, 0xFF, 0x5A};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(block[i], expected[i]) << i;

  ASSERT_TRUE(stream.setPosition(0));
  std::uint32_t word = 0;
  std::uint16_t half = 0;
  std::int32_t negative = 0;
  std::uint8_t byte = 0;
  ASSERT_TRUE(stream.readU32(word) && stream.readU16(half) && stream.readI32(negative) && stream.readU8(byte));
  EXPECT_EQ(word, 0x11223344u);
  EXPECT_EQ(half, 0xA1B2);
  EXPECT_EQ(negative, -2);
  EXPECT_EQ(byte, 0x5A);
  word = 99;
  EXPECT_FALSE(stream.readU32(word));
  EXPECT_EQ(word, 99u);  // a failed read leaves the variable alone
}

}  // namespace
