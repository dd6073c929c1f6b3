#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("files_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "CMP1" / "Sub");
    write("CMP1/S0.dat", "s0");
    write("CMP1/Sub/model.dat", "model");
    write("exact", "e");
    write("EXACT", "E");
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  void write(const std::string& relative, const std::string& text) const {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  [[nodiscard]] std::string read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path root_;
  fs::path previous_;
};

TEST_F(FilesTest, ResolvesWindowsPathsWithoutCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"CMP1\\S0.dat", "CMP1/S0.dat"},
      {".\\cmp1\\s0.DAT", "CMP1/S0.dat"},
      {"cmp1\\SUB\\MODEL.DAT", "CMP1/Sub/model.dat"},
      {"exact", "exact"},                        // an exact name wins over a case match
      {"Exact", "EXACT"},                        // several case matches: the first in byte order
      {"cmp1\\new.txt", "CMP1/new.txt"},         // a missing last component stays as written
      {"nope\\S0.dat", "nope/S0.dat"},           // below a missing folder nothing is matched
      {"cmp1\\\\s0.dat", "CMP1/S0.dat"},         // empty components are dropped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_path(c.in), c.out) << c.in;
  }
  set_drive_root('d', (root_ / "CMP1").string());
  EXPECT_EQ(resolve_path("D:\\sub\\MODEL.dat"), (root_ / "CMP1" / "Sub" / "model.dat").string());
  EXPECT_EQ(logical_drives(), 1u << 3);
  EXPECT_EQ(resolve_path("E:\\x"), "") << "no such drive";
  EXPECT_FALSE(file_exists("E:\\"));
  set_drive_root('D', "");
  EXPECT_EQ(logical_drives(), 0u);
  const std::string absolute = resolve_path((root_ / "cmp1" / "s0.dat").string());
  EXPECT_EQ(absolute, (root_ / "CMP1" / "S0.dat").string());
}

TEST_F(FilesTest, OpenModesCreateTruncateOrKeep) {
  write("data", "0123456789");
  {
    File f;
    ASSERT_TRUE(f.open("DATA", OpenMode::write_create));
    ASSERT_TRUE(f.write(bytes_of("ab")));
  }
  EXPECT_EQ(read("data"), "ab23456789") << "write_create does not truncate";
  {
    File f;
    ASSERT_TRUE(f.open("data", OpenMode::read_write_create));
    ASSERT_TRUE(f.seek(-2, SeekOrigin::end));
    ASSERT_TRUE(f.write(bytes_of("XYZ")));
    EXPECT_EQ(f.size(), 11);
    ASSERT_TRUE(f.seek(0));
    std::vector<std::uint8_t> buffer(20);
    EXPECT_EQ(f.read(buffer), 11) << "a short count only at the end";
    EXPECT_EQ(f.position(), 11);
  }
  {
    File f;
    ASSERT_TRUE(f.open("data", OpenMode::write_truncate));
  }
  EXPECT_EQ(read("data"), "");
}

TEST_F(FilesTest, ErrorsAreWin32Codes) {
  std::uint32_t error = 0;
  EXPECT_EQ(file_open("missing.dat", OpenMode::read, &error), INVALID_FILE_HANDLE);
  EXPECT_EQ(error, FILE_ERR_NOT_FOUND);
  EXPECT_EQ(file_open("CMP1", OpenMode::read, &error), INVALID_FILE_HANDLE);
  EXPECT_EQ(error, FILE_ERR_ACCESS_DENIED) << "a folder is not a file";
  EXPECT_EQ(file_open("exact\\below", OpenMode::write_create, &error), INVALID_FILE_HANDLE);
  EXPECT_EQ(error, FILE_ERR_PATH_NOT_FOUND);
  std::uint8_t byte = 0;
  EXPECT_EQ(file_write(INVALID_FILE_HANDLE, {&byte, 1}), FILE_ERR_INVALID_HANDLE);
  File reader;
  ASSERT_TRUE(reader.open("exact", OpenMode::read));
  EXPECT_FALSE(reader.write({&byte, 1}));
  EXPECT_EQ(reader.error(), FILE_ERR_INVALID_HANDLE) << "EBADF on a read-only descriptor";
  const struct {
    int errno_value;
    std::uint32_t code;
  } table[] = {{0, FILE_OK}, {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EBADF, 6},
               {ENOMEM, 8}, {EBUSY, 32}, {EEXIST, 80}, {ENOSPC, 112}, {EIO, FILE_ERR_GENERAL}};
  for (const auto& row : table) EXPECT_EQ(file_error_from_errno(row.errno_value), row.code) << row.errno_value;
}

TEST_F(FilesTest, CloseForgetsTheHandle) {
  File f;
  ASSERT_TRUE(f.open("exact", OpenMode::read));
  const FileHandle raw = f.handle();
  EXPECT_EQ(f.close(), FILE_OK);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(file_close(raw), FILE_ERR_INVALID_HANDLE) << "already closed";
  EXPECT_EQ(f.close(), FILE_OK) << "closing twice is harmless";
}

