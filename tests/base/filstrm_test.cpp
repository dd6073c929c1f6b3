/*
 * Runs the read-write, read-only and write-only file streams against real files. The fixture gives
 * each test a fresh directory, and input and results go through the standard library, so the
 * streams are not checked by their own code. Where a test compares a file's contents, the writing
 * stream sits in a block of its own, so that it is destroyed before the file is read. The last two
 * tests need no files: they check query answers and the mapping of platform error codes.
 */
#include "filstrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <platform/files.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("filstrm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Clears what an earlier run may have left under the same name, since some tests rely on files
    // not being there.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string make(const char* name, const Bytes& bytes) const {
    const fs::path path = dir / name;
    // The temporary stream is destroyed at the end of this statement, so the file is complete and
    // closed before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  [[nodiscard]] Bytes contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
};

Bytes counting(std::size_t count) {
  Bytes out(count);
  // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each block, so index 256 gives 1
  // where index 0 gives 0. Data from the wrong block is then noticed.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return out;
}

TEST_F(FileStreamTest, ShortReadsStickUntilRepositioned) {
  const std::string path = make("six.bin", counting(6));
  FileRWStream rw(path);
  FileRStream r(path);
  StreamIO* const streams[] = {&rw, &r};
  for (StreamIO* stream : streams) {
    std::uint8_t out[10] = {};
    EXPECT_TRUE(stream->read(0, out));
    // The six bytes there are do arrive and are counted, but the read as a whole fails. From then
    // on even a read of nothing fails, until setPosition clears the status.
    EXPECT_FALSE(stream->read(10, out));
    EXPECT_EQ(stream->getStatus(), StreamIO::EndOfData);
    EXPECT_EQ(stream->getLastCount(), 6u);
    EXPECT_FALSE(stream->read(0, out));  // sticky
    ASSERT_TRUE(stream->setPosition(0));
    ASSERT_TRUE(stream->read(6, out));
    EXPECT_EQ(Bytes(out, out + 6), counting(6));
  }
}

TEST_F(FileStreamTest, ReadBufferServesNearbyPositions) {
  const Bytes data = counting(8000);
  FileRStream stream(make("big.bin", data));
  Bytes out(2000);
  ASSERT_TRUE(stream.read(100, out.data()));
  // Taken after the first read has filled the buffer; the same count later proves that going back
  // to 50 cost no platform read.
  const std::uint32_t reads = stream.platformReads();
  ASSERT_TRUE(stream.setPosition(50));
  ASSERT_TRUE(stream.read(20, out.data()));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), Bytes(data.begin() + 50, data.begin() + 70));
  EXPECT_EQ(stream.platformReads(), reads);  // served from the buffer

  ASSERT_TRUE(stream.setPosition(5000));
  EXPECT_EQ(stream.getPosition(), 5000u);
  ASSERT_TRUE(stream.read(10, out.data()));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), Bytes(data.begin() + 5000, data.begin() + 5010));

  // A read across the buffer's end takes the rest straight from the file.
  ASSERT_TRUE(stream.setPosition(6040));
  ASSERT_TRUE(stream.read(2, out.data()));
  // 6042 + 1958 is exactly 8000, so this read ends at the file's end without running past it.
  ASSERT_TRUE(stream.read(1958, out.data()));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 1958), Bytes(data.begin() + 6042, data.end()));
  EXPECT_EQ(stream.getPosition(), 8000u);
  EXPECT_EQ(stream.getSize(), 8000u);
}

