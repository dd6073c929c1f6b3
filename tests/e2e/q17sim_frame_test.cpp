// Whole runs of the real q17sim in the headless backend: exit codes, the
// hand-off to the shell, the command-line options and the frame pacing.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each test sets up a SimHarness with data files, stored preferences, a launch block, scripted
// events and box answers, then runs the real program once and checks the HarnessResult. All of
// that setup has to come before run(), which covers the whole life of the process. The result ties
// the exit status to what happened on the way: 1 goes with handing over to the shell, 255 with
// leaving for the desktop, and 0 with a failed start or a saved option. Most tests pass "-s"
// because a run without a launch block needs at least one word.
const std::filesystem::path kSim = IRONVALE_BIN_DIR "/q17sim";

// Fills a launch request for the tests that start without command-line words. snprintf cuts the
// name to the size of Mission and always terminates it.
SimRequest quick_mission() {
  SimRequest request;
  request.Play_Mode = 0;
  request.Threat = 2;
  std::snprintf(request.Mission, sizeof request.Mission, "%s", "quick");
  return request;
}

TEST(Q17SimRun, MissionEndQuitsWithOneAndStartsTheShell) {
  SimHarness h;
  h.install_minimal_data();
  h.write_launch_block(quick_mission());
  h.limit_frames(5);
  // The word list can stay empty because the launch block is there; without the block the same
  // call ends in the assert box tested further down.
  const HarnessResult r = h.run(kSim, {});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  EXPECT_EQ(r.frames.size(), 5u);
  // Reading the launch block and storing the mission's end: one replacement
  // of local.reg each.
  EXPECT_EQ(r.store_replacements, 2);
}

TEST(Q17SimRun, ShellExeInTheWorkingDirectoryIsPreferred) {
  SimHarness h;
  h.install_minimal_data();
  const std::filesystem::path shell = h.directory() / "shell";
  // The file on disk is called "shell" while the recorded start is "shell.exe". Copying /bin/true
  // gives a real executable that ends at once if it is started.
  std::filesystem::copy_file("/bin/true", shell);
  h.limit_frames(1);
  const HarnessResult r = h.run(kSim, {"-s"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.starts, std::vector<std::string>{"shell.exe"});
}

TEST(Q17SimRun, QuitMessageQuitsWithOne) {
  SimHarness h;
  h.install_minimal_data();
  // No frame limit is set here, so the scripted quit is what ends the run. The upper bound of 4
  // frames below shows that it took effect promptly.
  h.script("3 quit");
  const HarnessResult r = h.run(kSim, {"-s"});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  ASSERT_FALSE(r.frames.empty());
  EXPECT_LE(r.frames.size(), 4u);
}

TEST(Q17SimRun, ClosingTheWindowAsksAndYesExitsToTheDesktop) {
  SimHarness h;
  h.install_minimal_data();
  h.script("3 close");
  // Answers are used in order: the close at 3 gets "no" and the close at 6 gets "yes". There is no
  // frame limit, so the run depends on the second close to end.
  h.answer_boxes({"no", "yes"});
  h.script("6 close");
  const HarnessResult r = h.run(kSim, {"-s"});
  EXPECT_EQ(r.exit_status, 255) << r.standard_error;  // -1 as a Linux parent sees it
  EXPECT_TRUE(r.starts.empty());
  ASSERT_EQ(r.boxes.size(), 2u);
  // Both closes have to ask the same question; a refusal must not change the next prompt.
  EXPECT_EQ(r.boxes[0].text, r.boxes[1].text);
  EXPECT_GE(r.frames.size(), 5u);  // No kept the mission running
}

TEST(Q17SimRun, CancelledCdPromptQuitsWithOneAndStartsTheShell) {
  SimHarness h;  // no local campaign data: the CD is asked for
  h.answer_boxes({"cancel"});
  // "-s" excuses the missing launch block, which leaves the CD prompt as the single box of the
  // run.
  const HarnessResult r = h.run(kSim, {"-s"});
  EXPECT_EQ(r.exit_status, 1);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].text, "Please insert the Ironvale CD");
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  EXPECT_TRUE(r.frames.empty());
}