TEST_F(FilesTest, AttributesRemoveAndRename) {
  EXPECT_EQ(file_attributes("cmp1"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(file_attributes("cmp1\\s0.dat"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(file_attributes("missing"), INVALID_FILE_ATTRIBUTES);
  write("shell", "#!/bin/sh\n");
  EXPECT_NE(file_attributes(".\\shell.exe"), INVALID_FILE_ATTRIBUTES) << "programs have no extension";
  EXPECT_EQ(file_attributes(".\\cmp1.exe"), INVALID_FILE_ATTRIBUTES) << "a folder is no program";

  EXPECT_EQ(file_rename("exact", "shell"), FILE_ERR_EXISTS);
  EXPECT_EQ(read("shell"), "#!/bin/sh\n");
  EXPECT_EQ(file_rename("exact", "moved"), FILE_OK);
  EXPECT_FALSE(file_exists("exact") && read("exact") == "e");
  EXPECT_EQ(file_rename("moved", "shell", true), FILE_OK);
  EXPECT_EQ(read("shell"), "e");
  EXPECT_EQ(file_remove("shell"), FILE_OK);
  EXPECT_EQ(file_remove("shell"), FILE_ERR_NOT_FOUND);
  EXPECT_EQ(file_remove("cmp1"), FILE_ERR_ACCESS_DENIED);
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  write("global.reg", "old contents that are longer");
  ASSERT_EQ(write_file_atomic(".\\GLOBAL.REG", bytes_of("new")), FILE_OK);
  EXPECT_EQ(read("global.reg"), "new");
  EXPECT_EQ(list_directory(".", "global.reg*").size(), 1u);
  EXPECT_NE(write_file_atomic("missing_folder\\x", bytes_of("x")), FILE_OK);
  std::vector<std::uint8_t> back;
  ASSERT_EQ(read_whole_file("global.reg", back), FILE_OK);
  EXPECT_EQ(std::string(back.begin(), back.end()), "new");
}

TEST(Wildcard, MatchesLikeWindowsWithoutCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.*", "noext", true},   {"*", "a.b", true},       {"*.vol", "CMP1.VOL", true},
               {"*.vol", "cmp1.volx", false}, {"s?.dat", "S0.dat", true}, {"s?.dat", "s10.dat", false},
               {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false}, {"", "", true},
               {"", "a", false}};
  for (const auto& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FilesTest, ListsMatchingEntriesSorted) {
  const std::vector<DirEntry> all = list_directory("CMP1");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "S0.dat");
  EXPECT_EQ(all[0].size, 2u);
  EXPECT_TRUE(all[1].is_directory);
  EXPECT_EQ(list_directory("cmp1", "*.DAT").size(), 1u);
  EXPECT_TRUE(list_directory("missing").empty());
}

TEST_F(FilesTest, MapsAWholeFileReadOnly) {
  MappedFile map;
  ASSERT_TRUE(map.map("cmp1\\sub\\model.dat"));
  ASSERT_EQ(map.size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.data()), map.size()), "model");
  MappedFile moved(std::move(map));
  EXPECT_FALSE(map.is_mapped());
  EXPECT_TRUE(moved.is_mapped());
  write("empty", "");
  EXPECT_FALSE(moved.map("empty")) << "an empty file cannot be mapped";
  EXPECT_FALSE(moved.is_mapped());
  EXPECT_FALSE(moved.map("missing"));
  EXPECT_EQ(moved.error(), FILE_ERR_NOT_FOUND);
}

TEST_F(FilesTest, SearchPathTakesTheFirstFolderHoldingTheFile) {
  const std::string real = fs::canonical(root_).string();
  const struct {
    const char* folders;
    const char* name;
    std::string found;
  } cases[] = {
      {".", "EXACT", real + "/EXACT"},
      {"missing;;cmp1\\sub;cmp1", "MODEL.DAT", real + "/CMP1/Sub/model.dat"},
      {"cmp1;cmp1\\sub", "s0.dat", real + "/CMP1/S0.dat"},
      {"cmp1", "sub", ""},  // a folder is not a file
      {".", "cmp1\\sub\\model.dat", real + "/CMP1/Sub/model.dat"},
      {"", "exact", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(search_path(c.folders, c.name), c.found) << c.folders << " " << c.name;
}

TEST_F(FilesTest, CurrentDirectoryFollowsChanges) {
  EXPECT_EQ(fs::path(current_directory()), fs::canonical(root_));
  ASSERT_EQ(set_current_directory("cmp1\\sub"), FILE_OK);
  EXPECT_EQ(fs::path(current_directory()), fs::canonical(root_ / "CMP1" / "Sub"));
  EXPECT_EQ(make_directory("..\\NEW"), FILE_OK);
  EXPECT_EQ(make_directory("..\\new"), FILE_ERR_EXISTS) << "matched without case";
}

}  // namespace
