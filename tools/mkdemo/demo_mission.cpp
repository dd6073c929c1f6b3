// The demo campaign's missions: campaign 1, missions 0-2, each with its
// scenario (objects, routes, targets, objectives, triggers, texts), its
// scenery, its scene file and its shape list naming the demo's models; and
// the campaign volumes the simulator opens when they are missing.

#include "demo.h"

#include "demo_models.h"

#include "scenario_writer.h"
#include "scene_writer.h"
#include "shapelist_writer.h"
#include "volstrm.h"
#include "world_writer.h"

#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kShapeCount = 187;   // scenery, vehicles, wrecks, weapons, shots, debris
constexpr std::uint16_t kPlayerShape = 65;
constexpr std::uint16_t kStartPoint = 0;

// The mission clock runs 150 a nominal frame, about 1460 a second.
constexpr std::int32_t kClockPerMinute = 87000;
constexpr IntPoint3 kFirstLightCheckpoint{0, 20000, 0};  // z 0: any height counts
constexpr std::uint16_t kCheckpointRadius = 2500;
constexpr std::uint16_t kFieldRadius = 3000;
constexpr std::int32_t kFirstLightTime = 8 * kClockPerMinute;
constexpr IntPoint3 kRidgeLineStart{14000, -4000, 3000};
constexpr std::uint16_t kRidgeLineHeading = 0xD940;  // north-east, at the patrol
constexpr std::uint16_t kOverflyRange = 3500;          // in each axis: low and close
constexpr std::uint16_t kSightRange = 5000;           // the patrol seen
constexpr std::uint16_t kPatrolPoint = 2;              // where the patrol waits
constexpr std::int32_t kRidgeLineTime = 6 * kClockPerMinute;
constexpr std::int32_t kColdWindTime = 7 * kClockPerMinute;

WorldObject unit(std::uint8_t type, std::int32_t x, std::int32_t y, std::uint8_t route = 0) {
  WorldObject o;
  o.type = type;
  o.kind = object_types[type].kind;
  o.position = IntPoint3(x, y, 0);
  o.route = route;
  o.flags = WO_DORMANT;
  o.route_point = -1;
  return o;
}

void add_page(std::vector<TextRecord>& texts, Scenario& s, const std::string& text) {
  texts.push_back(TextRecord{scenario_add_text(s, text), 1, 0});
}

std::uint16_t add_target(Scenario& s, std::uint8_t kind, std::uint16_t index, const std::string& text) {
  s.targets.push_back(TargetRecord{kind, 0, 0, 0, scenario_add_text(s, text), index});
  return static_cast<std::uint16_t>(s.targets.size() - 1);
}

void add_objective(Scenario& s, std::uint16_t success, std::uint16_t failure, const std::string& won,
                   const std::string& lost, std::int16_t points) {
  s.objectives.push_back(ObjectiveRecord{success, failure, scenario_add_message(s, won),
                                         scenario_add_message(s, lost), points, 0, 0});
}

// The parts every demo mission shares: the player on the runway (route
// point 0, the field), an enemy patrol on a two-point route, a convoy truck
// and a bunker.
Scenario mission_base() {
  Scenario s;
  s.objects.push_back(WorldObject{});
  WorldObject player = unit(0, 0, 0);
  player.flags = WO_ACTIVE;
  s.objects.push_back(player);
  s.objects.push_back(unit(25, 30000, 8000, 0));  // 2, 3: T-72 patrol
  s.objects.push_back(unit(26, 30400, 8000, 0));
  s.objects.push_back(unit(10, -60000, 2000, 1));  // 4: our supply truck, driving east into the guns' reach
  s.objects.push_back(unit(58, 32000, 9000));     // 5: bunker
  s.route_points = {IntPoint3(0, 0, 0), IntPoint3(20000, 6000, 0), IntPoint3(30000, 8000, 0),
                    IntPoint3(26000, 4000, 0), IntPoint3(-60000, 2000, 0), IntPoint3(9000, 2000, 0)};
  s.route_point_list = {2, 3, 4, 5};
  s.route_target_list = {4};
  s.routes = {RouteRecord{0, 0x20, 2, 1, 0, 0}, RouteRecord{0, 0x40, 2, 0, 0, 2}};
  s.start = PlayerStart{kStartPoint, 0, 0, 0};
  s.side0_list = {4};  // the player is fired at as the player, never as a unit
  s.side1_list = {2, 3, 5};
  return s;
}

