/*
 * Tests how objects are stored as chunks and loaded again, with Blob as a plain byte string and
 * List as an object that nests further chunks. class_store writes an id, a size and the body;
 * class_load finds the factory for the id in the registered tables and leaves the stream at the
 * end of the chunk. While a factory runs, the current frame tells it how much of its chunk
 * remains. The tables are global, so the fixture resets them around each test. The last test
 * covers the arenas that supply memory for loaded objects.
 */
#include "persist.h"

#include "v_assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A growable byte stream; seeking can be switched off to stand for the
// coding streams that only go forward.
class ByteStream final : public StreamIO {
 public:
  explicit ByteStream(bool seekable = true) : seekable_(seekable) {}
  explicit ByteStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  [[nodiscard]] std::uint32_t getPosition() const override { return position_; }
  bool setPosition(std::uint32_t position) override {
    // Counts refused attempts too, so a test can tell whether a store tried to seek at all.
    ++seeks;
    if (!seekable_ || position > bytes_.size()) return false;
    if (status == EndOfData) status = Ok;
    position_ = position;
    return status == Ok;
  }
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override {
    // Only seekability varies; other query codes get 1.
    return code == QuerySeekable ? (seekable_ ? 1 : 0) : 1;
  }
  bool write(std::uint32_t count, const void* in) override {
    if (status != Ok) return false;
    // Grows only when the write passes the end. After a seek back it overwrites in place, which
    // patching a size field depends on.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, in, count);
    position_ += count;
    return true;
  }
  bool read(std::uint32_t count, void* out) override {
    if (status != Ok) return false;
    // The cursor never lies beyond the size, since setPosition refuses that, so the subtraction
    // can't wrap. A short read copies nothing and moves the cursor to the end.
    if (bytes_.size() - position_ < count) {
      position_ = static_cast<std::uint32_t>(bytes_.size());
      status = EndOfData;
      return false;
    }
    std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
    return true;
  }
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  int seeks = 0;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t position_ = 0;
  bool seekable_ = true;
};

constexpr std::uint32_t BLOB_ID = 0x30005;
constexpr std::uint32_t LIST_ID = 0x30006;
constexpr std::uint32_t RETIRED_ID = 0x30001;
constexpr std::uint32_t THROWING_ID = 0x30002;

// An object holding a byte string.
class Blob final : public ClassItem {
 public:
  Blob() = default;
  Blob(std::uint32_t id, std::string text, bool declare) : id_(id), text_(std::move(text)), declare_(declare) {}
  [[nodiscard]] std::uint32_t getClassId() const override { return id_; }
  [[nodiscard]] std::uint32_t getStoredSize() const override {
    // 0 means the size is open: class_store then writes the body first and goes back to fill in
    // the size. A declared but empty text also gives 0.
    return declare_ ? static_cast<std::uint32_t>(text_.size()) : 0;
  }
  [[nodiscard]] std::uint32_t getMemorySize() const override { return sizeof *this; }
  bool read(StreamIO& stream, void*) override {
    // The remaining count includes the pad byte of an odd-sized chunk, which is not text: "hello"
    // leaves 6 bytes, and 6 - 1 gives 5. Needs a current frame, so it works only during
    // class_load.
    text_.assign(class_frame_remaining(stream) - (class_current_frame()->evenSize ? 0 : 1), '\0');
    return stream.read(static_cast<std::uint32_t>(text_.size()), text_.data());
  }
  bool write(StreamIO& stream, void*) const override {
    // Writes the bare body; header and pad byte come from class_store.
    return stream.write(static_cast<std::uint32_t>(text_.size()), text_.data());
  }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::uint32_t id_ = BLOB_ID;
  std::string text_;
  bool declare_ = false;
};

// An object that holds further objects: u32 count, then their chunks.
class List final : public ClassItem {
 public:
  [[nodiscard]] std::uint32_t getClassId() const override { return LIST_ID; }
  [[nodiscard]] std::uint32_t getStoredSize() const override { return 0; }
  [[nodiscard]] std::uint32_t getMemorySize() const override { return sizeof *this; }
  bool read(StreamIO& stream, void* argument) override {
    std::uint32_t count = 0;
    if (!stream.readU32(count)) return false;
    // Every child needs at least its 8-byte header.
    count = std::min(count, class_frame_remaining(stream) / 8);
    for (std::uint32_t i = 0; i < count; ++i) {
      // An unknown or retired child loads as null, and the cast then gives null too, so it is left
      // out while the loop goes on with the next chunk. Only the text is kept; the child object is
      // freed on each pass.
      std::unique_ptr<ClassItem> child(class_load(stream, argument));
      if (auto* blob = dynamic_cast<Blob*>(child.get())) {
        children.push_back(blob->text());
      }
    }
    return true;
  }
  bool write(StreamIO& stream, void* argument) const override {
    if (!stream.writeU32(static_cast<std::uint32_t>(children.size()))) return false;
    for (const std::string& text : children) {
      // The children leave their size open, and so does the list itself, so storing a list needs a
      // stream that can seek.
      if (!class_store(Blob(BLOB_ID, text, false), stream, argument)) return false;
    }
    return true;
  }
  std::vector<std::string> children;
};

