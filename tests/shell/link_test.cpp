/*
 * Exercises the shell's link to its simulator: default preferences from the CPU text, stored
 * results, CD music, and the launch and return. State passes from one Link to the next through
 * what is stored, which startup() reads, so a test writes its input first and then starts a new
 * Link. The music tests use an invented disc and an output that reports into file-level variables.
 * A launch ends the process, so those tests install an exit hook that throws Ended and catch it to
 * look at the outcome.
 */
#include "LINK.h"

#include "platform/cdaudio.h"
#include "platform/process.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh working directory with its own settings folder.
class LinkTest : public ::testing::Test {
 protected:
  // The folder name joins process id and test name, so parallel runs stay apart, and leftovers are
  // removed first. The working directory moves there because tests create files by relative path,
  // such as cmp1/s0.dat.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           (std::string("link_test_") + std::to_string(platform::current_process_id()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "windows");
    fs::current_path(dir_);
    platform::set_profile_system_folder(dir_ / "windows");
  }
  // The disc, output and sink are shared by the whole process, so they are reset for the next
  // test. The working directory is restored before the folder it pointed to is deleted.
  void TearDown() override {
    platform::cd_use_no_drive();
    platform::cd_set_output(nullptr);
    platform::cd_set_notify_sink(nullptr);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // ASSERT_TRUE returns from this helper only; after a failure the calling test still runs on.
  void set_cpu(const char* cpu) const {
    ASSERT_TRUE(platform::profile_write_string(dir_ / "windows" / "BRACKMOOR.INI", "Config", "CPU", cpu));
  }

  fs::path old_cwd_;
  fs::path dir_;
};