// A goal that is false until a trigger wakes it and true from then on: how
// a mission remembers that something happened once (a proximity goal is
// only true while the player is there).
std::uint16_t add_latch(Scenario& s) {
  return scenario_add_goal(s, goal::any({goal::single_play(), goal::campaign_play()}), 0, 0);
}

// The mission's clock: a timer armed at the start with the other opening
// actions; the goal that is true once it has run out.
std::uint16_t add_time_limit(Scenario& s, std::int32_t limit, std::initializer_list<std::uint16_t> opening) {
  s.timers.push_back(TimerRecord{0, 0, limit});
  const auto timer = static_cast<std::uint16_t>(s.timers.size() - 1);
  const std::uint16_t always = scenario_add_goal(s, goal::any({goal::single_play(), goal::campaign_play()}));
  std::vector<std::uint16_t> actions{action::arm_timer(timer)};
  actions.insert(actions.end(), opening);
  scenario_add_trigger(s, always, actions);
  return scenario_add_goal(s, goal::timer_expired(timer));
}

// Objective: done once `latch` is set, failed when `failed_first` (a goal)
// comes true before it.
void add_latched_objective(Scenario& s, std::uint16_t latch, std::uint16_t failed_first, const std::string& won,
                           const std::string& lost, std::int16_t points) {
  const std::uint16_t failed = scenario_add_goal(s, goal::all({goal::ref(failed_first), goal::negate(goal::ref(latch))}));
  add_objective(s, latch, failed, won, lost, points);
}

// A sortie: reach `there` (a goal: over a checkpoint, over a target), then
// come back over the field, both before `deadline` or `lost` (goals) come
// true. The return is the last objective, so it decides the win; a crash
// ends the mission before it. The latches are the mission's final goals.
struct Sortie {
  std::uint16_t there;
  std::uint16_t deadline;
  std::uint16_t lost;  // a second way to fail the return (losses), or GOAL_NONE
  std::string reached_text, missed_text, turn_back_text;
  std::int16_t points_there, points_back;
};

