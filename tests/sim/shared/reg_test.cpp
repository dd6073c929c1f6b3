/*
 * Tests the settings store kept in local.reg and global.reg and the records laid over it that pass
 * between the shell and the simulator. A launch block written with write_sim_request is taken by
 * read_sim_data or read_sim_mission, and mission_end_store answers with results that
 * read_sim_results takes. Those reads delete what they take, so the tests write a new block before
 * another round. Pilot goal bytes depend on the pilot that write_status stored earlier. The
 * fixture moves the process into an empty directory of its own, since the store finds its files
 * through the working directory.
 */
#include "REG.h"

#include "platform/process.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh working directory, where the store keeps its files.
class RegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // Process id and test name together keep the directories of test programs running side by side
    // apart.
    dir_ = fs::temp_directory_path() /
           (std::string("reg_test_") + std::to_string(platform::current_process_id()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id would still hold its reg files, and
    // create_directories accepts an existing one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The process must step out first, because Windows refuses to remove a directory that is the
    // current one.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  static void global(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(reg_put_string(section, key, REG_GLOBAL, value));
  }
  // The keys of a local.reg section in file order.
  static std::vector<std::string> keys_of(const char* section) {
    std::vector<std::string> keys;
    char name[64];
    // The walk ends at the first index reg_key_at refuses, so an absent section gives an empty
    // list. Names beyond 63 characters would arrive cut.
    for (std::int32_t i = 0; reg_key_at(section, 0, i, name, sizeof name); ++i) keys.emplace_back(name);
    return keys;
  }
  static SimRequest request(const char* mission) {
    SimRequest r;
    r.Play_Mode = 2;
    r.Ammo = 1;
    r.Q17 = 0;
    r.Threat = 1;
    for (int i = 0; i < kPylons; ++i) {
      r.Load[i] = static_cast<std::int8_t>(i);
      r.Qty[i] = 10 + i;
    }
    std::strncpy(r.Mission, mission, sizeof r.Mission - 1);
    return r;
  }

  fs::path old_cwd_;
  fs::path dir_;
};

