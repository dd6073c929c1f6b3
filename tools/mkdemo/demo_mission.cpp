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

#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kShapeCount = 187;   // scenery, vehicles, wrecks, weapons, shots, debris
constexpr std::uint16_t kPlayerShape = 65;
constexpr std::uint16_t kStartPoint = 0;

// The kind is looked up from the type, so the two can't disagree; type must be a valid index of
// object_types. The object starts dormant and waits for an activate action, unless the caller sets
// other flags as mission_base does for the player.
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

// Returns the new record's position in the target list, which action::show_target takes. The calls
// pair kind 2 with a set index and kind 1 with an object index, so the kind decides how index is
// read.
std::uint16_t add_target(Scenario& s, std::uint8_t kind, std::uint16_t index, const std::string& text) {
  s.targets.push_back(TargetRecord{kind, 0, 0, 0, scenario_add_text(s, text), index});
  return static_cast<std::uint16_t>(s.targets.size() - 1);
}

// success and failure are goal indices, so both goals must have been added first. The braces
// evaluate left to right, which stores the won message before the lost one.
void add_objective(Scenario& s, std::uint16_t success, std::uint16_t failure, const std::string& won,
                   const std::string& lost, std::int16_t points) {
  s.objectives.push_back(ObjectiveRecord{success, failure, scenario_add_message(s, won),
                                         scenario_add_message(s, lost), points, 0, 0});
}

// The parts every demo mission shares: the player, an enemy patrol on a
// two-point route, a convoy truck and a bunker.
Scenario mission_base(std::int32_t start_height) {
  // The missions name objects by position, so the order of these pushes is fixed: 1 is the player,
  // 4 the truck, 5 the bunker. Inserting one in the middle would shift the numbers used by the
  // goals, sets, targets and side lists.
  Scenario s;
  s.objects.push_back(WorldObject{});
  WorldObject player = unit(0, 0, 0);
  player.flags = WO_ACTIVE;
  s.objects.push_back(player);
  s.objects.push_back(unit(25, 30000, 8000, 0));  // 2, 3: T-72 patrol
  s.objects.push_back(unit(26, 30400, 8000, 0));
  s.objects.push_back(unit(10, 4000, 2000, 1));   // 4: our supply truck
  s.objects.push_back(unit(58, 32000, 9000));     // 5: bunker
  // Point 0 is the player's start and alone takes the height: 0 on the field, 3000 for mission 1's
  // start in the air. Point 1 is mission 2's waypoint; 2 and 3 belong to the patrol, 4 and 5 to
  // the truck.
  s.route_points = {IntPoint3(0, 0, start_height), IntPoint3(20000, 6000, 0), IntPoint3(30000, 8000, 0),
                    IntPoint3(26000, 4000, 0), IntPoint3(4000, 2000, 0), IntPoint3(9000, 2000, 0)};
  // These are indices into route_points. The first pair serves route 0 and starts where object 2
  // stands, at 30000, 8000; the second serves route 1 and starts at the truck's place.
  s.route_point_list = {2, 3, 4, 5};
  s.route_target_list = {4};
  s.routes = {RouteRecord{0, 0x20, 2, 1, 0, 0}, RouteRecord{0, 0x40, 2, 0, 0, 2}};
  s.start = PlayerStart{kStartPoint, 0, 0, 0};
  s.side0_list = {1, 4};
  s.side1_list = {2, 3, 5};
  return s;
}