TEST(Q17SimRun, MissingLaunchBlockWithoutWordsIsASystemAssert) {
  SimHarness h;
  h.install_minimal_data();
  const HarnessResult r = h.run(kSim, {});
  EXPECT_EQ(r.exit_status, 0);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].caption, "System Assert");
  // The doubled backslashes stand for a literal backslash and n in the recorded text, not for line
  // breaks.
  EXPECT_EQ(r.boxes[0].text, "File = MAIN\\nLine = 117\\nRegistry values not set!");
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  EXPECT_TRUE(r.frames.empty());
}

TEST(Q17SimRun, AnyWordExcusesTheMissingLaunchBlock) {
  SimHarness h;
  h.install_minimal_data();
  h.limit_frames(2);
  const HarnessResult r = h.run(kSim, {"-x"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
}

// One form of the option: the word, the text of its box, and the state of the Direct Sound bit
// expected in the stored flags afterwards.
struct DirectSoundCase {
  const char* word;
  const char* text;
  bool bit_set;
};

TEST(Q17SimRun, DirectSoundOptionSavesTheSwitchAndEndsWithZero) {
  // One word is in lower case and the other in upper case, so both spellings of the letter are
  // covered.
  const DirectSoundCase cases[] = {
      {"-d0", "Has been Disabled.", false},
      {"-D1", "Is now Enabled.", true},
  };
  for (const DirectSoundCase& c : cases) {
    SCOPED_TRACE(c.word);
    SimHarness h;
    h.install_minimal_data();
    SimPreferences prefs;
    // The stored bit starts as the opposite of the expected one. With "-d0" it is set beforehand
    // and must be clear afterwards, so a run that saved nothing would fail.
    prefs.Flags = c.bit_set ? PREF_SOUND : PREF_SOUND | PREF_DIRECT_SOUND;
    h.write_preferences(prefs);
    const HarnessResult r = h.run(kSim, {c.word});
    EXPECT_EQ(r.exit_status, 0);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].caption, "Direct Sound");
    EXPECT_EQ(r.boxes[0].text, c.text);
    EXPECT_TRUE(r.starts.empty());
    EXPECT_TRUE(r.frames.empty());
    SimPreferences saved;
    ASSERT_TRUE(h.read_preferences(saved));
    EXPECT_EQ((saved.Flags & PREF_DIRECT_SOUND) != 0, c.bit_set);
    // Changing one switch must leave the other flag bits alone.
    EXPECT_NE(saved.Flags & PREF_SOUND, 0);
  }
}

// A set of words and one entry of the reported start state. Words that affect several entries are
// repeated, one case for each key.
struct OptionCase {
  std::vector<std::string> words;
  const char* key;
  const char* value;
};