ClassItem* make_blob(StreamIO& stream, void* argument) {
  auto* blob = new Blob;
  // The result of read is ignored, so a cut-off chunk still yields an object, which the caller
  // then owns.
  blob->read(stream, argument);
  return blob;
}
ClassItem* make_list(StreamIO& stream, void* argument) {
  auto* list = new List;
  list->read(stream, argument);
  return list;
}
// Stands for an id that is still registered but no longer produces an object; the loader must skip
// its data all the same.
ClassItem* make_nothing(StreamIO&, void*) { return nullptr; }
ClassItem* make_throw(StreamIO&, void*) { throw AssertException("f", 1, "thrown while loading"); }

const ClassRow ROWS[] = {
    {BLOB_ID, make_blob, "Mesh"},
    {LIST_ID, make_list, "List"},
    {RETIRED_ID, make_nothing, "Retired"},
    {THROWING_ID, make_throw, "Throwing"},
};

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops tables left by earlier tests in the same process, so that each test starts with ROWS
    // as the first table.
    class_unregister_all();
    ASSERT_TRUE(class_register_table(ROWS, 4));
  }
  void TearDown() override { class_unregister_all(); }
};

// Builds the expected bytes independently of class_store: id and size with the low byte first, the
// data, then a zero if the size is odd. The size field leaves out the pad: "abcde" records 5 but
// takes 8 + 5 + 1 = 14 bytes.
[[nodiscard]] std::vector<std::uint8_t> chunk(std::uint32_t id, const std::string& data) {
  std::vector<std::uint8_t> bytes;
  const auto size = static_cast<std::uint32_t>(data.size());
  for (const std::uint32_t word : {id, size}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  if ((size & 1) != 0) bytes.push_back(0);
  return bytes;
}

TEST_F(PersistTest, StoreWritesTheChunkLayout) {
  struct Case {
    const char* name;
    std::uint32_t id;
    std::string text;
    bool declare;
    bool seekable;
    std::vector<std::uint8_t> expected;
    bool back_patched;
  };
  // Declared sizes run on a forward-only stream, which proves that the header can be written
  // complete at the start. The id 0x10000001 gets neither header nor pad, so its five bytes stand
  // alone.
  const Case cases[] = {
      {"open size, odd: back-patched", BLOB_ID, "abcde", false, true, chunk(BLOB_ID, "abcde"), true},
      {"declared odd size", BLOB_ID, "abcde", true, false, chunk(BLOB_ID, "abcde"), false},
      {"declared even size", BLOB_ID, "abcd", true, false, chunk(BLOB_ID, "abcd"), false},
      {"headerless", 0x10000001, "abcde", true, false, {'a', 'b', 'c', 'd', 'e'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteStream stream(c.seekable);
    const Blob blob(c.id, c.text, c.declare);
    EXPECT_TRUE(class_store(blob, stream, nullptr));
    EXPECT_EQ(stream.bytes(), c.expected);
    EXPECT_EQ(stream.getPosition(), c.expected.size());
    EXPECT_EQ(stream.seeks > 0, c.back_patched);
    // The chunk size covers header and pad: 14 for the declared "abcde", 12 for "abcd", 5 without
    // a header, and 0 while the size is open.
    EXPECT_EQ(class_chunk_size(blob), c.declare ? c.expected.size() : 0u);
  }
  EXPECT_EQ(chunk(BLOB_ID, "abcde").size(), 14u);
}

TEST_F(PersistTest, OpenSizeOnForwardOnlyStreamIsRefused) {
  ByteStream stream(false);
  EXPECT_FALSE(class_store(Blob(BLOB_ID, "abc", false), stream, nullptr));
  // The refusal must come before the first byte, or half a chunk would stay in a stream that can't
  // go back.
  EXPECT_TRUE(stream.bytes().empty());
}

TEST_F(PersistTest, LoadSkipsUnknownAndRetiredChunksWhole) {
  // The chunks end at 12 (8 + 3 + 1), 28 (8 + 8 more), 42 (8 + 5 + 1 more) and 50 (a header
  // alone). Each load must stop exactly there, with or without an object, or the next header would
  // be read from the wrong place.
  std::vector<std::uint8_t> bytes;
  for (const auto& part : {chunk(0x30099, "xyz"), chunk(RETIRED_ID, "old data"), chunk(BLOB_ID, "hello"),
                           chunk(0x7FFF0001, "")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  ByteStream stream(bytes);
  EXPECT_EQ(class_load(stream, nullptr), nullptr);
  EXPECT_EQ(stream.getPosition(), 12u);
  EXPECT_EQ(class_load(stream, nullptr), nullptr);
  EXPECT_EQ(stream.getPosition(), 28u);
  std::unique_ptr<ClassItem> loaded(class_load(stream, nullptr));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(static_cast<Blob&>(*loaded).text(), "hello");
  EXPECT_EQ(stream.getPosition(), 42u);
  EXPECT_EQ(class_load(stream, nullptr), nullptr);
  EXPECT_EQ(stream.getPosition(), bytes.size());
  EXPECT_EQ(class_current_frame(), nullptr);
}

TEST_F(PersistTest, ChunkAtOddPositionEndsWhereTheWriterEnded) {
  ByteStream stream;
  ASSERT_TRUE(stream.writeU8(0xEE));
  ASSERT_TRUE(class_store(Blob(0x30099, "abcde", true), stream, nullptr));  // unknown to the loader
  ASSERT_TRUE(class_store(Blob(BLOB_ID, "next", true), stream, nullptr));
  ASSERT_TRUE(stream.setPosition(1));
  EXPECT_EQ(class_load(stream, nullptr), nullptr);
  // The pad follows the size of the data, not the position in the stream. The chunk starts at 1
  // and its data end at 14; rounding the position to even would stop there and miss the pad byte.
  EXPECT_EQ(stream.getPosition(), 15u);
  std::unique_ptr<ClassItem> next(class_load(stream, nullptr));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(static_cast<Blob&>(*next).text(), "next");
}

TEST_F(PersistTest, NestedRoundTripIsByteExact) {
  List list;
  // Mixes odd, even and empty texts. After the count, the body holds 10 + 10 + 12 + 8 = 40 bytes,
  // so the limit in List::read is 40 / 8 = 5 and all four children pass.
  list.children = {"a", "bb", "ccc", ""};
  ByteStream first;
  ASSERT_TRUE(class_store(list, first, nullptr));
  ByteStream reader(first.bytes());
  std::unique_ptr<ClassItem> loaded(class_load(reader, nullptr));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(static_cast<List&>(*loaded).children, list.children);
  EXPECT_EQ(reader.getPosition(), first.bytes().size());
  ByteStream second;
  ASSERT_TRUE(class_store(*loaded, second, nullptr));
  EXPECT_EQ(second.bytes(), first.bytes());
}

TEST_F(PersistTest, HostileCountsAndTruncationStaySafe) {
  // A list that claims a billion children in a 4-byte body, then a cut-off chunk.
  std::vector<std::uint8_t> bytes = chunk(LIST_ID, std::string("\x00\x00\x00\x40", 4));
  // The count reads as 0x40000000, but no bytes remain after it, so the limit 0 / 8 ends the loop
  // before it starts. The temporary stream lives until the end of this statement, long enough for
  // the load.
  std::unique_ptr<ClassItem> list(class_load(*std::make_unique<ByteStream>(bytes), nullptr));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(static_cast<List&>(*list).children.empty());

  std::vector<std::uint8_t> cut = chunk(BLOB_ID, "hello");
  // Leaves the header and two data bytes, while the size field now says 65535. The load must stop
  // at offset 10; whether it returns an object is not checked.
  cut.resize(10);
  cut[4] = 0xFF;  // huge size, data missing
  cut[5] = 0xFF;
  ByteStream truncated(cut);
  std::unique_ptr<ClassItem> partial(class_load(truncated, nullptr));
  EXPECT_EQ(truncated.getPosition(), cut.size());
  ByteStream too_short(std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(class_load(too_short, nullptr), nullptr);
}

TEST_F(PersistTest, FramesArePoppedWhenAReportThrows) {
  ByteStream stream(chunk(THROWING_ID, "zz"));
  EXPECT_THROW((void)class_load(stream, nullptr), AssertException);
  // The exception leaves class_load while its frame is current. A frame left behind would be taken
  // for an enclosing chunk by later code.
  EXPECT_EQ(class_current_frame(), nullptr);
}

TEST_F(PersistTest, RegistryOrderDuplicatesAndLimit) {
  const ClassRow shadow[] = {{BLOB_ID, make_nothing, "Shadow"}, {0x50001, make_nothing, "Own"}};
  EXPECT_TRUE(class_register_table(shadow, 2));
  EXPECT_STREQ(class_find(BLOB_ID)->name, "Mesh");  // earlier table wins
  EXPECT_STREQ(class_find(0x50001)->name, "Own");
  EXPECT_EQ(class_find(0x50002), nullptr);
  EXPECT_TRUE(class_register_table(shadow, 0));

  // The registration over the limit may report through the global reporter, so logging is off
  // meanwhile. The options are put back at the end because other tests share that instance.
  vantor_assert().setOptions(ASSERT_OPT_NO_LOG);
  static ClassRow singles[CLASS_MAX_TABLES][1];
  // Starts at 2 because ROWS and shadow hold two places already. The loop can fill the registry
  // exactly only if the empty table above and the repeated ROWS take no place.
  for (std::int32_t i = 2; i < CLASS_MAX_TABLES; ++i) {
    singles[i][0] = ClassRow{0x60000u + static_cast<std::uint32_t>(i), make_nothing, "single"};
    EXPECT_TRUE(class_register_table(singles[i], 1));
    EXPECT_TRUE(class_register_table(ROWS, 4));  // registering again on every visit
  }
  singles[0][0] = ClassRow{0x6FFFF, make_nothing, "one too many"};
  // A refused table must leave no trace, and the last accepted one must still be found.
  EXPECT_FALSE(class_register_table(singles[0], 1));
  EXPECT_EQ(class_find(0x6FFFF), nullptr);
  EXPECT_NE(class_find(0x60000u + CLASS_MAX_TABLES - 1), nullptr);
  vantor_assert().setOptions(0);
}

TEST_F(PersistTest, DumpPrintsIndentIdAndName) {
  struct Case {
    std::uint32_t id;
    std::int32_t indent;
    const char* expected;
  };
  // The id prints as its upper and lower 16 bits in decimal: 0x140050 gives 20 and 80. An
  // unregistered id has no name to print, and a negative indent counts as none.
  const Case cases[] = {
      {BLOB_ID, 2, "  Class type: 3:5 \"Mesh\"\n"},
      {0x30007, 0, "Class type: 3:7\n"},
      {0x140050, -3, "Class type: 20:80\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    Blob(c.id, "", true).dump(0, c.indent);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected);
  }
}

TEST(LoadArenaTest, ObjectsComeFromTheCurrentArenaThenTheHeap) {
  alignas(16) static std::uint8_t block[256];
  LoadArena arena;
  arena_push(arena, block, sizeof block);
  EXPECT_EQ(arena_current(), &arena);
  // Blob inherits its allocation from ClassItem, which draws on the current arena.
  auto* const inside = new Blob(BLOB_ID, "", true);
  const auto* const address = reinterpret_cast<const std::uint8_t*>(inside);
  EXPECT_TRUE(address >= block && address < block + sizeof block);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(address) % 16, 0u);
  LoadArena inner;
  // The inner arena takes its 32 bytes out of the outer one and becomes current until it is
  // popped.
  EXPECT_TRUE(arena_push_alloc(inner, 32));
  EXPECT_TRUE(inner.base >= block && inner.base + 32 <= block + sizeof block);
  arena_pop();
  // A failed push must not be matched by a pop, or the outer arena would be removed instead.
  EXPECT_FALSE(arena_push_alloc(inner, 4096));  // no room: nothing pushed
  EXPECT_EQ(arena_current(), &arena);
  const std::uint32_t used = arena.used;
  // Destructor and release are called separately, so that the effect of the release on the arena
  // can be seen by itself.
  inside->~Blob();
  ClassItem::operator delete(inside);  // arena blocks are not given back
  EXPECT_EQ(arena.used, used);
  auto* const big = static_cast<std::uint8_t*>(arena_alloc(1000));  // too big: heap
  EXPECT_FALSE(big >= block && big < block + sizeof block);
  arena_free(big);
  arena_pop();
  EXPECT_EQ(arena_current(), nullptr);
  // Without a current arena there is nothing to take the block from, so the push fails, while a
  // plain new falls back to the heap.
  EXPECT_FALSE(arena_push_alloc(inner, 16));
  delete new Blob(BLOB_ID, "on the heap", true);
}

}  // namespace