TEST(LinkDefaults, MachineClassFromTheCpuText) {
  struct Case {
    const char* cpu;
    int machine_class;
  };
  // The number after the name separates classes 2 and 3: 90 gives 2, while 100 and 133 give 3. A
  // Pentium without a number counts as 2, and an empty text as 0.
  const Case cases[] = {
      {"", 0},           {"Intel 486DX2", 1}, {"Pentium Pro 200", 3}, {"Pentium 133", 3},
      {"Pentium 90", 2}, {"Pentium", 2},      {"Pentium ", 2},        {"Pentium 100MHz", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(cpu_class(c.cpu), c.machine_class) << c.cpu;

  struct Prefs {
    int machine_class;
    std::int32_t flags, level;
  };
  // Class 2 drops bit 0x08 from the lower classes' flags and adds 0x40; class 3 adds 0x10 to that,
  // giving 0x57.
  const Prefs prefs[] = {{0, 0x0F, 0}, {1, 0x0F, 0}, {2, 0x47, 2}, {3, 0x57, 4}};
  for (const Prefs& p : prefs) {
    const ShellPreferences d = default_preferences(p.machine_class, false, false);
    EXPECT_EQ(d.Flags, p.flags) << p.machine_class;
    EXPECT_EQ(d.Shape, p.level) << p.machine_class;
    EXPECT_EQ(d.Texture, p.level) << p.machine_class;
    EXPECT_EQ(d.Haze, p.level) << p.machine_class;
    EXPECT_EQ(d.Music, 7);
    EXPECT_EQ(d.Detail, 2);
    EXPECT_EQ(d.Threat, 1);
  }
  // With both switches true, class 3 gets bit 0x08 back: 0x57 becomes 0x5F.
  EXPECT_EQ(default_preferences(3, true, true).Flags, 0x5F);
}

TEST_F(LinkTest, FirstStartWritesDefaultPreferencesFromTheMachine) {
  set_cpu("Pentium 133");
  Link link(LinkHost{});
  link.startup();
  EXPECT_TRUE(link.isFirstStart());
  EXPECT_EQ(link.getPreferences()->Flags, 0x57);
  // Read back from storage, not from the link, to show that startup() also wrote the defaults.
  // Haze 4 is the level of class 3.
  ShellPreferences stored;
  ASSERT_TRUE(read_shell_preferences(stored));
  EXPECT_EQ(stored.Haze, 4);

  // Stored preferences win over the machine's defaults.
  set_cpu("486");
  Link again(LinkHost{});
  again.startup();
  EXPECT_EQ(again.getPreferences()->Flags, 0x57);
}

TEST_F(LinkTest, ResultsDecideReturningAndTheCampaign) {
  struct Case {
    std::int8_t result, status;
    bool goes_on;
  };
  // Only result 3 with status 0 lets the campaign go on; the same result with status 2 does not.
  const Case cases[] = {{3, 0, true}, {2, 0, false}, {3, 2, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SimResult r;
    r.Result = c.result;
    r.Status = c.status;
    r.Score = 77;
    // Written again for each case, because startup() takes the stored result away.
    ASSERT_TRUE(write_sim_result(r));
    static int loads = 0;
    // A static lets the hook count without a capture, but it is initialised only once, so each
    // case resets it.
    loads = 0;
    LinkHost host;
    host.load_top_tables = [] { ++loads; };
    Link link(host);
    link.startup();
    EXPECT_FALSE(link.isFirstStart());
    // int{} makes the 8-bit values print as numbers instead of characters.
    EXPECT_EQ(link.campaignGoesOn(), c.goes_on) << int{c.result} << "/" << int{c.status};
    EXPECT_EQ(link.getSimResult()->Score, 77);
    EXPECT_EQ(loads, 1);
  }
  Link fresh(LinkHost{});
  fresh.startup();  // the results were taken
  EXPECT_TRUE(fresh.isFirstStart());
}

// The tracks handed to the audio output, by their lengths (disc track n lasts n seconds).
std::vector<std::int64_t> g_played;
// Stands for the end of playback: a test sets it to true, finished() reports it, and the next
// play() clears it.
bool g_ended = false;
std::vector<std::uintptr_t> g_notified;

// The platform layer takes ownership of this object, so what it records goes into the file-level
// variables, where tests can still read it.
class Recording final : public platform::CdOutput {
 public:
  // Each call replaces the log, so g_played holds the latest request only. Dividing the length by
  // 1000 gives back the disc track number.
  void play(std::span<const platform::CdTrack> tracks, std::int64_t) override {
    g_played.clear();
    for (const auto& t : tracks) g_played.push_back(t.length_ms / 1000);
    g_ended = false;
  }
  void stop() override {}
  bool finished() override { return g_ended; }
};

void use_disc(bool data_track, int audio_tracks, std::optional<std::string> label) {
  std::vector<platform::CdTrack> tracks;
  if (data_track) tracks.push_back({false, 1000, {}});
  for (int i = 0; i < audio_tracks; ++i) {
    // The size is read before the push, so the length follows the position on the disc: after a
    // data track, the first audio track is number 2 and lasts 2000 ms.
    tracks.push_back({true, static_cast<std::int64_t>(tracks.size() + 1) * 1000, {}});
  }
  platform::cd_use_tracks(tracks, std::move(label));
  platform::cd_set_output(std::make_unique<Recording>());
  platform::cd_set_notify_sink([](std::uintptr_t w, std::uint32_t, std::uint32_t, std::int32_t) {
    g_notified.push_back(w);
  });
}

TEST_F(LinkTest, PlaysAudioTracksToTheNextOrToTheEnd) {
  struct Case {
    const char* name;
    bool data_track;
    std::int32_t index;
    std::vector<std::int64_t> played;  // disc tracks
  };
  // The index counts audio tracks from 0, so the disc track is index + 1, and one more after a
  // data track: index 3 gives 4 or 5. One entry in the list means that playback does not run into
  // the following track.
  const Case cases[] = {
      {"last of five plays to the end", false, 4, {5}},
      {"fourth stops at the fifth", false, 3, {4}},
      {"after a data track, the second last stops", true, 3, {5}},
      {"after a data track, the last plays to the end", true, 4, {6}},
      {"first audio track after the data track", true, 0, {2}},
  };
  for (const Case& c : cases) {
    use_disc(c.data_track, 5, std::nullopt);
    Link link(LinkHost{});
    // Five in every case, as the data track is not counted.
    EXPECT_EQ(link.trackCount(), 5) << c.name;
    g_played.clear();
    EXPECT_EQ(link.playTrack(c.index), platform::CD_OK) << c.name;
    EXPECT_EQ(g_played, c.played) << c.name;
    link.stopMusic();
  }
  platform::cd_use_no_drive();
  Link link(LinkHost{});
  EXPECT_NE(link.playTrack(0), platform::CD_OK);
  EXPECT_EQ(link.trackCount(), 0);
  EXPECT_FALSE(link.mediaPresent());
}

TEST_F(LinkTest, DataTrackFromTheTrackTypeOrTheProductLabel) {
  struct Case {
    bool data_track;
    int audio;
    std::optional<std::string> label;
    std::int32_t offset;
  };
  // The result is an offset, 1 when the disc opens with a data track. Both rows with a label still
  // give 0.
  const Case cases[] = {
      {true, 3, std::nullopt, 1},
      {false, 3, "IRONVALE_CD", 0},  // the disc answers: its answer holds
      {false, 0, "IRONVALE_CD", 0},  // no disc, no label
  };
  for (const Case& c : cases) {
    use_disc(c.data_track, c.audio, c.label);
    Link link(LinkHost{});
    link.detectDataTrack();
    EXPECT_EQ(link.dataTrack(), c.offset);
  }
}

TEST_F(LinkTest, EndOfTrackMovesToTheNextAndWraps) {
  use_disc(false, 3, std::nullopt);
  LinkHost host;
  host.main_window = 42;
  Link link(host);
  link.getPreferences()->Flags = PREF_CD_MUSIC;
  link.getPreferences()->Music = 1;
  link.nextTrack();  // nothing plays: nothing moves
  EXPECT_EQ(link.getPreferences()->Music, 1);

  g_notified.clear();
  ASSERT_EQ(link.playTrack(1), platform::CD_OK);
  g_ended = true;
  // The service call notices the end and notifies the window given in the host, 42. The sink only
  // records this, so the test calls nextTrack() itself.
  platform::cd_service();
  ASSERT_EQ(g_notified, std::vector<std::uintptr_t>{42});
  link.nextTrack();
  EXPECT_EQ(link.getPreferences()->Music, 2);
  EXPECT_EQ(g_played, std::vector<std::int64_t>{3});
  // Index 2 is the last of three tracks, so the next is index 1, disc track 2, and not index 0.
  link.nextTrack();
  EXPECT_EQ(link.getPreferences()->Music, 1);  // round to the track after the first
  EXPECT_EQ(g_played, std::vector<std::int64_t>{2});

  link.stopMusic();
  g_notified.clear();
  // After stopMusic() even a finished output must send no notification, or the music would move on
  // by itself.
  g_ended = true;
  platform::cd_service();
  EXPECT_TRUE(g_notified.empty());
}

TEST_F(LinkTest, ResumeNeedsMusicOnAndTheLocalData) {
  use_disc(false, 3, std::nullopt);
  Link link(LinkHost{});
  link.getPreferences()->Flags = PREF_CD_MUSIC;
  link.getPreferences()->Music = 0;
  g_played.clear();
  link.resumeMusic();
  EXPECT_TRUE(g_played.empty());
  fs::create_directories("cmp1");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // music is resumed.
  std::ofstream("cmp1/s0.dat") << "x";
  link.resumeMusic();
  EXPECT_EQ(g_played, std::vector<std::int64_t>{1});
  link.stopMusic();
  // The data file is still there, so the cleared flag alone keeps the music silent.
  link.getPreferences()->Flags = 0;
  g_played.clear();
  link.resumeMusic();
  EXPECT_TRUE(g_played.empty());
}

// Thrown by the exit hook in place of ending the process; carries the exit code to the test.
struct Ended {
  std::int32_t code;
};

// The whole hand-off: the link writes the launch block and starts a stand-in
// simulator, which leaves its results; a new link finds them at start-up.
TEST_F(LinkTest, HandOffToAStandInSimulatorAndBack) {
  const fs::path stand_in = fs::path(IRONVALE_BIN_DIR) / "fakesim";
  if (!fs::exists(stand_in)) GTEST_SKIP() << "build the fakesim tool first";
  // The link in the working directory has no extension, though the start is recorded as
  // q17sim.exe.
  fs::create_symlink(stand_in, "q17sim");
  ASSERT_TRUE(reg_put_string("Campaigns\\Iron Ridge", "Dir", REG_GLOBAL, "1"));
  ASSERT_TRUE(reg_put_string("Campaigns\\Iron Ridge", "Ted", REG_GLOBAL, "1"));
  PilotStatus status;
  std::strcpy(status.Pilot, "Ace");
  ASSERT_TRUE(write_status(status));

  static std::vector<std::string> calls;
  calls.clear();
  LinkHost host;
  host.hide_main_window = [] { calls.emplace_back("hide"); };
  host.close_animation = [] { calls.emplace_back("animation"); };
  host.shell_shutdown = [] { calls.emplace_back("shutdown"); };
  host.application_error = [](int) { calls.emplace_back("error"); };
  auto* link = new Link(host);
  link->startup();
  SimRequest& request = *link->getSimData();
  request.Play_Mode = 2;
  request.Threat = 2;
  request.Ammo = 1;
  for (int i = 0; i < kPylons; ++i) {
    request.Load[i] = 1;
    request.Qty[i] = 4;
  }
  std::strcpy(request.Mission, "Campaigns\\Iron Ridge\\03CAS");

  platform::clear_start_records();
  platform::set_exit_hook([](std::int32_t code) { throw Ended{code}; });
  try {
    link->startSimulator();
    // Reached only if startSimulator() comes back without asking for the process to end.
    FAIL() << "the hand-off returned";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 0);
  }
  platform::set_exit_hook(nullptr);
  delete link;  // the shell's shut-down would have
  // Checks the order as well as the calls: the window is hidden first, the shutdown comes last,
  // and no error is shown.
  EXPECT_EQ(calls, (std::vector<std::string>{"hide", "animation", "shutdown"}));
  const auto starts = platform::start_records();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].name, "q17sim.exe");
  ASSERT_NE(starts[0].pid, 0);
  // Waiting matters: the simulator must have left its results before the new link looks for them.
  EXPECT_EQ(platform::wait_for_program(starts[0].pid), 1);

  Link back(host);
  back.startup();
  EXPECT_FALSE(back.isFirstStart());
  EXPECT_TRUE(back.campaignGoesOn());
  const SimResult& got = *back.getSimResult();
  EXPECT_EQ(got.Result, 3);
  // The sum is 10304; its three values sit in separate decimal places, so a wrong one can be told
  // from the total.
  EXPECT_EQ(got.Score, 10000 * 1 + 100 * 3 + 4);
  EXPECT_EQ(got.Kills[0], 2);  // the threat it read
  EXPECT_EQ(got.Ammo, 1);
  PilotRecord pilot;
  ASSERT_TRUE(read_pilot_record("Ace", RegSide::shell, pilot));
  EXPECT_EQ(pilot.Data[0], 0x04030201);
}

TEST_F(LinkTest, FailedStartShowsTheErrorAndEndsWithOne) {
  static int errors = 0;
  errors = 0;
  LinkHost host;
  host.start_program = [](const char*) { return false; };
  // One number checks both count and code: the total is 1 only after a single call with code 0, as
  // any other code adds 100.
  host.application_error = [](int code) { errors += code == 0 ? 1 : 100; };
  Link link(host);
  platform::set_exit_hook([](std::int32_t code) { throw Ended{code}; });
  try {
    link.startSimulator();
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 1);
  }
  // The hook is global; left in place, it would throw from a later exit with nobody to catch it.
  platform::set_exit_hook(nullptr);
  EXPECT_EQ(errors, 1);
  // The link counts as launched even though the program did not start.
  EXPECT_TRUE(link.hasLaunched());
}

}  // namespace
