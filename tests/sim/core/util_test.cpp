/*
 * Checks small helpers for file names, padded numbers, unit conversions, a delay timer, zeroed
 * memory and reading data files. Failed reads normally end the program, so the file fixture
 * installs an exit hook that throws the exit code, and failing_read catches it and returns the
 * recorded message box.
 */
#include "UTIL.h"

#include "COLOR.h"
#include "MEM.h"
#include "TIME.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(Util, Extensions) {
  EXPECT_STREQ(util_set_extension("cursor", "bmp"), "cursor.bmp");
  // The name is cut at its first dot, not its last. Below, a negative number leaves the digits
  // out.
  EXPECT_STREQ(util_set_extension("load.scr.old", "bmp"), "load.bmp");
  EXPECT_STREQ(util_set_extension("a.", "pal"), "a.pal");
  EXPECT_STREQ(numbered_file_name("pal", 3, "zpl"), "pal3.zpl");
  EXPECT_STREQ(numbered_file_name("pal", -1, "zpl"), "pal.zpl");
  EXPECT_STREQ(numbered_file_name("s", 12, "dat"), "s12.dat");
  EXPECT_STREQ(file_name_with_extension("epart", "zpl"), "epart.zpl");
}

TEST(Util, PaddedNumbers) {
  EXPECT_STREQ(util_pad_short(7, 3, '0'), "007");
  // The width is a minimum, so longer numbers are not cut. The lowest 16-bit value is included
  // because its positive form does not fit in 16 bits.
  EXPECT_STREQ(util_pad_short(-32768, 3, '0'), "-32768");
  EXPECT_STREQ(util_pad_long(12345, 3, '*'), "12345");
  EXPECT_STREQ(util_pad_long(-2147483647 - 1, 12, ' '), " -2147483648");
  EXPECT_EQ(std::string(util_pad_long(5, 20, '.')), std::string(19, '.') + "5");
}

TEST(Util, Conversions) {
  EXPECT_EQ(util_heading_degrees(0), 360);
  // Degrees run against the heading: 0x4000 is a quarter turn, 360 - 90 = 270. Heading 0 gives
  // 360, not 0.
  EXPECT_EQ(util_heading_degrees(0x4000), 270);
  EXPECT_EQ(util_heading_degrees(0xC000), 90);
  EXPECT_EQ(util_three_fifths(100), 60);
  EXPECT_EQ(util_three_fifths(-7), -4);
  EXPECT_EQ(util_distance_units(3280), 2);
  EXPECT_EQ(util_distance_units(1639), 0);
}

TEST(Util, DelayRunsDownOnTheCoarseClock) {
  platform::clock_use_virtual(true);
  platform::clock_set_counter(5000000);
  time_reset_clock();
  util_delay = 45;
  EXPECT_EQ(util_delay_remaining(), 45);  // starts the coarse clock
  platform::clock_advance_counts(8192 * 10);
  EXPECT_EQ(util_delay_remaining(), 35);
  platform::clock_advance_counts(8192 * 100);
  // A hundred coarse steps exceed the 35 left, and the delay stops at 0 instead of going negative.
  EXPECT_EQ(util_delay_remaining(), 0);
  EXPECT_EQ(util_delay, 0);
}

TEST(Util, ZeroedBlocks) {
  EXPECT_EQ(mem_alloc_zeroed(0), nullptr);
  auto* block = static_cast<std::uint8_t*>(mem_alloc_zeroed(65535));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[65534], 0);
  mem_free(block);
}

class UtilDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("util-test-" + std::to_string(platform::current_process_id()));
    std::filesystem::create_directories(dir_);
    // The temporary stream closes at the end of this statement, so the ten bytes are on disk
    // before a test reads them.
    std::ofstream(dir_ / "AA.DAT", std::ios::binary) << "0123456789";
    platform::box_clear_records();
    platform::clear_start_records();
    platform::set_exit_hook([](std::int32_t code) { throw code; });
  }
  void TearDown() override {
    platform::set_exit_hook(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // The box text of a read that ends the program, and its exit code.
  std::string failing_read(std::uint32_t count, const std::string& name, std::int32_t& code) {
    char buffer[64];
    // Stays 99 if nothing is thrown, so a later 0 shows that the exit was really reached.
    code = 99;
    try {
      util_read_data_file(buffer, count, 1, name.c_str());
    } catch (std::int32_t c) {
      code = c;
    }
    const auto boxes = platform::box_records();
    return boxes.empty() ? "" : boxes.back().caption + "|" + boxes.back().text;
  }
  std::filesystem::path dir_;
};

TEST_F(UtilDataFile, ReadsTheWholeRecord) {
  char buffer[10] = {};
  // Size times count, 5 * 2, gives the ten bytes of the file.
  util_read_data_file(buffer, 5, 2, (dir_ / "AA.DAT").string().c_str());
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_TRUE(platform::box_records().empty());
}

TEST_F(UtilDataFile, MissingOrShortFilesEndThroughSystemAssert) {
  const std::string missing = (dir_ / "NONE.DAT").string();
  std::int32_t code = 0;
  EXPECT_EQ(failing_read(4, missing, code), "System Assert|File = UTIL\nLine = 224\n" + missing);
  EXPECT_EQ(code, 0);
  const std::string present = (dir_ / "AA.DAT").string();
  // Asking for 11 bytes of a ten-byte file reports a different line number from the missing file,
  // which tells the two failures apart.
  EXPECT_EQ(failing_read(11, present, code), "System Assert|File = UTIL\nLine = 226\n" + present);
  EXPECT_EQ(code, 0);
}

}  // namespace