TEST_F(FileStreamTest, OpeningModesAndRefusals) {
  const std::string missing = (dir / "missing.bin").string();
  FileRStream reader(missing);
  // A failed open creates no file, and the same object can be opened again with another path, as
  // happens below.
  EXPECT_EQ(reader.getStatus(), StreamIO::CannotOpen);
  EXPECT_EQ(reader.getSize(), 0u);
  EXPECT_FALSE(fs::exists(missing));

  const std::string path = make("hundred.bin", counting(100));
  ASSERT_TRUE(reader.open(path));
  std::uint8_t byte = 1;
  EXPECT_FALSE(reader.write(1, &byte));
  EXPECT_EQ(reader.getStatus(), StreamIO::Unsupported);

  {
    // Opening an existing file for writing keeps its contents: ten bytes are replaced and the
    // other 90 stay.
    FileWStream writer(path);
    ASSERT_EQ(writer.getStatus(), StreamIO::Ok);
    const Bytes ten(10, 0xAA);
    ASSERT_TRUE(writer.write(10, ten.data()));
    EXPECT_FALSE(writer.read(1, &byte));
    EXPECT_EQ(writer.getStatus(), StreamIO::Unsupported);
  }
  Bytes expected = counting(100);
  std::fill(expected.begin(), expected.begin() + 10, 0xAA);
  EXPECT_EQ(contents(path), expected);  // not truncated

  const std::string created = (dir / "new.bin").string();
  {
    FileRWStream rw(created);
    ASSERT_EQ(rw.getStatus(), StreamIO::Ok);
    // Words are stored low byte first, so the file holds 4, 3, 2, 1.
    ASSERT_TRUE(rw.writeU32(0x01020304u));
  }
  EXPECT_EQ(contents(created), (Bytes{4, 3, 2, 1}));
  {
    FileWStream emptied;
    // Unlike the constructor with a path, create empties a file that already exists.
    ASSERT_TRUE(emptied.create(created));
  }
  EXPECT_TRUE(contents(created).empty());

  FileRWStream none;
  EXPECT_EQ(none.getStatus(), StreamIO::NotOpen);
  EXPECT_FALSE(none.read(1, &byte));
}

TEST_F(FileStreamTest, BorrowedHandlesStayOpen) {
  const std::string path = make("shared.bin", counting(16));
  platform::File owner;
  ASSERT_TRUE(owner.open(path, platform::OpenMode::read));
  {
    FileRStream borrowed(owner.handle());
    std::uint8_t out[4] = {};
    ASSERT_TRUE(borrowed.read(4, out));
    // A stream made from a handle does not own it: neither close nor the destructor may close the
    // handle, which the owner goes on using below.
    borrowed.close();
    EXPECT_EQ(borrowed.getStatus(), StreamIO::NotOpen);
  }
  EXPECT_GE(platform::file_position(owner.handle()), 0);
  // Reads through the borrowing stream may have moved the handle's position, so the owner goes
  // back to the start first.
  ASSERT_TRUE(owner.seek(0));
  std::uint8_t more[4] = {};
  EXPECT_EQ(owner.read(more), 4);

  FileRWStream bad(static_cast<FileHandle>(-1));
  EXPECT_EQ(bad.getStatus(), StreamIO::CannotOpen);
}

TEST(FileStreamQueryTest, Answers) {
  const FileRWStream rw;
  const FileRStream r;
  const FileWStream w;
  // Columns are query codes. Code 0 tells the classes apart, code 1 is set for streams that can
  // write and code 2 for those that can read. The streams are not open, so the answers depend on
  // the class and not on a file.
  const std::uint32_t expected[3][5] = {{1, 1, 1, 1, 0}, {2, 0, 1, 1, 0}, {3, 1, 0, 1, 0}};
  const StreamIO* const streams[3] = {&rw, &r, &w};
  for (int s = 0; s < 3; ++s) {
    for (std::uint32_t code = 0; code < 5; ++code) EXPECT_EQ(streams[s]->query(code), expected[s][code]) << s;
  }
  const StreamIO base;
  for (std::uint32_t code = 0; code < 5; ++code) EXPECT_EQ(base.query(code), 0u);
}

TEST(FileErrorStatusTest, MapsPlatformCodes) {
  // The two lists interleave, with 3 and 5 lying among 2, 4 and 6, so the mapping has to go by
  // single codes and not by ranges.
  for (const std::int32_t code : {2, 4, 6, 12, 32, 39}) EXPECT_EQ(file_error_status(code), StreamIO::CannotOpen) << code;
  for (const std::int32_t code : {3, 5, 31, 112}) EXPECT_EQ(file_error_status(code), StreamIO::IoError) << code;
}

}  // namespace
