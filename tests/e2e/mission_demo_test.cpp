// Whole demo missions in the headless backend: the mission starts from the
// demo data, runs its world step, ends, stores its results and hands over to
// the front end; a damaged or missing scenario ends the run cleanly.

#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kSim = IRONVALE_BIN_DIR "/q17sim";
const std::filesystem::path kDemo = IRONVALE_BIN_DIR "/mkdemo";

using Section = std::map<std::string, std::string>;

Section read_section(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  Section keys;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inside = line == "[" + name + "]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inside && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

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

HarnessResult fly_first_light(SimHarness& h) {
  make_demo(h);
  h.write_launch_block(single_mission());
  h.limit_frames(300);
  return h.run(kSim, {});
}

TEST(DemoMission, FirstLightRunsToItsResultsAndStartsTheFrontEnd) {
  SimHarness h;
  const HarnessResult r = fly_first_light(h);
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  EXPECT_TRUE(r.boxes.empty()) << r.standard_error;
  EXPECT_EQ(r.starts, std::vector<std::string>{"q17shell.exe"});
  EXPECT_EQ(r.frames.size(), 300u);
  const Section result = read_section(h.directory() / "local.reg", "Sim Data");
  // Both objectives held (300 + 200 points), nothing destroyed, a single mission won.
  EXPECT_EQ(result.at("Score"), "500");
  EXPECT_EQ(result.at("Status"), "0");
  EXPECT_EQ(result.at("Result"), "2");
  EXPECT_EQ(result.at("Kills0"), "0");
}

TEST(DemoMission, TwoRunsLeaveIdenticalResults) {
  SimHarness first, second;
  const HarnessResult a = fly_first_light(first);
  const HarnessResult b = fly_first_light(second);
  EXPECT_EQ(a.exit_status, b.exit_status);
  EXPECT_EQ(a.frames.size(), b.frames.size());
  EXPECT_EQ(read_section(first.directory() / "local.reg", "Sim Data"),
            read_section(second.directory() / "local.reg", "Sim Data"));
}

TEST(DemoMission, CampaignMissionWritesTheWonResult) {
  SimHarness h;
  make_demo(h);  // its launch block: campaign 1, mission 0, threat 1
  h.limit_frames(300);
  const HarnessResult r = h.run(kSim, {});
  EXPECT_EQ(r.exit_status, 1) << r.standard_error;
  const Section result = read_section(h.directory() / "local.reg", "Sim Data");
  EXPECT_EQ(result.at("Result"), "3");
  EXPECT_EQ(result.at("Score"), "0");  // 500 points less the threat-1 step of 500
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
  const Section result = read_section(h.directory() / "local.reg", "Sim Data");
  // The airfield is held by then (300 points), the convoy not yet through.
  EXPECT_EQ(result.at("Score"), "300");
  EXPECT_EQ(result.at("Result"), "0");  // not won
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

}  // namespace
