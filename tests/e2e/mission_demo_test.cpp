// Whole demo missions in the headless backend: the mission starts from the
// demo data, runs its world step, ends, stores its results and hands over to
// the front end; a damaged or missing scenario ends the run cleanly.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kSim = IRONVALE_BIN_DIR "/q17sim";
const std::filesystem::path kDemo = IRONVALE_BIN_DIR "/mkdemo";

using Section = std::map<std::string, std::string>;

void make_demo(SimHarness& h) {
  const std::string command = kDemo.string() + " " + h.directory().string() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// A single mission of the demo campaign at threat 2 (no threat step on the points).
SimRequest single_mission() {
  SimRequest r;
  r.Play_Mode = 1;
  r.Threat = 2;
  std::snprintf(r.Mission, sizeof r.Mission, "%s", "Campaigns\\Iron Ridge\\00BAIAACAB");
  return r;
}

void remove_scenario(const SimHarness& h) { std::filesystem::remove(h.directory() / "cmp1" / "s0.sss"); }

constexpr std::int32_t kWheelHeight = 154;

// Climb out, then push the nose down into the ground.
const std::vector<std::string> kDive = {"2 key 9 down",    "3 key 9 up",      "80 key DOWN down",
                                       "110 key DOWN up", "300 key UP down", "400 key UP up"};

// The demo's own scripted pilot of a mission.
std::vector<std::string> demo_pilot(const SimHarness& h, int mission = 0) {
  std::ifstream in(h.directory() / ("pilot" + std::to_string(mission) + ".script"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

enum class Pilot { none, demo, dive };

HarnessResult fly_first_light(SimHarness& h, Pilot pilot, std::int64_t frames) {
  make_demo(h);
  h.write_launch_block(single_mission());
  const std::vector<std::string> lines = pilot == Pilot::demo ? demo_pilot(h)
                                         : pilot == Pilot::dive ? kDive
                                                                : std::vector<std::string>{};
  for (const std::string& line : lines) h.script(line);
  h.limit_frames(frames);
  return h.run(kSim, {});
}

HarnessResult fly_first_light(SimHarness& h) { return fly_first_light(h, Pilot::none, 300); }

TEST(DemoMission, FirstLightWaitsOnTheRunwayForItsPilot) {
  SimHarness h;
  const HarnessResult r = fly_first_light(h);
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  ASSERT_EQ(r.flights.size(), 300u) << "the mission must not end by itself";
  EXPECT_EQ(r.flights.back().z, kWheelHeight);
  EXPECT_EQ(r.flights.back().speed, 0);
  const Section result = read_profile_section(h.directory() / "local.reg", "Sim Data");
  EXPECT_EQ(result.at("Score"), "0");  // nothing done yet
  EXPECT_EQ(result.at("Status"), "0");
  EXPECT_EQ(result.at("Result"), "0");
  EXPECT_EQ(result.at("Kills0"), "0");
}

TEST(DemoMission, TwoRunsLeaveIdenticalResults) {
  SimHarness first, second;
  const HarnessResult a = fly_first_light(first, Pilot::demo, 1400);
  const HarnessResult b = fly_first_light(second, Pilot::demo, 1400);
  EXPECT_EQ(a.exit_status, b.exit_status);
  EXPECT_EQ(a.frames.size(), b.frames.size());
  EXPECT_EQ(read_profile_section(first.directory() / "local.reg", "Sim Data"),
            read_profile_section(second.directory() / "local.reg", "Sim Data"));
}

TEST(DemoMission, TheDemoPilotFliesTheSortieToAWin) {
  SimHarness h;
  const HarnessResult r = fly_first_light(h, Pilot::demo, 1400);
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
  EXPECT_EQ(r.frames.size(), 1302u) << "the end menu's Enter ends the mission";
  ASSERT_FALSE(r.flights.empty());
  const auto highest = std::max_element(r.flights.begin(), r.flights.end(),
                                        [](const HarnessFlight& a, const HarnessFlight& b) { return a.y < b.y; });
  EXPECT_GT(highest->y - r.flights.front().y, 17500) << "the checkpoint lies 20000 north";
  EXPECT_LT(std::abs(r.flights.back().y - r.flights.front().y), 3000) << "back over the field";
  const Section result = read_profile_section(h.directory() / "local.reg", "Sim Data");
  EXPECT_EQ(result.at("Score"), "1500");  // checkpoint 500 + return 1000 at threat 2
  EXPECT_EQ(result.at("Status"), "0");
  EXPECT_EQ(result.at("Result"), "2");  // a single mission won
  const Section pilot = read_profile_section(h.directory() / "local.reg", "Pilots\\Demo Pilot");
  EXPECT_EQ(pilot.at("Data0"), "257");  // both final goals of mission 0 met
}

// Two ways to lose: a crash ends the mission by itself; the time limit runs
// out with the player never leaving the runway (a coarse clock step gets
// there in fewer frames) and the end menu opens on the failed objectives.
TEST(DemoMission, ACrashOrTheClockLosesTheSortie) {
  struct Loss {
    const char* how;
    Pilot pilot;
    std::int64_t ticks, frames;
    std::size_t flown_below;  // frames of flight before the mission stopped it
    const char* status;
  };
  for (const Loss& loss : {Loss{"crash", Pilot::dive, 60, 700, 450, "2"}, Loss{"clock", Pilot::none, 240, 2600, 2400, "0"}}) {
    SCOPED_TRACE(loss.how);
    SimHarness h;
    h.ticks_per_frame(loss.ticks);
    const HarnessResult r = fly_first_light(h, loss.pilot, loss.frames);
    EXPECT_EQ(r.exit_status, 1) << r.standard_error;
    EXPECT_LT(r.flights.size(), loss.flown_below);
    const Section result = read_profile_section(h.directory() / "local.reg", "Sim Data");
    EXPECT_EQ(result.at("Status"), loss.status);
    EXPECT_EQ(result.at("Result"), "0");
    EXPECT_EQ(result.at("Score"), "0");
  }
}

// The other two missions under the demo's pilots, in the demo's campaign
// play at threat 1 (500 points off). Mission 2's convoy drives into the
// guns' reach: a pilot who strikes but does not come home loses it (over the
// demo's terrain the convoy comes into reach after about 4100 frames).
TEST(DemoMission, TheLaterMissionsCanBeWonAndLost) {
  struct Flight {
    int mission;
    std::size_t strike_only;  // fly only this many lines of the pilot (0: all)
    const char* score;
    const char* result;
  };
  for (const Flight& f : {Flight{1, 0, "1000", "3"}, Flight{2, 0, "2500", "3"}, Flight{2, 14, "1000", "0"}}) {
    SCOPED_TRACE("mission " + std::to_string(f.mission) + " lines " + std::to_string(f.strike_only));
    SimHarness h;
    make_demo(h);
    // The goals, not the guns' luck: the pilots fly straight through the
    // guns' reach, so these runs take no damage.
    SimRequest request;
    request.Play_Mode = 2;
    request.Threat = 1;
    request.Q17 = 1;
    std::snprintf(request.Mission, sizeof request.Mission, "%s", "Campaigns\\Iron Ridge\\00BAIAACAB");
    h.write_launch_block(request);
    std::vector<std::string> pilot = demo_pilot(h, f.mission);
    ASSERT_FALSE(pilot.empty());
    if (f.strike_only != 0) pilot.resize(f.strike_only);
    for (const std::string& line : pilot) h.script(line);
    h.limit_frames(6000);
    const HarnessResult r = h.run(kSim, {"-C1", "-S" + std::to_string(f.mission)});
    EXPECT_EQ(r.exit_status, 1) << r.standard_error;
    EXPECT_LT(r.flights.size(), 6000u) << "the objectives are decided before the frame limit";
    const Section result = read_profile_section(h.directory() / "local.reg", "Sim Data");
    EXPECT_EQ(result.at("Score"), f.score);
    EXPECT_EQ(result.at("Result"), f.result);
    EXPECT_EQ(result.at("Status"), "0");
  }
}

TEST(DemoMission, CampaignMissionWritesTheWonResult) {
  SimHarness h;
  make_demo(h);  // its launch block: campaign 1, mission 0, threat 1
  for (const std::string& line : demo_pilot(h)) h.script(line);
  h.limit_frames(1400);
  const HarnessResult r = h.run(kSim, {});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  const Section result = read_profile_section(h.directory() / "local.reg", "Sim Data");
  EXPECT_EQ(result.at("Result"), "3");
  EXPECT_EQ(result.at("Score"), "1000");  // 1500 points less the threat-1 step of 500
}

// Full throttle, then Q opens the end menu (the goals are still open) and
// Enter there ends the mission: the run stops by its keys long before the
// frame limit.
TEST(DemoMission, EndMenuKeysEndTheMissionWithItsResults) {
  SimHarness h;
  make_demo(h);
  h.write_launch_block(single_mission());
  for (const char* line : {"2 key 9 down", "3 key 9 up", "20 key Q down", "21 key Q up", "30 key ENTER down",
                           "31 key ENTER up"}) {
    h.script(line);
  }
  h.limit_frames(300);
  const HarnessResult r = h.run(kSim, {});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  EXPECT_GE(r.frames.size(), 31u);
  EXPECT_LE(r.frames.size(), 33u);
  ASSERT_FALSE(r.flights.empty()) << r.standard_error;
  EXPECT_EQ(r.flights.back().throttle, 256);
  EXPECT_GT(r.flights.back().y, r.flights.front().y);  // rolling down the runway
  const Section result = read_profile_section(h.directory() / "local.reg", "Sim Data");
  // Nothing is done yet: no points, not won, not crashed.
  EXPECT_EQ(result.at("Score"), "0");
  EXPECT_EQ(result.at("Result"), "0");
  EXPECT_EQ(result.at("Status"), "0");
}

TEST(DemoMission, MissingScenarioIsLookedForOnTheCdAndEndsBeforeAnyFrame) {
  SimHarness h;
  make_demo(h);
  remove_scenario(h);
  h.answer_boxes({"cancel"});
  const HarnessResult r = h.run(kSim, {"-C1", "-S0"});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].text, "Please insert the Ironvale CD");
  EXPECT_TRUE(r.frames.empty());
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
}

TEST(DemoMission, DamagedScenarioIsASystemAssert) {
  SimHarness h;
  make_demo(h);
  const std::filesystem::path file = h.directory() / "cmp1" / "s0.sss";
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);  // inside the last table
  const HarnessResult r = h.run(kSim, {"-C1", "-S0"});
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  ASSERT_EQ(r.boxes.size(), 1u) << r.standard_error;
  EXPECT_EQ(r.boxes[0].caption, "System Assert");
  EXPECT_EQ(r.boxes[0].text, "File = SNARIO\\nLine = 360\\ngetdata");
  EXPECT_TRUE(r.frames.empty());
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
}

// The scene file missing from the campaign folder and from the product CD,
// or holding a name that no NUL ends within 19 characters.
TEST(DemoMission, AMissingOrDamagedSceneFileIsASystemAssert) {
  for (const bool missing : {true, false}) {
    SimHarness h;
    make_demo(h);
    const std::filesystem::path scene = h.directory() / "cmp1" / "S0.dat";
    if (missing) {
      std::filesystem::remove(scene);
      const std::filesystem::path disc = h.directory() / "disc";
      std::filesystem::create_directories(disc / "Q17_II");
      std::ofstream(disc / "label.txt") << "IRONVALE_CD\n";
      h.set_env("IRONVALE_CD_FOLDER", disc.string());
    } else {
      std::ofstream(scene, std::ios::binary) << "twenty.characters.xx";
    }
    const HarnessResult r = h.run(kSim, {"-C1", "-S0"});
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    ASSERT_EQ(r.boxes.size(), 1u) << r.standard_error;
    EXPECT_EQ(r.boxes[0].caption, "System Assert");
    const std::string& text = r.boxes[0].text;
    EXPECT_EQ(text.rfind("File = SCENE\\nLine = 212\\n", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "S0.dat") << text;
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  }
}

}  // namespace
