/*
 * Writes tagged chunks into memory streams and reads them back, checking the eight-byte header,
 * padding, nesting, seeking and closing. A chunk is itself a stream, so one chunk can lie beneath
 * another, and positions and errors pass between the levels. Inner chunks end before the chunks
 * around them, because closing moves the enclosing stream to the end of the inner chunk. Two
 * helper streams replace the plain memory stream where a test needs a source that cannot seek or a
 * count of the calls made.
 */
#include "blkstrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "memstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kVoli = chunk_tag("voli");

// Builds the word from its lowest byte up, so the result does not depend on the host's byte order.
// Four bytes must exist from `at` on.
std::uint32_t word_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Readable, never seekable; delivers a chunk header claiming 1000 data
// bytes, then zeros until `left` bytes are used up, then fails.
class SerialSource : public StreamIO {
 public:
  explicit SerialSource(std::uint32_t bytes) : left(bytes) {}
  bool read(std::uint32_t count, void* out) override {
    // A request for more than is left fails as a whole and uses up nothing, so `left` and
    // `position` stay valid for a smaller one.
    if (count > left) return false;
    static constexpr std::uint8_t kHeader[8] = {'d', 'a', 't', 'a', 0xE8, 0x03, 0, 0};
    for (std::uint32_t i = 0; i < count; ++i) {
      // Header bytes are picked by absolute position, so the header comes out right however the
      // reads are split. 0xE8, 0x03 is 0x03E8, or 1000, low byte first.
      static_cast<std::uint8_t*>(out)[i] = position + i < 8 ? kHeader[position + i] : 0;
    }
    left -= count;
    position += count;
    return true;
  }
  [[nodiscard]] std::uint32_t getPosition() const override { return position; }
  // Every query but the one for reading gets 0, so a chunk is told that this source cannot seek.
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override { return code == QueryReadable; }

 private:
  std::uint32_t left;
  std::uint32_t position = 0;
};

TEST(BlockStreamTest, WriterBackPatchesAndPads) {
  struct Case {
    const char* name;
    bool align4;
    std::uint32_t dataBytes;
    std::uint32_t sizeWord;
    std::uint32_t occupied;
  };
  // The occupied size is the 8 header bytes plus the data, rounded up: 8 + 5 = 13 becomes 14 or
  // 16. The size word holds the length without padding, and its top bit marks alignment to 4.
  const Case cases[] = {
      {"5 bytes, pad to 2", false, 5, 5, 14},
      {"5 bytes, pad to 4", true, 5, 0x80000005u, 16},
      {"6 bytes, pad to 2", false, 6, 6, 14},
      {"6 bytes, pad to 4", true, 6, 0x80000006u, 16},
      {"8 bytes, pad to 4", true, 8, 0x80000008u, 16},
  };
  for (const Case& c : cases) {
    Bytes file(32, 0xEE);  // stale bytes where the pad goes
    MemRWStream below(32, file.data());
    BlockRWStream chunk;
    // The length is given as 0, so the size word can be right only if it is patched from the bytes
    // really written.
    ASSERT_TRUE(chunk.create(below, kVoli, c.align4, 0)) << c.name;
    const Bytes data(c.dataBytes, 0x11);
    ASSERT_TRUE(chunk.write(c.dataBytes, data.data())) << c.name;
    chunk.close();
    EXPECT_EQ(below.getPosition(), c.occupied) << c.name;
    EXPECT_EQ(word_at(file, 0), kVoli) << c.name;
    EXPECT_EQ(word_at(file, 4), c.sizeWord) << c.name;
    for (std::uint32_t i = 8 + c.dataBytes; i < c.occupied; ++i) EXPECT_EQ(file[i], 0) << c.name << " pad " << i;
    // The byte after the chunk must still be stale, which shows that the padding does not run too
    // far.
    EXPECT_EQ(file[c.occupied], 0xEE) << c.name;

    BlockRStream reader;
    ASSERT_TRUE(below.setPosition(0));
    ASSERT_TRUE(reader.open(below, kVoli)) << c.name;
    // The reader learns the alignment from the size word: the length comes back without the top
    // bit, while the chunk size counts header and padding.
    EXPECT_EQ(reader.getLength(), c.dataBytes) << c.name;
    EXPECT_EQ(reader.chunkSize(), c.occupied) << c.name;
  }
}