// Mission 0: hold the airfield until relief arrives and keep the convoy safe.
Scenario mission_first_light() {
  Scenario s = mission_base(0);
  s.timers = {TimerRecord{0, 0, 3000}, TimerRecord{0, 0, 4500}};
  const std::uint16_t always = scenario_add_goal(s, goal::any({goal::single_play(), goal::campaign_play()}));
  const std::uint16_t held = scenario_add_goal(s, goal::timer_expired(0));
  // Added ahead of convoy_safe, which refers to it by index. If the truck, object 4, is destroyed,
  // the negated reference keeps convoy_safe from holding even when timer 1 runs out.
  const std::uint16_t convoy_lost = scenario_add_goal(s, goal::destroyed(4));
  const std::uint16_t convoy_safe =
      scenario_add_goal(s, goal::all({goal::timer_expired(1), goal::negate(goal::ref(convoy_lost))}));
  const std::uint16_t lost_one = scenario_add_goal(s, goal::one_friendly_loss());
  const std::uint16_t briefing = scenario_add_message(s, "Patrol reported east of the field.", 1);
  const std::uint16_t relief = scenario_add_message(s, "Relief flight is inbound.", 1);
  const std::uint16_t patrol = scenario_add_set(s, {2, 3});
  const std::uint16_t show = add_target(s, 2, patrol, "T-72 PATROL");
  (void)add_target(s, 1, 5, "BUNKER");
  // The held and convoy goals depend on timers 0 and 1, which are armed here. The two tanks were
  // created dormant and are activated here as well.
  scenario_add_trigger(s, always,
                       {action::arm_timer(0), action::arm_timer(1), action::message(briefing),
                        action::show_target(show), action::activate(2), action::activate(3)});
  scenario_add_trigger(s, held, {action::message(relief)});
  add_objective(s, held, lost_one, "The airfield is held.", "We lost the airfield.", 300);
  add_objective(s, convoy_safe, convoy_lost, "The convoy is through.", "The convoy is lost.", 200);
  s.final_goals = {held, convoy_safe, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  add_page(s.opening_texts, s, "FIRST LIGHT\\Hold the airfield until relief arrives.\\Keep the convoy safe.");
  // This record holds a goal index and 0 where add_page puts a text index and 1. It stands before
  // the convoy page, so keep the two together and in this order.
  s.closing_texts.push_back(TextRecord{convoy_safe, 0, 0});
  add_page(s.closing_texts, s, "The convoy made it through.\\Well flown, %p.");
  return s;
}

// Mission 1: an airborne start against the patrol, with a time limit.
Scenario mission_ridge_line() {
  Scenario s = mission_base(3000);
  s.timers = {TimerRecord{0, 0, 60000}};
  const std::uint16_t patrol = scenario_add_set(s, {2, 3});
  const std::uint16_t always = scenario_add_goal(s, goal::any({goal::single_play(), goal::campaign_play()}));
  const std::uint16_t patrol_gone = scenario_add_goal(s, goal::set_destroyed(patrol));
  // Holds only if the time runs out with the patrol not yet destroyed, so a patrol destroyed in
  // time can't turn into a failure afterwards. patrol_gone has to be added first, as it is
  // referred to by index.
  const std::uint16_t too_late = scenario_add_goal(s, goal::all({goal::timer_expired(0), goal::negate(goal::ref(patrol_gone))}));
  const std::uint16_t shown = add_target(s, 2, patrol, "T-72 PATROL");
  scenario_add_trigger(s, always, {action::arm_timer(0), action::show_target(shown), action::activate(2), action::activate(3)});
  add_objective(s, patrol_gone, too_late, "The patrol is destroyed.", "The patrol got away.", 500);
  s.final_goals = {patrol_gone, GOAL_NONE, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  add_page(s.opening_texts, s, "RIDGE LINE\\Destroy the tank patrol on the ridge.");
  return s;
}

// Mission 2: fly to the waypoint over the valley and back to the field.
Scenario mission_cold_wind() {
  Scenario s = mission_base(0);
  const std::uint16_t at_waypoint = scenario_add_goal(s, goal::point_near_object(1, 1, 3000));
  // Home counts only once the waypoint has been reached: its trigger wakes it.
  const std::uint16_t home = scenario_add_goal(s, goal::point_near_object(kStartPoint, 1, 2000), 0, 0);
  scenario_add_trigger(s, at_waypoint, {action::activate_goal(home)});
  const std::uint16_t never = scenario_add_goal(s, goal::friendly_losses());
  (void)add_target(s, 1, 5, "BUNKER");
  add_objective(s, at_waypoint, never, "Waypoint reached.", "Mission failed.", 250);
  add_objective(s, home, never, "Back at the field.", "Mission failed.", 250);
  s.final_goals = {at_waypoint, home, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  add_page(s.opening_texts, s, "COLD WIND\\Fly to the waypoint and return.");
  return s;
}

// Only the bunker's site changes with the mission: mission 2 gives 0x2000. The product fits an
// int16_t up to mission 7 (0x7000); 8 would turn negative. The site's position repeats that of
// object 5 in mission_base, so move both together.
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
  // The close runs even after a failed step because it stands to the left of &&; swapping the
  // operands would skip it.
  ok = volume.closeVolume() && ok;
  if (!ok) why = "cannot write " + path.string();
  return ok;
}

// An existing volume is kept as it is, so a repeated run doesn't replace its contents with an
// empty one.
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