TEST(Q17SimRun, OptionsReachTheStartState) {
  // Later words win over earlier ones: "-l" followed by "-h" gives 640x480. Numbers outside the
  // known range are not all treated alike: "-C0" turns into campaign -1, while "-C25" is kept as
  // 25.
  const OptionCase cases[] = {
      {{"-l"}, "render", "320x240"},
      {{"-l", "-h"}, "render", "640x480"},
      {{"-s"}, "sound", "0"},
      {{"-s"}, "speech", "0"},
      {{"-x"}, "sound", "1"},
      {{"-C2", "-S3"}, "campaign", "2"},
      {{"-C2", "-S3"}, "mission", "3"},
      {{"-C2", "-S3"}, "track", "6"},  // campaign 2, mission 3
      {{"-C0"}, "campaign", "-1"},
      {{"-S9"}, "track", "-1"},        // no column for mission 9
      {{"-C1", "-S8"}, "track", "0"},
      {{"-C25"}, "current", "25"},  // no such campaign volume: none is asked for
  };
  for (const OptionCase& c : cases) {
    std::string label;
    for (const std::string& w : c.words) label += w + " ";
    SCOPED_TRACE(label + c.key);
    SimHarness h;
    h.install_minimal_data();
    // The missions the cases start (campaign 1 holds -1, 0).
    for (const auto& [campaign, mission] : {std::pair{2, 3}, std::pair{25, -1}, std::pair{1, 9}, std::pair{1, 8}})
      h.install_mission(campaign, mission);
    SimPreferences prefs;
    // Sound and speech are stored as on, so the "0" in the "-s" cases can only come from the word,
    // and the "-x" case shows that another word leaves sound on.
    prefs.Flags = PREF_SOUND | PREF_SPEECH;
    h.write_preferences(prefs);
    h.limit_frames(1);
    const HarnessResult r = h.run(kSim, c.words);
    EXPECT_EQ(r.exit_status, 1) << r.standard_error;
    EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
    // The key is required first because at() throws on a missing one, which would hide the error
    // output.
    ASSERT_EQ(r.start_state.count(c.key), 1u) << r.standard_error;
    EXPECT_EQ(r.start_state.at(c.key), c.value);
  }
}

TEST(Q17SimRun, LowResolutionPreferenceOpensThe320Volume) {
  SimHarness h;
  h.install_local_campaign();
  h.install_flight_data();
  h.install_mission(1, -1);
  // The volumes are listed by hand because the resolution decides which one is opened. The words
  // do not include "-l", so the stored flag alone has to select 320.vol.
  h.install_volumes({"320.vol", "sim.vol", "cmp1.vol"});  // no 640.vol: asking would fail
  SimPreferences prefs;
  prefs.Flags = PREF_LOW_RES;
  h.write_preferences(prefs);
  h.limit_frames(1);
  const HarnessResult r = h.run(kSim, {"-s"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
  EXPECT_EQ(r.start_state.at("render"), "320x240");
}

// One way for a run to end, with the words, scripted events and box answers that lead there.
struct KeptPreferencesCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> script;
  std::vector<std::string> answers;
};

// Only the paths that change a preference save them: -s is for one run, and a
// machine without a joystick keeps the stored joystick bit.
TEST(Q17SimRun, ARunLeavesTheStoredPreferencesAsTheyWere) {
  const KeptPreferencesCase cases[] = {
      {"frame limit with -s", {"-s"}, {}, {}},
      {"quit message", {"-x"}, {"3 quit"}, {}},
      {"exit to the desktop", {"-s"}, {"3 close"}, {"yes"}},
  };
  SimPreferences stored;
  stored.Flags = 0x57;
  stored.Music = 3, stored.Time = 1, stored.Shape = 2, stored.Detail = 4, stored.Texture = 1, stored.Haze = 3;
  stored.Latency = 20;
  // The eight joystick limits all differ, so a mix-up of two axes or of a minimum and a maximum
  // would show in the comparison.
  stored.JoyMinX = 10, stored.JoyMinY = 11, stored.JoyMinT = 12, stored.JoyMinR = 13;
  stored.JoyMaxX = 900, stored.JoyMaxY = 901, stored.JoyMaxT = 902, stored.JoyMaxR = 903;
  // Flattens the sixteen fields into a vector, so that one comparison covers them and a failure
  // prints both sets of values. A new preference has to be added here to be checked.
  const auto fields = [](const SimPreferences& p) {
    return std::vector<std::int32_t>{p.Flags,   p.Music,   p.Time,    p.Shape,   p.Detail,  p.Texture,
                                     p.Haze,    p.Latency, p.JoyMinX, p.JoyMinY, p.JoyMinT, p.JoyMinR,
                                     p.JoyMaxX, p.JoyMaxY, p.JoyMaxT, p.JoyMaxR};
  };
  for (const KeptPreferencesCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimHarness h;
    h.install_minimal_data();
    h.write_preferences(stored);
    for (const std::string& line : c.script) h.script(line);
    h.answer_boxes(c.answers);
    // The limit ends the first case and lies beyond the scripted events at 3 in the other two.
    h.limit_frames(5);
    const HarnessResult r = h.run(kSim, c.words);
    // A run that died early would also leave the preferences unchanged, so an orderly quit is
    // required first.
    ASSERT_FALSE(r.quits.empty()) << r.standard_error;
    SimPreferences after;
    ASSERT_TRUE(h.read_preferences(after));
    EXPECT_EQ(fields(after), fields(stored));
  }
}

// The ticks the clock advances per frame, and the factor and elapsed time the program should
// derive from them.
struct PacingCase {
  std::int64_t ticks_per_frame;
  std::int32_t factor;
  std::int32_t elapsed;
};

TEST(Q17SimRun, FrameFactorFollowsTheTicksPerFrame) {
  // A factor of 256 stands for 60 ticks, so 30 ticks give 30 * 256 / 60 = 128. A frame lasts at
  // least 20 ticks: 10 becomes 20, and 20 * 256 / 60 is 85 rounded down. At the long end, 600
  // ticks are cut to 511 and the factor stops at 512.
  const PacingCase cases[] = {
      {60, 256, 60}, {30, 128, 30}, {10, 85, 20}, {120, 512, 120}, {600, 512, 511},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.ticks_per_frame);
    SimHarness h;
    h.install_minimal_data();
    h.ticks_per_frame(c.ticks_per_frame);
    h.limit_frames(3);
    const HarnessResult r = h.run(kSim, {"-s"});
    ASSERT_EQ(r.frames.size(), 3u) << r.standard_error;
    EXPECT_EQ(r.frames[0].factor, 64);  // the first frame runs before any is measured
    EXPECT_EQ(r.frames[1].factor, c.factor);
    EXPECT_EQ(r.frames[2].factor, c.factor);
    // The time measured in one frame sets the factor of the next, so elapsed is checked on frame 0
    // and the factor from frame 1 on.
    EXPECT_EQ(r.frames[0].elapsed, c.elapsed);
  }
}