TEST(BlockStreamTest, ReadsStayInsideTheData) {
  Bytes file(40, 0);
  MemRWStream below(40, file.data());
  {
    BlockRWStream chunk;
    ASSERT_TRUE(chunk.create(below, kVoli, false, 6));
    const std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(chunk.write(6, data));
    EXPECT_FALSE(chunk.write(1, data));  // past the declared length: reported
    EXPECT_EQ(chunk.getStatus(), StreamIO::EndOfData);
  }
  ASSERT_TRUE(below.setPosition(0));
  BlockRStream chunk;
  ASSERT_TRUE(chunk.open(below, kVoli));
  std::uint8_t out[10] = {};
  // A read that gets at least some bytes succeeds, so the caller has to look at getLastCount to
  // learn that 6 came instead of 10. The next read finds nothing left and fails.
  EXPECT_TRUE(chunk.read(10, out));  // shortened, not failed
  EXPECT_EQ(chunk.getStatus(), StreamIO::EndOfData);
  EXPECT_EQ(chunk.getLastCount(), 6u);
  EXPECT_EQ(out[5], 6);
  EXPECT_FALSE(chunk.read(1, out));
  EXPECT_EQ(chunk.getLastCount(), 0u);
  // Header and data are 8 + 6 = 14 bytes, although ten data bytes were asked for.
  EXPECT_EQ(below.getPosition(), 14u);  // never beyond the chunk

  // A seek past the end fails and leaves the position at the end, 6. A later seek inside the data
  // clears the status, so reading can go on.
  EXPECT_FALSE(chunk.setPosition(100));
  EXPECT_EQ(chunk.getPosition(), 6u);
  EXPECT_EQ(chunk.getStatus(), StreamIO::EndOfData);
  ASSERT_TRUE(chunk.setPosition(2));
  EXPECT_EQ(chunk.getStatus(), StreamIO::Ok);
  ASSERT_TRUE(chunk.read(1, out));
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(chunk.query(StreamIO::QueryKind), 4u);  // answered by the stream below

  chunk.close();
  EXPECT_EQ(chunk.getStatus(), StreamIO::NotOpen);
  EXPECT_FALSE(chunk.read(1, out));  // nothing attached
  ASSERT_TRUE(below.setPosition(0));
  // A wrong tag leaves the chunk unattached but has used up the header, so the stream below stands
  // at 8. To try another tag, a caller has to seek back first.
  EXPECT_FALSE(chunk.open(below, chunk_tag("vols")));
  EXPECT_EQ(chunk.getStream(), nullptr);
  EXPECT_EQ(below.getPosition(), 8u);
}

TEST(BlockStreamTest, ClosingAnInnerChunkReachesTheNextSibling) {
  Bytes file(64, 0);
  MemRWStream below(64, file.data());
  {
    BlockRWStream outer;
    BlockRWStream inner;
    ASSERT_TRUE(outer.create(below, chunk_tag("VOL "), true, 0));
    for (std::uint8_t n : {3, 5}) {
      ASSERT_TRUE(inner.create(outer, chunk_tag("part"), true, 0));
      // Values start at ten times the part's length, so the first byte of the second part, 50,
      // cannot be mistaken for one of the first part, 30 to 32.
      for (std::uint8_t i = 0; i < n; ++i) ASSERT_TRUE(inner.writeU8(static_cast<std::uint8_t>(n * 10 + i)));
      inner.close();
    }
    outer.close();
  }
  // The parts take 8 + 3 = 11, padded to 12, and 8 + 5 = 13, padded to 16; together that is 28.
  // The padding of inner chunks counts as data of the outer one.
  EXPECT_EQ(word_at(file, 4), 0x80000000u | 28u);
  ASSERT_TRUE(below.setPosition(0));
  BlockRStream outer;
  BlockRStream inner;
  ASSERT_TRUE(outer.open(below, chunk_tag("VOL ")));
  ASSERT_TRUE(inner.open(outer, chunk_tag("part")));
  std::uint8_t byte = 0;
  ASSERT_TRUE(inner.readU8(byte));
  // One of three bytes has been read; closing skips the other two and the pad byte, so the next
  // open finds the header at 12.
  inner.close();
  EXPECT_EQ(outer.getPosition(), 12u);
  ASSERT_TRUE(inner.open(outer, chunk_tag("part")));
  EXPECT_EQ(inner.getLength(), 5u);
  ASSERT_TRUE(inner.readU8(byte));
  EXPECT_EQ(byte, 50);
}

TEST(BlockStreamTest, CloseOverAStreamThatCannotSeekEnds) {
  // The header claims 1000 data bytes; the source runs dry after 20.
  SerialSource source(20);
  BlockRStream chunk;
  ASSERT_TRUE(chunk.open(source));
  // Opening takes 8 of the 20 bytes, so 12 remain of the 1000 to be skipped. The skip has to end
  // when a read fails, and since the source refuses requests that are too large, it reaches 20
  // only by reading in small enough pieces.
  chunk.close();
  EXPECT_EQ(chunk.getStatus(), StreamIO::NotOpen);
  EXPECT_EQ(source.getPosition(), 20u);
}

// Counts every call a chunk reader makes into it.
template <typename Stream>
class Counting : public Stream {
 public:
  using Stream::Stream;
  // Mutable because const calls are counted too. Each override counts first, then returns the
  // result of the real stream through the comma operator.
  mutable std::uint32_t calls = 0;
  [[nodiscard]] std::int32_t getStatus() const override { return ++calls, Stream::getStatus(); }
  [[nodiscard]] std::uint32_t getPosition() const override { return ++calls, Stream::getPosition(); }
  bool setPosition(std::uint32_t p) override { return ++calls, Stream::setPosition(p); }
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override { return ++calls, Stream::query(code); }
  bool read(std::uint32_t count, void* out) override { return ++calls, Stream::read(count, out); }
  const std::uint8_t* peek(std::uint32_t& available) override { return ++calls, Stream::peek(available); }
};
using CountingStream = Counting<MemRWStream>;
using CountingChunk = Counting<BlockRStream>;

