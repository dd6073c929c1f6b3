/*
 * Checks how volume archives are opened by table index, how an entry is found across the open
 * ones, and how lookups fall back to a virtual product disc. Each test gets its own temporary
 * tree: work is the current directory, so bare names land there, and disc beside it acts as the
 * CD. Open volumes, campaign, language, drive and scripted message boxes are process-wide, so
 * set-up and tear-down put them back around each test.
 */
#include "VOLUME.h"

#include "LANG.h"
#include "REG.h"
#include "STRINGS.h"
#include "platform/cdaudio.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "volstrm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int g_cancelled = 0;
void note_cancel(int code) { g_cancelled = code; }

// A working directory and a virtual product disc beside it.
class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // Process id and test name keep parallel runs from deleting each other's tree.
    root_ = fs::temp_directory_path() /
            (std::string("volume_test_") + std::to_string(platform::current_process_id()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::create_directories(disc() / "Q17_II");
    fs::current_path(root_ / "work");
    g_cancelled = 0;
    register_sim_strings();
    set_cd_prompt_cancel_handler(&note_cancel);
    platform::box_clear_script();
    platform::box_clear_records();
    reset_language();
    ASSERT_TRUE(reg_put_string("Language", "Installed", REG_GLOBAL, "english"));
  }
  void TearDown() override {
    // Windows cannot delete files that are still open, so the volumes close before remove_all; the
    // current directory moves out of the tree for the same reason.
    close_all_volumes();
    set_cd_prompt_cancel_handler(nullptr);
    set_current_campaign(1);
    platform::cd_use_no_drive();
    platform::box_clear_script();
    reset_language();
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  [[nodiscard]] fs::path disc() const { return root_ / "disc"; }
  void insert_disc(const char* label) const {
    std::ofstream(disc() / "label.txt") << label << "\n";
    platform::cd_use_folder(disc());
  }
  // The ASSERT lines return from this helper only, so the calling test carries on after a failure
  // here. A bare name such as sim.vol has no parent path to create.
  static void make_volume(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    VolumeRWStream volume;
    ASSERT_TRUE(volume.createVolume(file.string(), 8, 256));
    for (const auto& [name, text] : entries) {
      ASSERT_TRUE(volume.addBytesByName(
          name, VolumeStored, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
    ASSERT_TRUE(volume.closeVolume());
  }
  static void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  static std::string read_entry(const char* name) {
    VolumeRStream* volume = find_volume_entry(name);
    if (volume == nullptr) return "(none)";
    // Three bytes go into a zeroed buffer, which leaves the text terminated. The entries compared
    // by the tests are therefore exactly three characters long.
    char buf[16] = {};
    (void)volume->read(3, buf);
    volume->close();
    return buf;
  }

  fs::path old_cwd_;
  fs::path root_;
};

TEST_F(VolumeTest, TableOrderDecidesWhichVolumeAnswers) {
  // both.dat sits in both volumes and the campaign one is opened last, yet it answers first: place
  // in the table counts, not order of opening.
  make_volume("cmp1.vol", {{"both.dat", "cmp"}, {"only.dat", "one"}});
  make_volume("sim.vol", {{"both.dat", "sim"}, {"sim.dat", "sss"}});
  ASSERT_TRUE(open_volume(VOLUME_SIM));
  ASSERT_TRUE(open_volume(campaign_volume(1)));
  EXPECT_TRUE(open_volume(VOLUME_SIM));  // already open
  EXPECT_EQ(read_entry("both.dat"), "cmp");
  EXPECT_EQ(read_entry("ONLY.DAT"), "one");
  EXPECT_EQ(read_entry("sim.dat"), "sss");
  EXPECT_EQ(read_entry("none.dat"), "(none)");
  EXPECT_NE(find_volume_address("sim.dat"), nullptr);
  EXPECT_EQ(find_volume_address("none.dat"), nullptr);
  close_volume(campaign_volume(1));
  EXPECT_FALSE(volume_is_open(campaign_volume(1)));
  EXPECT_EQ(read_entry("both.dat"), "sim");
}

TEST_F(VolumeTest, IndexOutsideTheTableIsRefused) {
  // Probes below the table, at its count and beyond it; campaign 20 still has a name, campaign 25
  // has none.
  for (const std::int32_t index : {-1, VOLUME_COUNT, campaign_volume(25)}) {
    EXPECT_FALSE(open_volume(index)) << index;
    EXPECT_EQ(volume_file_name(index), nullptr);
  }
  EXPECT_STREQ(volume_file_name(campaign_volume(20)), "cmp20.vol");
  EXPECT_STREQ(volume_file_name(VOLUME_VOICE), "voice.vol");
  EXPECT_TRUE(platform::box_records().empty());
}

TEST_F(VolumeTest, VolumesComeFromTheProductCdWhenNotLocal) {
  make_volume(disc() / "Q17_II" / "cmp2.vol", {{"c2.dat", "two"}});
  make_volume(disc() / "Q17_II" / "sounds.vol", {{"s.dat", "snd"}});
  insert_disc("IRONVALE_CD");
  ASSERT_TRUE(open_volume(campaign_volume(2)));
  EXPECT_EQ(read_entry("c2.dat"), "two");
  EXPECT_FALSE(open_volume(VOLUME_SOUNDS));  // never looked for on the CD
  EXPECT_STREQ(find_product_cd(false), disc().string().c_str());
}

TEST_F(VolumeTest, CdPromptRepeatsUntilCancelled) {
  insert_disc("ironvale_cd");  // the label must match exactly
  EXPECT_EQ(find_product_cd(false), nullptr);
  EXPECT_TRUE(platform::box_records().empty());

  // Answering OK with the wrong disc in the drive brings the same box again, so two OKs and a
  // Cancel make three boxes. The Cancel ends the loop, fails the open and hands 1 to the handler.
  platform::box_script_answers({platform::IDOK, platform::IDOK, platform::IDCANCEL});
  EXPECT_FALSE(open_volume(VOLUME_640));
  const auto boxes = platform::box_records();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Ironvale");
  EXPECT_EQ(boxes[0].text, "Please insert the Ironvale CD");
  EXPECT_EQ(boxes[0].flags & platform::MB_TYPEMASK, platform::MB_OKCANCEL);
  EXPECT_EQ(g_cancelled, 1);
}

TEST_F(VolumeTest, CampaignFilesComeFromTheFolderTheCdOrItsLanguageFolder) {
  touch("CMP1/s0.sss");
  touch(disc() / "CMP1" / "s1.sss");
  touch(disc() / "CMP3" / "ted.vol");
  insert_disc("IRONVALE_CD");
  const std::string cd = disc().string();
  struct Case {
    const char* name;
    std::int32_t campaign;
    std::string path;
  };
  // The search goes through the local folder, the same folder on the CD, then its language folder.
  // s9.sss exists nowhere, so that last path is returned without a check for the file. Campaign 0
  // stands for the current one, here 1.
  const Case cases[] = {
      {"s0.sss", 0, "CMP1\\s0.sss"},
      {"S0.SSS", 1, "CMP1\\S0.SSS"},
      {"s1.sss", 0, cd + "\\CMP1\\s1.sss"},
      {"ted.vol", 3, cd + "\\CMP3\\ted.vol"},
      {"s9.sss", 0, cd + "\\CMP1\\ENGLISH\\s9.sss"},
  };
  for (const Case& c : cases) EXPECT_EQ(campaign_file_path(c.name, c.campaign), c.path) << c.name;

  // 0x103 & 0xFF is 3, so campaign 0 now leads to CMP3.
  set_current_campaign(0x103);  // the low byte
  EXPECT_EQ(campaign_file_path("ted.vol", 0), cd + "\\CMP3\\ted.vol");
  ASSERT_TRUE(reg_put_string("Language", "Installed", REG_GLOBAL, "french"));
  reset_language();
  EXPECT_EQ(campaign_file_path("x.dat", 2), cd + "\\CMP2\\FRENCH\\x.dat");
}

TEST_F(VolumeTest, LocalDataTests) {
  EXPECT_FALSE(local_campaign_installed());
  EXPECT_TRUE(local_data_missing());
  touch("CMP1/LOWTED.VOL");
  touch("CMP1/s0.dat");
  EXPECT_TRUE(local_campaign_installed());
  EXPECT_FALSE(local_data_missing());
}

}  // namespace