TEST(Q17SimRun, SameScriptGivesTheSameRecord) {
  const auto run_once = [] {
    SimHarness h;
    h.install_minimal_data();
    // "-C3" without a mission word starts mission -1, so that is the one to install.
    h.install_mission(3, -1);
    h.script("2 key F1 down");
    h.script("3 key F1 up");
    h.script("4 move 100 120");
    h.script("6 quit");
    return h.run(kSim, {"-s", "-C3"});
  };
  const HarnessResult a = run_once();
  const HarnessResult b = run_once();
  EXPECT_EQ(a.exit_status, b.exit_status);
  // Comparing the whole error output is stricter than comparing selected fields: a single
  // differing line fails the test.
  EXPECT_EQ(a.standard_error, b.standard_error);
  // Two runs that both failed before the first frame would also be equal, so at least one frame is
  // required.
  EXPECT_FALSE(a.frames.empty());
}

TEST(Q17SimRun, RunsInARealWindowUnderTheSdlBackend) {
  const std::filesystem::path runner = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(runner)) GTEST_SKIP() << "no virtual X server";
  SimHarness h;
  h.install_minimal_data();
  h.set_env("IRONVALE_BACKEND", "sdl");
  h.set_env("SDL_VIDEODRIVER", "x11");
  h.set_env("ASAN_OPTIONS", "detect_leaks=0");
  // The program runs as a child of xvfb-run, and "-a" lets that pick a free display number, so
  // parallel runs do not collide.
  h.set_launcher({runner.string(), "-a"});
  h.limit_frames(10);
  const HarnessResult r = h.run(kSim, {"-s"});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  ASSERT_EQ(r.frames.size(), 10u) << r.standard_error;
  EXPECT_EQ(r.frames[0].factor, 64);
  EXPECT_GE(r.frames[1].factor, 85);  // paced by the real clock: at least the shortest frame
}

}  // namespace