void add_sortie(Scenario& s, const Sortie& sortie) {
  const std::uint16_t reached = add_latch(s);
  // Over the field counts only after the first leg: the leg's trigger wakes it.
  const std::uint16_t over_field = scenario_add_goal(s, goal::point_near_object(kStartPoint, 1, kFieldRadius), 0, 0);
  scenario_add_trigger(s, sortie.there, {action::activate_goal(reached), action::activate_goal(over_field),
                                         action::message(scenario_add_message(s, sortie.turn_back_text))});
  const std::uint16_t returned = add_latch(s);
  scenario_add_trigger(s, over_field, {action::activate_goal(returned)});
  const std::uint16_t back_failed =
      sortie.lost == GOAL_NONE ? sortie.deadline
                               : scenario_add_goal(s, goal::any({goal::ref(sortie.deadline), goal::ref(sortie.lost)}));
  add_latched_objective(s, reached, sortie.deadline, sortie.reached_text, sortie.missed_text, sortie.points_there);
  add_latched_objective(s, returned, back_failed, "Back over the field.", "You did not make it back.",
                        sortie.points_back);
  s.final_goals = {reached, returned, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  s.closing_texts.push_back(TextRecord{returned, 0, 0});
}

// Mission 0: a first sortie from the runway: take off, fly north to the
// checkpoint and come back over the field inside the time limit. A crash or
// the clock loses it. No enemy covers the way.
Scenario mission_first_light() {
  Scenario s = mission_base();
  const auto checkpoint = static_cast<std::uint16_t>(s.route_points.size());
  s.route_points.push_back(kFirstLightCheckpoint);
  const std::uint16_t briefing = scenario_add_message(s, "Take off and fly north to the checkpoint.");
  const std::uint16_t deadline = add_time_limit(s, kFirstLightTime, {action::message(briefing)});
  add_sortie(s, {scenario_add_goal(s, goal::point_near_object(checkpoint, 1, kCheckpointRadius)), deadline, GOAL_NONE,
                 "Checkpoint reached.", "The checkpoint was not reached in time.",
                 "Checkpoint reached. Return to the field.", 500, 1000});
  add_page(s.opening_texts, s, "FIRST LIGHT\\Take off, fly north to the checkpoint\\and come back over the field.");
  add_page(s.closing_texts, s, "Sortie complete.\\Well flown, %p.");
  return s;
}

// Mission 1: an airborne start south-west of the tank patrol: find it (it
// wakes when the player comes in sight) and come home past the guns. Once
// the player's weapons fly, the first leg becomes destroying the patrol
// (goal::set_destroyed).
Scenario mission_ridge_line() {
  Scenario s = mission_base();
  s.start.start_point = static_cast<std::uint16_t>(s.route_points.size());
  s.route_points.push_back(kRidgeLineStart);
  s.start.heading = kRidgeLineHeading;
  const std::uint16_t patrol = scenario_add_set(s, {2, 3});
  const std::uint16_t shown = add_target(s, 2, patrol, "T-72 PATROL");
  const std::uint16_t briefing = scenario_add_message(s, "Tank patrol ahead on the ridge.");
  const std::uint16_t deadline =
      add_time_limit(s, kRidgeLineTime, {action::message(briefing), action::show_target(shown)});
  const std::uint16_t in_sight = scenario_add_goal(s, goal::point_near_object(kPatrolPoint, 1, kSightRange));
  scenario_add_trigger(s, in_sight, {action::activate(2), action::activate(3)});
  add_sortie(s, {in_sight, deadline, GOAL_NONE, "The patrol is found.", "The patrol was not found in time.",
                 "Patrol found. Head home.", 700, 800});
  add_page(s.opening_texts, s, "RIDGE LINE\\Find the tank patrol on the ridge\\and come home past the guns.");
  add_page(s.closing_texts, s, "The patrol is marked for the artillery.\\Good work, %p.");
  return s;
}

// Mission 2: a strike on the bunker behind the guns and the missile site,
// while our convoy drives east into the guns' reach (it gets there after
// about 2700 nominal frames): losing it before the return loses the
// mission. Once the player's weapons fly, the strike leg becomes destroying
// the bunker (goal::destroyed) and silencing the guns saves the convoy.
Scenario mission_cold_wind() {
  Scenario s = mission_base();
  const std::uint16_t bunker_shown = add_target(s, 1, 5, "BUNKER");
  const std::uint16_t briefing = scenario_add_message(s, "Strike the bunker. Keep it low.");
  const std::uint16_t deadline =
      add_time_limit(s, kColdWindTime, {action::message(briefing), action::show_target(bunker_shown), action::activate(4)});
  const std::uint16_t convoy_lost = scenario_add_goal(s, goal::destroyed(4));
  add_sortie(s, {scenario_add_goal(s, goal::objects_near(5, 1, kOverflyRange)), deadline, convoy_lost,
                 "The bunker is hit.", "The strike came too late.", "Bunker hit. Get out of there.", 1500, 1500});
  add_page(s.opening_texts, s,
           "COLD WIND\\Fly low over the bunker past the guns\\and the missile site, then come home.\\"
           "Our convoy is on the road: be quick.");
  add_page(s.closing_texts, s, "The bunker is out.\\Outstanding, %p.");
  return s;
}

std::vector<SceneryFileRecord> demo_scenery(std::int32_t mission) {
  return {
      {7, 0, 0, 0, IntPoint3(1000, -800, 0)},                        // hangar by the runway
      {11, 0, 0, 0x4000, IntPoint3(1400, -800, 0)},                  // guard tower
      {2, 0, 0, static_cast<std::int16_t>(mission * 0x1000), IntPoint3(32000, 9000, 0)},  // the bunker's site
      {1, 0, 0, 0, IntPoint3(0, 0, 40)},                             // runway marker keeps its height
  };
}

ShapeList demo_shape_list() {
  ShapeList list;
  list.player = kPlayerShape;
  list.kinds.assign(kShapeCount, 0);
  for (std::int32_t i = 0; i < kShapeCount; ++i) list.names.push_back(demomodels::model_for_index(i, kPlayerShape));
  return list;
}

// An entry-only volume for the campaign volumes the simulator opens.
bool write_entry_volume(const fs::path& path, const std::vector<std::string>& names, std::string& why) {
  VolumeRWStream volume;
  const std::uint8_t placeholder[4] = {0, 0, 0, 0};
  bool ok = volume.createVolume(path.string(), static_cast<std::uint32_t>(names.size() + 4), 256);
  for (const std::string& name : names) ok = ok && volume.addBytesByName(name, VolumeStored, placeholder);
  ok = volume.closeVolume() && ok;
  if (!ok) why = "cannot write " + path.string();
  return ok;
}

bool write_if_missing(const fs::path& path, std::string& why) {
  if (fs::exists(path)) return true;
  return write_entry_volume(path, {}, why);
}

}  // namespace