TEST_F(RegTest, AccessorsFollowTheMissingValueAndDeleteRules) {
  std::int32_t value = 5;
  EXPECT_FALSE(reg_get_int("S", "K", 0, value));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(fs::exists("local.reg"));  // reads create nothing

  ASSERT_TRUE(reg_put_int("S", "Neg", 0, -1));
  // REG_MISSING can be stored, and the key then exists, but reading it back reports failure
  // because the same value marks an absent key.
  ASSERT_TRUE(reg_put_int("S", "Max", 0, REG_MISSING));
  EXPECT_TRUE(reg_get_int("s", "neg", 0, value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(reg_get_int("S", "Max", 0, value));  // the missing marker itself

  // With REG_DELETE the read hands over the value and removes the key in one call.
  EXPECT_TRUE(reg_get_int("S", "Neg", REG_DELETE, value));
  EXPECT_FALSE(reg_get_int("S", "Neg", 0, value));

  ASSERT_TRUE(reg_put_string("S", "Name", 0, "abcdef"));
  char buf[4];
  // size goes in as the capacity, 4, and comes out as the characters copied without the
  // terminator, 3. The key is deleted although the buffer took only "abc" of "abcdef".
  std::int32_t size = sizeof buf;
  EXPECT_TRUE(reg_get_string("S", "Name", REG_DELETE, size, buf));
  EXPECT_EQ(size, 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(keys_of("S"), std::vector<std::string>{"Max"});

  EXPECT_FALSE(reg_put_string("S", "Bad", 0, "two\nlines"));
  // A null key removes the whole section, here the remaining "Max".
  ASSERT_TRUE(reg_put_string("S", nullptr, 0, nullptr));
  EXPECT_TRUE(keys_of("S").empty());
  EXPECT_FALSE(fs::exists("global.reg"));
}

TEST_F(RegTest, KeyAtWalksTheSectionInOrderWithABoundedCopy) {
  global("Campaigns\\One", "Path", "Campaigns\\One");
  global("Campaigns\\One", "Dir", "1");
  global("Campaigns\\One", "01BAIABCDE", "First strike");
  // Six bytes take five characters and the terminator, so "01BAIABCDE" arrives as "01BAI" and the
  // call still succeeds.
  char name[6];
  const char* expected[] = {"Path", "Dir", "01BAI"};  // the long key cut to the buffer
  for (std::int32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(reg_key_at("campaigns\\one", REG_GLOBAL, i, name, sizeof name));
    EXPECT_STREQ(name, expected[i]);
  }
  EXPECT_FALSE(reg_key_at("Campaigns\\One", REG_GLOBAL, 3, name, sizeof name));
  EXPECT_FALSE(reg_key_at("Campaigns\\One", 0, 0, name, sizeof name));  // local.reg has none

  // Only the entries within the first 2048 characters are seen: 28 bytes each
  // ("Key000=" and 20 letters, and its NUL) leave room for 73.
  for (int i = 0; i < 80; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "Key%03d", i);
    ASSERT_TRUE(reg_put_string("Long", key, 0, "abcdefghijklmnopqrst"));
  }
  char long_name[16];
  // 73 entries take 73 * 28 = 2044 characters and a 74th would end at 2072, so index 72 is the
  // last one seen although 80 were written.
  ASSERT_TRUE(reg_key_at("Long", 0, 72, long_name, sizeof long_name));
  EXPECT_STREQ(long_name, "Key072");
  EXPECT_FALSE(reg_key_at("Long", 0, 73, long_name, sizeof long_name));
}

TEST_F(RegTest, LaunchBlockCrossesFromShellToSimulator) {
  global("Campaigns\\One", "Dir", "2");
  global("Campaigns\\One", "Ted", "5");
  ASSERT_TRUE(write_sim_request(request("Campaigns\\One\\03CAS")));

  SimMission mission;
  StoreLoadout loadout;
  MissionChoice choice;
  ASSERT_EQ(read_sim_mission(mission, loadout, choice), LaunchBlock::present);
  EXPECT_EQ(mission.Play_Mode, 2);
  EXPECT_EQ(mission.Ammo, 1);
  EXPECT_EQ(mission.Threat, 1);
  EXPECT_EQ(choice.campaign, 2);
  EXPECT_EQ(choice.mission, 3);
  EXPECT_EQ(choice.terrain_set, 5);
  // Weapon w goes to store type {9,0,8,2,1,6,7,3,5,4}[w]; the pod (7) counts 7 on one store.
  const std::int32_t types[kPylons] = {9, 0, 8, 2, 1, 6, 7, 3, 5, 4};
  // The types are a permutation of 0 to 9, so no two pylons add to the same counts entry. Pylon 2
  // carries weapon 2 as type 8 with 12 stores; pylon 6 asks for 16 of weapon 6, type 7, and gets
  // one store counting 7.
  for (int i = 0; i < kPylons; ++i) {
    EXPECT_EQ(loadout.pylon_type[i], types[i]) << i;
    EXPECT_EQ(loadout.pylon_count[i], types[i] == 7 ? 1 : 10 + i) << i;
    EXPECT_EQ(loadout.counts[types[i]], types[i] == 7 ? 7 : 10 + i) << i;
  }
  // Only the keys the shell takes back stay.
  EXPECT_EQ(keys_of("Sim Data"), (std::vector<std::string>{"Mission", "Ammo", "Q17"}));
}

TEST_F(RegTest, IncompleteLaunchBlockGivesTheDefaults) {
  ASSERT_TRUE(write_sim_request(request("NoFolder")));
  // A null value deletes the key, which leaves the block one quantity short.
  ASSERT_TRUE(reg_put_string("Sim Data", "Qty9", 0, nullptr));
  SimMission mission;
  StoreLoadout loadout;
  MissionChoice choice;
  choice.mission = 4;
  EXPECT_EQ(read_sim_mission(mission, loadout, choice), LaunchBlock::missing);
  EXPECT_EQ(mission.Play_Mode, 1);
  EXPECT_EQ(mission.mission, 4);
  EXPECT_EQ(mission.Threat, 2);
  // The default loadout by pylon. counts is kept per store type, so type 0 on pylons 3 and 6 has
  // one total of 6, and type 8 on pylons 4 and 5 has 2.
  const std::int32_t types[kPylons] = {9, 1, 2, 0, 8, 8, 0, 2, 1, 10};
  for (int i = 0; i < kPylons; ++i) EXPECT_EQ(loadout.pylon_type[i], types[i]);
  EXPECT_EQ(loadout.counts[0], 6);
  EXPECT_EQ(loadout.counts[8], 2);
  // The keys read before the gap are gone.
  std::int32_t v = 0;
  EXPECT_FALSE(reg_get_int("Sim Data", "Play_Mode", 0, v));
  EXPECT_FALSE(reg_get_int("Sim Data", "Threat", 0, v));
  EXPECT_TRUE(reg_get_int("Sim Data", "Ammo", 0, v));
}

TEST_F(RegTest, MissionPathChoosesCampaignMissionAndTerrain) {
  global("Campaigns\\One", "Dir", "2");
  global("Campaigns\\Far", "Dir", "21");
  global("Campaigns\\Training", "Dir", "3");
  global("Campaigns\\Nodir", "Path", "x");
  // A campaign chosen by number has no folder to go by and is looked up through this list. Two and
  // One share Dir 2, but the list names Two, so its Ted of 7 comes out as the terrain set.
  global("Campaign List", "Campaign1", "Two");
  global("Campaigns\\Two", "Dir", "2");
  global("Campaigns\\Two", "Ted", "7");
  struct Case {
    const char* name;
    const char* path;
    std::int16_t cmd_campaign, cmd_mission;
    LaunchBlock status;
    std::int16_t campaign, mission;
    std::int32_t terrain;
  };
  // The mission comes from the second character of the last path part: "12BAI" gives 2, and
  // "0xBAI" is bad because of the x. In the training folder 5 becomes 8. Without Ted the terrain
  // set equals the campaign number, as with One, whose 2 gives 2. A Dir of 21 is refused, as is a
  // tail of one character.
  const Case cases[] = {
      {"units digit of the key", "Campaigns\\One\\12BAI", -1, -1, LaunchBlock::present, 2, 2, 2},
      {"training folder", "Campaigns\\TRAINING\\05CAS", -1, -1, LaunchBlock::present, 3, 8, 3},
      {"no backslash", "flat", -1, -1, LaunchBlock::present, 1, 0, 1},
      {"no backslash keeps command line", "flat", -1, 6, LaunchBlock::present, 1, 6, 1},
      {"missing Dir is 1", "Campaigns\\Nodir\\04AI ", -1, -1, LaunchBlock::present, 1, 4, 1},
      {"command-line campaign", "ignored", 2, 3, LaunchBlock::present, 2, 3, 7},
      {"digit that is not one", "Campaigns\\One\\0xBAI", -1, -1, LaunchBlock::bad, -1, -1, 0},
      {"tail too short", "Campaigns\\One\\0", -1, -1, LaunchBlock::bad, -1, -1, 0},
      {"campaign past the volume table", "Campaigns\\Far\\01BAI", -1, -1, LaunchBlock::bad, -1, -1, 0},
  };
  for (const Case& c : cases) {
    // The read consumes the block, so a new one is written for each path.
    ASSERT_TRUE(write_sim_request(request(c.path)));
    SimRequest block;
    MissionChoice choice;
    choice.campaign = c.cmd_campaign;
    choice.mission = c.cmd_mission;
    const MissionChoice before = choice;
    EXPECT_EQ(read_sim_data(block, choice), c.status) << c.name;
    if (c.status == LaunchBlock::present) {
      EXPECT_EQ(choice.campaign, c.campaign) << c.name;
      EXPECT_EQ(choice.mission, c.mission) << c.name;
      EXPECT_EQ(choice.terrain_set, c.terrain) << c.name;
    } else {
      EXPECT_EQ(choice.campaign, before.campaign) << c.name;
    }
  }
  SimRequest block;
  // A campaign and mission given by number also rewrite the block's path, from the listed folder
  // and the mission in two digits.
  MissionChoice choice{2, 3, 0};
  ASSERT_TRUE(write_sim_request(request("ignored")));
  (void)read_sim_data(block, choice);
  EXPECT_STREQ(block.Mission, "Campaigns\\Two\\03");
}

TEST_F(RegTest, ResultsCrossFromSimulatorToShellAndLeaveOnlyTheMission) {
  ASSERT_TRUE(write_sim_request(request("flat")));
  SimMission mission;
  StoreLoadout loadout;
  MissionChoice choice;
  ASSERT_EQ(read_sim_mission(mission, loadout, choice), LaunchBlock::present);

  struct Case {
    std::int32_t play_mode;
    bool won;
    std::int8_t result;
  };
  // A win gives 3 in play mode 2 and 2 in modes 1 and 0; a loss gives 0.
  const Case cases[] = {{2, true, 3}, {1, true, 2}, {0, true, 2}, {2, false, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(write_sim_request(request("flat")));
    SimResult sent;
    sent.Score = -250;
    sent.Status = 1;
    for (int i = 0; i < kKillClasses; ++i) sent.Kills[i] = i * 3;
    const std::array<std::uint8_t, kGoalBytes> goals{};
    ASSERT_TRUE(mission_end_store(sent, c.play_mode, c.won, goals));
    SimResult got;
    ASSERT_TRUE(read_sim_results(got));
    EXPECT_EQ(got.Score, -250);
    EXPECT_EQ(got.Status, 1);
    EXPECT_EQ(got.Kills[7], 21);
    EXPECT_EQ(got.Result, c.result);
    EXPECT_EQ(got.Ammo, 1);
    EXPECT_EQ(got.Q17, 0);
    // Mission, and the loadout keys the simulator would have consumed.
    EXPECT_EQ(keys_of("Sim Data").front(), "Mission");
  }
  // The last round already took the results, so a second read finds none.
  SimResult none;
  EXPECT_FALSE(read_sim_results(none));
}

TEST_F(RegTest, MissionEndWritesThePilotsGoalBytes) {
  PilotStatus status;
  std::strcpy(status.Pilot, "Ace");
  // mission_end_store receives no pilot name; it finds the pilot through this status, which must
  // be stored first.
  status.Campaign = 1;
  status.Mission = 2;
  ASSERT_TRUE(write_status(status));
  PilotRecord shell_side;
  shell_side.Score = 900;
  shell_side.BData = 4;
  shell_side.Kills[2] = 5;
  ASSERT_TRUE(write_pilot_record("Ace", RegSide::shell, shell_side));

  std::array<std::uint8_t, kGoalBytes> goals{};
  for (int i = 0; i < kGoalBytes; ++i) goals[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(mission_end_store(SimResult{}, 2, true, goals));

  PilotRecord back;
  ASSERT_TRUE(read_pilot_record("ace", RegSide::shell, back));
  EXPECT_EQ(back.Score, 900);
  EXPECT_EQ(back.Kills[2], 5);
  EXPECT_EQ(back.BData, 4);  // the simulator leaves the shell's key alone
  // Four goal bytes go into one integer, lowest byte first: 0x00, 0x07, 0x0E and 0x15 give
  // 0x150E0700.
  EXPECT_EQ(back.Data[0], 0x150E0700);
  std::array<std::uint8_t, kGoalBytes> unpacked{};
  unpack_goal_bytes(back, unpacked);
  EXPECT_EQ(unpacked, goals);

  // A pilot without a section gets one with zero counters.
  std::strcpy(status.Pilot, "Rookie");
  ASSERT_TRUE(write_status(status));
  ASSERT_TRUE(mission_end_store(SimResult{}, 2, false, goals));
  PilotRecord rookie;
  ASSERT_TRUE(read_pilot_record("Rookie", RegSide::simulator, rookie));
  EXPECT_EQ(rookie.Score, 0);
  EXPECT_EQ(rookie.Data[9], static_cast<std::int32_t>(0x110A03FCu));
  std::int32_t bdata = 0;
  EXPECT_FALSE(reg_get_int("Pilots\\Rookie", "BData", 0, bdata));

  // No pilot (quick mission): no pilot section is made.
  status.Pilot[0] = '\0';
  ASSERT_TRUE(write_status(status));
  ASSERT_TRUE(mission_end_store(SimResult{}, 0, true, goals));
  EXPECT_TRUE(keys_of("Pilots\\").empty());
}

// Each record step reads local.reg once and replaces it at most once, and a
// step interrupted while writing leaves the file as it was.
TEST_F(RegTest, EachRecordStepReplacesTheFileOnce) {
  PilotStatus status;
  std::strcpy(status.Pilot, "Ace");
  struct Step {
    const char* name;
    bool (*run)();
    std::uint64_t replacements;
  };
  // The steps are plain function pointers, so their lambdas cannot capture; a static can be used
  // without capture.
  static PilotStatus s_status;
  s_status = status;
  // The order matters: the block read needs the block before it, and the results read needs the
  // mission end. The preferences read must fail because nothing was saved yet. Reads that consume
  // keys cost one replacement for all their deletions together.
  const Step steps[] = {
      {"status", [] { return write_status(s_status); }, 1},
      {"launch block", [] { return write_sim_request(request("NoFolder")); }, 1},
      {"launch block read", [] {
         SimRequest block;
         MissionChoice choice;
         return read_sim_data(block, choice) == LaunchBlock::present;
       }, 1},
      {"preferences read", [] { SimPreferences p; return !read_preferences(p); }, 0},
      {"preference save", [] { return save_preferences(SimPreferences{}, SimSwitches{}, false); }, 1},
      {"mission end", [] {
         const std::array<std::uint8_t, kGoalBytes> goals{};
         return mission_end_store(SimResult{}, 2, true, goals);
       }, 1},
      {"results read", [] { SimResult r; return read_sim_results(r); }, 1},
  };
  for (const Step& step : steps) {
    const std::uint64_t before = platform::profile_replacement_count();
    EXPECT_TRUE(step.run()) << step.name;
    EXPECT_EQ(platform::profile_replacement_count() - before, step.replacements) << step.name;
  }
  EXPECT_EQ(keys_of("Sim Data"), std::vector<std::string>{"Mission"});

  const auto file_bytes = [] {
    std::ifstream in("local.reg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = file_bytes();
  platform::profile_fail_writes_after(40);
  const std::array<std::uint8_t, kGoalBytes> goals{1, 2, 3};
  EXPECT_FALSE(mission_end_store(SimResult{}, 2, true, goals));
  // -1 turns the simulated write failure off again, which later tests in the same process depend
  // on.
  platform::profile_fail_writes_after(-1);
  EXPECT_EQ(file_bytes(), before);
}

TEST_F(RegTest, PreferencesOfBothProgramsShareOneSection) {
  ShellPreferences shell;
  EXPECT_FALSE(read_shell_preferences(shell));
  shell = ShellPreferences{0x57, 7, 2, 4, 2, 4, 4, 1, 0, 1};
  ASSERT_TRUE(write_shell_preferences(shell));

  SimPreferences sim;
  ASSERT_TRUE(read_preferences(sim));
  EXPECT_EQ(sim.Flags, 0x57);
  EXPECT_EQ(sim.Music, 7);
  EXPECT_EQ(sim.Latency, 12);
  EXPECT_EQ(sim.JoyMinX, -1);
  EXPECT_EQ(sim.JoyMaxR, -1);
  sim.Haze = 1;
  sim.JoyMinY = 100;
  ASSERT_TRUE(write_preferences(sim));

  SimPreferences again;
  ASSERT_TRUE(read_preferences(again));
  EXPECT_EQ(again.JoyMinY, 100);
  EXPECT_EQ(again.JoyMinX, -1);
  ShellPreferences shell_again;
  ASSERT_TRUE(read_shell_preferences(shell_again));
  EXPECT_EQ(shell_again.Haze, 1);
  EXPECT_EQ(shell_again.Ammo, 1);

  SimPreferences now = again;
  now.Music = 99;  // the simulator carries Music, Time and Detail unchanged
  now.Shape = 0;
  SimSwitches switches;
  switches.sound = true;
  switches.speech = true;
  // Flags are rebuilt from the switches, not taken from now, and true as the last argument drops
  // the speech bit although speech is on.
  ASSERT_TRUE(save_preferences(now, switches, true));
  ASSERT_TRUE(read_preferences(again));
  EXPECT_EQ(again.Music, 7);
  EXPECT_EQ(again.Shape, 0);
  EXPECT_EQ(again.Flags, PREF_SOUND);

  // All 256 flag bytes must survive the trip through the switches, otherwise saving would alter
  // settings nobody touched. With true the speech bit alone is cleared.
  for (std::int32_t flags = 0; flags < 256; ++flags) {
    EXPECT_EQ(preference_flags(preference_switches(flags), false), flags);
    EXPECT_EQ(preference_flags(preference_switches(flags), true), flags & ~PREF_SPEECH);
  }
}

TEST_F(RegTest, BestTablesRoundTrip) {
  TopEntry entry;
  std::strcpy(entry.Pilot, "Ace");
  entry.Score = 12345;
  entry.Status = 2;
  entry.Kills[0] = 9;
  ASSERT_TRUE(write_top_mission(3, entry, "Valley Raid"));
  ASSERT_TRUE(write_top_campaign(9, entry));
  TopEntry got;
  char title[30];
  ASSERT_TRUE(read_top_mission(3, got, title, sizeof title));
  EXPECT_STREQ(got.Pilot, "Ace");
  EXPECT_STREQ(title, "Valley Raid");
  EXPECT_EQ(got.Score, 12345);
  ASSERT_TRUE(read_top_campaign(9, got));
  EXPECT_EQ(got.Kills[0], 9);
  EXPECT_FALSE(read_top_campaign(0, got));
  EXPECT_EQ(keys_of("Top Mission\\M3").front(), "Mission");
}

}  // namespace
