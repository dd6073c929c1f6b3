// A whole run of the real q17sim over a firing range: the player flies in
// over armour and a gun, fires the cannon, drops a bomb, launches rockets and
// a missile, releases chaff and flares, is shot at and hit, and destroys
// ground units; the kills reach the results in local.reg.

#include "SNARIO.h"
#include "harness.h"
#include "scenario_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kSim = IRONVALE_BIN_DIR "/q17sim";
const std::filesystem::path kDemo = IRONVALE_BIN_DIR "/mkdemo";

WorldObject unit(std::uint8_t type, std::int32_t x, std::int32_t y) {
  WorldObject o;
  o.type = type;
  o.kind = object_types[type].kind;
  o.position = IntPoint3(x, y, 0);
  o.flags = WO_ACTIVE | WO_WEAPONS_FREE;
  o.state = WO_STATE_IDLE;
  o.route_point = WO_NO_POINT;
  o.target_slot = -1;
  o.ammo = 20;
  return o;
}

// The player starts at 2500, heading north over a column of tanks, with a
// gun beside them; a timer nobody arms keeps the mission open.
Scenario firing_range() {
  Scenario s;
  s.objects.push_back(WorldObject{});
  WorldObject player;
  player.kind = object_types[0].kind;
  player.flags = WO_ACTIVE;
  player.route_point = -1;
  s.objects.push_back(player);
  s.route_points = {IntPoint3(0, 0, 2500)};
  s.start = PlayerStart{0, 0, 0, 0};
  for (const std::int32_t y : {9000, 9700, 10400, 11100, 11800, 12500, 15000, 15400}) {
    s.objects.push_back(unit(25, (y / 700 % 2) * 300, y));
    s.side1_list.push_back(static_cast<std::uint16_t>(s.objects.size() - 1));
  }
  WorldObject gun = unit(37, 1500, 8000);
  gun.engagement = WO_AA_MODE;
  s.objects.push_back(gun);
  s.side1_list.push_back(static_cast<std::uint16_t>(s.objects.size() - 1));
  s.timers = {TimerRecord{0, 0, 60000}};
  const std::uint16_t never = scenario_add_goal(s, goal::timer_expired(0));
  s.objectives.push_back(ObjectiveRecord{never, never, scenario_add_message(s, "Done."),
                                         scenario_add_message(s, "Failed."), 100, 0, 0});
  s.final_goals = {never, GOAL_NONE, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  return s;
}

struct RangeRun {
  HarnessResult result;
  std::vector<std::string> events;  // "what a b" in order
  std::map<std::string, std::string> sim_data;
};

RangeRun fly_the_range() {
  SimHarness h;
  const std::string command = kDemo.string() + " " + h.directory().string() + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string why;
  EXPECT_TRUE(write_scenario_file(h.directory() / "cmp1" / "s0.sss", firing_range(), why)) << why;
  SimRequest r;
  r.Play_Mode = 1;
  r.Threat = 2;
  std::snprintf(r.Mission, sizeof r.Mission, "%s", "Campaigns\\Iron Ridge\\00BAIAACAB");
  const int load[10] = {0, 4, 3, 1, 6, 6, 1, 3, 4, 10};  // Sidewinder, MK 84, MK 82, Maverick, rockets, ECM
  const int qty[10] = {2, 1, 2, 3, 1, 1, 3, 2, 1, 1};
  for (int i = 0; i < 10; ++i) {
    r.Load[i] = static_cast<std::int8_t>(load[i]);
    r.Qty[i] = qty[i];
  }
  h.write_launch_block(r);
  // The cannon, chaff and a flare, rockets (Y) and a missile (H: a Maverick
  // with no target) at the far tanks, a bomb (E: MK 82) on the column.
  const std::pair<int, const char*> presses[] = {{60, "C"},  {65, "F"},         {70, "Y"},  {75, "BACKSPACE"},
                                                 {85, "H"},  {90, "BACKSPACE"},  {150, "E"}, {160, "BACKSPACE"}};
  h.script("20 key SPACE down");
  h.script("45 key SPACE up");
  for (const auto& [frame, key] : presses) {
    h.script(std::to_string(frame) + " key " + key + " down");
    h.script(std::to_string(frame + 1) + " key " + key + " up");
  }
  h.set_env("Q17_REPORT", "1");
  h.ticks_per_frame(60);
  h.limit_frames(500);
  RangeRun run;
  run.result = h.run(kSim, {"-s"});
  std::istringstream err(run.result.standard_error);
  std::string line;
  while (std::getline(err, line)) {
    if (line.rfind("COMBAT ", 0) != 0) continue;
    std::istringstream words(line.substr(7));
    std::string step, what, a, b;
    words >> step >> what >> a >> b;
    run.events.push_back(what + " " + a + " " + b);
  }
  run.sim_data = read_profile_section(h.directory() / "local.reg", "Sim Data");
  return run;
}

std::int32_t count(const RangeRun& run, const std::string& prefix) {
  std::int32_t n = 0;
  for (const std::string& e : run.events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

std::int32_t kills(const RangeRun& run) {
  std::int32_t n = 0;
  for (std::int32_t k = 0; k < 8; ++k) n += std::atoi(run.sim_data.at("Kills" + std::to_string(k)).c_str());
  return n;
}

TEST(CombatDemo, ThePlayerFightsTheRangeAndTheKillsReachTheResults) {
  const RangeRun run = fly_the_range();
  ASSERT_EQ(run.result.exit_status, 1) << run.result.standard_error;
  EXPECT_TRUE(run.result.boxes.empty()) << run.result.standard_error;
  EXPECT_GT(count(run, "cannon "), 0);
  EXPECT_GT(count(run, "player_launch 2 "), 0) << "a bomb";
  EXPECT_GT(count(run, "player_launch 7 "), 0) << "rockets";
  EXPECT_GT(count(run, "player_launch 0 "), 0) << "a missile";
  EXPECT_GT(count(run, "chaff "), 0);
  EXPECT_GT(count(run, "flare "), 0);
  EXPECT_GT(count(run, "damage 5 "), 0) << "hits from the gun";
  EXPECT_GT(count(run, "rwr "), 0);
  EXPECT_GT(count(run, "blast_kill "), 0);
  EXPECT_EQ(kills(run), count(run, "dead "));
  EXPECT_GT(kills(run), 0);

  const RangeRun again = fly_the_range();
  EXPECT_EQ(again.events, run.events);
  EXPECT_EQ(again.sim_data, run.sim_data);
}

}  // namespace