DEMO_WRITER(700, "mission") {
  std::error_code ec;
  const fs::path cmp = dir / "cmp1";
  fs::create_directories(cmp, ec);
  if (ec) {
    why = "cannot create " + cmp.string();
    return false;
  }
  const Scenario missions[] = {mission_first_light(), mission_ridge_line(), mission_cold_wind()};
  for (std::int32_t m = 0; m < 3; ++m) {
    const std::string n = std::to_string(m);
    if (!write_scenario_file(cmp / ("s" + n + ".sss"), missions[m], why)) return false;
    if (!write_world_file(cmp / ("s" + n + ".wld"), demo_scenery(m), why)) return false;
    if (!write_scene_file(cmp / ("S" + n + ".dat"), "ted.vol", "ted.hml", why)) return false;
    if (!write_shape_list(cmp / ("shape" + n + ".dat"), demo_shape_list(), why)) return false;
  }
  return write_if_missing(cmp / "lowted.vol", why) && write_if_missing(cmp / "ted.vol", why) &&
         write_if_missing(dir / "cmp1.vol", why) && write_if_missing(dir / "sim.vol", why);
}

// A scripted pilot for each mission, in the headless backend's input script
// form ("pilot<mission>.script"); a headless run.sh flies them and the
// end-to-end tests check that each still wins. Mission 0: full throttle,
// rotate and climb out north; past the checkpoint a bank and a pull turn it
// round and a bank the other way levels it; back over the field the end
// menu opens and Enter ends the mission. Mission 1 turns for home once the
// patrol is found; mission 2 levels off low, turns east for the bunker, and
// turns for home after it.
DEMO_WRITER(710, "pilots") {
  static const std::vector<std::string> kPilots[] = {
      {"2 key 9 down", "3 key 9 up", "80 key DOWN down", "110 key DOWN up", "600 key RIGHT down", "625 key RIGHT up",
       "630 key DOWN down", "680 key DOWN up", "682 key LEFT down", "707 key LEFT up", "1300 key ENTER down",
       "1301 key ENTER up"},
      {"520 key RIGHT down", "545 key RIGHT up", "550 key DOWN down", "606 key DOWN up", "608 key LEFT down",
       "633 key LEFT up", "1500 key ENTER down", "1501 key ENTER up"},
      {"2 key 9 down", "3 key 9 up", "80 key DOWN down", "110 key DOWN up", "200 key UP down", "205 key UP up",
       "250 key RIGHT down", "275 key RIGHT up", "280 key DOWN down", "303 key DOWN up", "305 key LEFT down",
       "330 key LEFT up", "340 key UP down", "346 key UP up", "1080 key RIGHT down", "1105 key RIGHT up",
       "1110 key DOWN down", "1156 key DOWN up", "1158 key LEFT down", "1183 key LEFT up", "2300 key ENTER down",
       "2301 key ENTER up"},
  };
  for (std::size_t m = 0; m < std::size(kPilots); ++m) {
    const fs::path path = dir / ("pilot" + std::to_string(m) + ".script");
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : kPilots[m]) out << line << '\n';
    out.close();
    if (!out) {
      why = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}