// `depth` chunks, each the only content of the one around it; the innermost
// holds `payload` bytes 0, 1, 2, ...
Bytes nested_file(std::int32_t depth, std::uint32_t payload) {
  // Each level adds an 8-byte header, and two bytes are spare for padding: 50 bytes at depth 6
  // need 50 + 48 + 2 = 100.
  Bytes file(payload + 8u * static_cast<std::uint32_t>(depth) + 2, 0);
  MemRWStream below(static_cast<std::uint32_t>(file.size()), file.data());
  // The vector gets its full size at once, because chunks are attached to their neighbours by
  // reference and must not move afterwards.
  std::vector<BlockRWStream> chunks(static_cast<std::size_t>(depth));
  for (std::int32_t i = 0; i < depth; ++i) {
    StreamIO& outer = i == 0 ? static_cast<StreamIO&>(below) : chunks[i - 1];
    EXPECT_TRUE(chunks[i].create(outer, kVoli, false, 0));
  }
  for (std::uint32_t i = 0; i < payload; ++i) EXPECT_TRUE(chunks.back().writeU8(static_cast<std::uint8_t>(i)));
  // Closing from the inside out settles each inner size before the size of the chunk around it is
  // written.
  for (std::int32_t i = depth - 1; i >= 0; --i) chunks[i].close();
  return file;
}

TEST(BlockStreamTest, NestedReadsCostTheSameAtAnyDepth) {
  constexpr std::uint32_t kPayload = 50;
  // Set in the first round and compared in the later ones, so depth 1 has to stay first in the
  // list.
  std::uint32_t calls_at_depth_one = 0;
  for (const std::int32_t depth : {1, 2, 6}) {
    SCOPED_TRACE(depth);
    Bytes file = nested_file(depth, kPayload);
    CountingStream below(static_cast<std::uint32_t>(file.size()), file.data());
    std::vector<CountingChunk> chunks(static_cast<std::size_t>(depth));
    for (std::int32_t i = 0; i < depth; ++i)
      ASSERT_TRUE(chunks[i].open(i == 0 ? static_cast<StreamIO&>(below) : chunks[i - 1], kVoli));
    // Sums the calls into the memory stream and all chunks but the innermost, which the test
    // itself calls.
    auto enclosing_calls = [&] {
      std::uint32_t n = below.calls;
      for (std::int32_t i = 0; i + 1 < depth; ++i) n += chunks[i].calls;
      return n;
    };
    const std::uint32_t before = enclosing_calls();
    for (std::uint32_t i = 0; i < kPayload; ++i) {
      std::uint8_t byte = 0xFF;
      ASSERT_TRUE(chunks.back().readU8(byte));
      ASSERT_EQ(byte, i);
    }
    const std::uint32_t calls = enclosing_calls() - before;
    if (depth == 1) calls_at_depth_one = calls;
    EXPECT_EQ(calls, calls_at_depth_one);
    EXPECT_LE(calls, 4 * kPayload);
    // The enclosing chunks know where the reads left them.
    EXPECT_EQ(chunks.front().getPosition(), kPayload + 8u * static_cast<std::uint32_t>(depth - 1));
    std::uint8_t past = 0;
    EXPECT_FALSE(chunks.back().readU8(past));
    for (std::int32_t i = depth - 1; i >= 0; --i) chunks[i].close();  // inner chunks first
  }
}

TEST(BlockStreamTest, NestedReadStopsAtTheEnclosingChunksEnd) {
  // The inner chunk claims 100 bytes inside an outer chunk of 12 data bytes.
  Bytes file = {'V', 'O', 'L', ' ', 12, 0, 0, 0, 'v', 'o', 'l', 'i', 100, 0, 0, 0, 1, 2, 3, 4, 9, 9};
  MemRWStream below(static_cast<std::uint32_t>(file.size()), file.data());
  BlockRStream outer, inner;
  ASSERT_TRUE(outer.open(below, chunk_tag("VOL ")));
  ASSERT_TRUE(inner.open(outer, kVoli));
  std::uint8_t out[8] = {};
  // The outer chunk's 12 bytes hold the inner header and four data bytes, so two are left after
  // this read. The next asks for four, well inside the claimed 100, but the outer chunk runs out.
  // Missing bytes below count as an I/O error, unlike a read past the chunk's own length.
  ASSERT_TRUE(inner.read(2, out));
  EXPECT_FALSE(inner.read(4, out));
  EXPECT_EQ(inner.getStatus(), StreamIO::IoError);
  EXPECT_EQ(outer.getStatus(), StreamIO::EndOfData);
  // Closing stops at the outer chunk's end, 12, not at the claimed 8 + 100.
  inner.close();
  EXPECT_EQ(outer.getPosition(), 12u);
}

}  // namespace
