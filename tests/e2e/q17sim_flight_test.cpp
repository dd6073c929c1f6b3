// Whole runs of the real q17sim flying the demo aircraft under scripted keys.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSim = IRONVALE_BIN_DIR "/q17sim";
constexpr std::int32_t kGearHeight = 154;  // the wheels on the ground

// Full throttle, stick back to rotate and climb, a bank to the right and back.
HarnessResult scripted_flight() {
  SimHarness h;
  h.install_minimal_data();
  for (const char* line : {"2 key 9 down", "3 key 9 up", "80 key DOWN down", "110 key DOWN up",
                           "200 key RIGHT down", "215 key RIGHT up", "260 key LEFT down", "275 key LEFT up"}) {
    h.script(line);
  }
  h.ticks_per_frame(60);
  h.limit_frames(400);
  return h.run(kSim, {"-s"});
}

TEST(Q17SimFlight, ScriptedFlightTakesOffClimbsAndTurnsTheSameEveryRun) {
  const HarnessResult first = scripted_flight();
  ASSERT_EQ(first.exit_status, 1) << first.standard_error;
  EXPECT_TRUE(first.boxes.empty()) << first.standard_error;
  ASSERT_EQ(first.flights.size(), 400u) << first.standard_error;
  EXPECT_EQ(first.frames.size(), 400u);

  const std::vector<HarnessFlight>& f = first.flights;
  EXPECT_EQ(f.front().z, kGearHeight);  // a ground start at rest
  EXPECT_EQ(f.front().speed, 0);
  const auto airborne = std::find_if(f.begin(), f.end(), [](const HarnessFlight& s) { return s.z > kGearHeight; });
  ASSERT_NE(airborne, f.end()) << "never left the ground";
  EXPECT_GT(airborne->step, 80);   // not before the stick came back
  EXPECT_LT(airborne->step, 160);
  EXPECT_EQ(airborne->throttle, 256);
  const auto highest = std::max_element(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.z < b.z; });
  EXPECT_GT(highest->z, 500);
  EXPECT_LT(std::abs(f[199].heading - f[80].heading), 100);  // near straight until the bank
  EXPECT_GT(std::abs(f.back().heading - f[199].heading), 1000);
  EXPECT_EQ(f.back().roll, 0);  // and level again after it
  EXPECT_GT(f.back().y, f.front().y);

  const HarnessResult second = scripted_flight();
  ASSERT_EQ(second.flights.size(), f.size());
  for (std::size_t i = 0; i < f.size(); ++i) ASSERT_EQ(second.flights[i].line, f[i].line) << "step " << i;
}

TEST(Q17SimFlight, CalibrationAndJoystickSwitchSurviveTheRun) {
  SimHarness h;
  h.install_minimal_data();
  SimPreferences prefs;
  prefs.Flags = PREF_JOYSTICK | PREF_SKY;
  prefs.JoyMinX = 1000;
  prefs.JoyMaxX = 64000;
  prefs.JoyMinY = 2000;
  prefs.JoyMaxY = 63000;
  prefs.JoyMinT = 32768;  // never moved: not calibrated
  prefs.JoyMaxT = 60000;
  prefs.JoyMinR = -1;
  prefs.JoyMaxR = -1;
  h.write_preferences(prefs);
  h.limit_frames(3);
  const HarnessResult r = h.run(kSim, {"-s"});
  ASSERT_EQ(r.exit_status, 1) << r.standard_error;
  SimPreferences saved;
  ASSERT_TRUE(h.read_preferences(saved));
  EXPECT_EQ(saved.JoyMinX, 1000);
  EXPECT_EQ(saved.JoyMaxX, 64000);
  EXPECT_EQ(saved.JoyMinY, 2000);
  EXPECT_EQ(saved.JoyMaxY, 63000);
  // Leaving saves nothing: an axis never moved and a machine without a
  // joystick keep what was stored.
  EXPECT_EQ(saved.JoyMinT, 32768);
  EXPECT_EQ(saved.JoyMaxT, 60000);
  EXPECT_EQ(saved.JoyMinR, -1);
  EXPECT_NE(saved.Flags & PREF_JOYSTICK, 0);
  EXPECT_NE(saved.Flags & PREF_SKY, 0);
}

}  // namespace
