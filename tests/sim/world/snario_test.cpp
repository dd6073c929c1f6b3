// The scenario file, goal code, triggers, objectives and the mission score.

#include "SNARIO.h"
#include "MAIN.h"
#include "SIM.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "scenario_writer.h"

#include <gtest/gtest.h>

namespace {

WorldObject object_at(std::uint8_t kind, std::uint8_t type, std::int32_t x, std::int32_t y, std::int32_t z = 0) {
  WorldObject o;
  o.kind = kind;
  o.type = type;
  o.position = IntPoint3(x, y, z);
  return o;
}

// Objects: 0 reserved, 1 player, 2 and 3 enemy tanks, 4 a friendly truck.
// Route point 0 the start, 1 a point with z = 0, 2 a relative offset shared by two objects.
Scenario small_scenario() {
  Scenario s;
  s.objects = {WorldObject{}, object_at(4, 0, 0, 0), object_at(0x10, 25, 1000, 1000), object_at(0x10, 25, 5000, 5000),
               object_at(8, 10, 1200, 1000)};
  s.objects[2].relative_point = 2;
  s.objects[3].relative_point = 2;
  s.route_points = {IntPoint3(100, 200, 0), IntPoint3(1000, 1000, 0), IntPoint3(10, 20, 0)};
  s.timers = {TimerRecord{0, 0, 500}};
  s.targets = {TargetRecord{1, 0, 0, 0, scenario_add_text(s, "TANK"), 2}};
  return s;
}

// Encodes and decodes s before installing it, so tests run on what the decoder yields, with the
// world offset applied. The result, losses and clock are globals and are reset because earlier
// tests leave values in them. A failed decode returns from here alone, before anything is
// installed.
void install(const Scenario& s) {
  Scenario decoded;
  ScenarioFault fault;
  ASSERT_TRUE(scenario_decode(scenario_encode(s), decoded, fault)) << fault.line << " " << fault.text;
  scenario_install(std::move(decoded));
  mission_result = MissionResult{};
  friendly_losses = 0;
  mission_clock = 0;
}

TEST(ScenarioFile, RoundTripsWithTheWorldOffsetAppliedOnce) {
  Scenario s = small_scenario();
  s.opening_texts = {TextRecord{scenario_add_text(s, "BRIEFING\\LINE TWO"), 1, 0}};
  s.final_goals[0] = scenario_add_goal(s, goal::destroyed(2));
  s.side1_list = {2, 3};
  Scenario back;
  ScenarioFault fault;
  ASSERT_TRUE(scenario_decode(scenario_encode(s), back, fault)) << fault.text;
  ASSERT_EQ(back.objects.size(), 5u);
  // The offset is added to x and y but not to the height.
  EXPECT_EQ(back.objects[2].position, IntPoint3(1000 + WORLD_OFFSET, 1000 + WORLD_OFFSET, 0));
  EXPECT_EQ(back.objects[2].type, 25);
  EXPECT_EQ(back.route_points[0], IntPoint3(100 + WORLD_OFFSET, 200 + WORLD_OFFSET, 0));
  // Named relative by two objects: still the stored offset, not moved twice.
  EXPECT_EQ(back.route_points[2], IntPoint3(10, 20, 0));
  EXPECT_EQ(back.code, s.code);
  EXPECT_EQ(back.final_goals, s.final_goals);
  EXPECT_EQ(back.side1_list, s.side1_list);
  EXPECT_EQ(back.text, s.text);
  EXPECT_EQ(back.targets[0].index, 2);
  ASSERT_EQ(back.opening_texts.size(), 1u);
  EXPECT_EQ(back.opening_texts[0].kind, 1);
}

TEST(ScenarioFile, UnsetRouteCoordinatesStayUnset) {
  Scenario s = small_scenario();
  // The marker stays as it is while the y beside it moves by WORLD_OFFSET; adding the offset to it
  // would turn an unset coordinate into a real one.
  s.route_points[1] = IntPoint3(ROUTE_UNSET, 400, 0);
  Scenario back;
  ScenarioFault fault;
  ASSERT_TRUE(scenario_decode(scenario_encode(s), back, fault));
  EXPECT_EQ(back.route_points[1], IntPoint3(ROUTE_UNSET, 400 + WORLD_OFFSET, 0));
}

// One way of spoiling a good scenario and the fault line the decoder has to report for it.
struct Damage {
  const char* name;
  void (*spoil)(Scenario&);
  std::int32_t line;
};

const Damage kDamages[] = {
    {"type index past the table", [](Scenario& s) { s.objects[2].type = 121; }, 400},
    {"no player object", [](Scenario& s) { s.objects.resize(1); s.targets.clear(); }, 400},
    {"start point outside", [](Scenario& s) { s.start.start_point = 3; }, 400},
    {"route point outside", [](Scenario& s) { s.objects[2].route_point = 9; }, 400},
    {"trigger actions past the list", [](Scenario& s) {
       // small_scenario has no actions, so a trigger claiming three runs past the list.
       s.triggers.push_back(TriggerRecord{0, 3, scenario_add_goal(s, goal::single_play()), 0}); }, 400},
    {"action of an unknown kind", [](Scenario& s) { scenario_add_trigger(s, scenario_add_goal(s, goal::single_play()), {0x4001}); }, 400},
    {"message action past the table", [](Scenario& s) { scenario_add_trigger(s, scenario_add_goal(s, goal::single_play()), {action::message(0)}); }, 400},
    {"goal reference outside", [](Scenario& s) { scenario_add_goal(s, goal::ref(7)); }, 400},
    {"goal code offset past the end", [](Scenario& s) { s.goals.push_back(GoalRecord{40, 0, 1}); }, 400},
    {"operator runs past the code", [](Scenario& s) { scenario_add_goal(s, goal::raw({0x8300, 4})); }, 400},
    {"unknown operator", [](Scenario& s) { scenario_add_goal(s, goal::raw({0x8105, 4})); }, 400},
    {"unknown opcode", [](Scenario& s) { scenario_add_goal(s, goal::raw({0x0011})); }, 400},
    {"destroyed object outside", [](Scenario& s) { scenario_add_goal(s, goal::destroyed(5)); }, 400},
    {"set outside", [](Scenario& s) { scenario_add_goal(s, goal::set_destroyed(0)); }, 400},
    {"set members past the list", [](Scenario& s) { s.sets.push_back(ObjectSetRecord{0, 4, 0}); }, 400},
    {"message text not terminated", [](Scenario& s) { s.messages.push_back(MessageRecord{0, 1, 900}); }, 400},
    {"final goal outside", [](Scenario& s) { s.final_goals[2] = 3; }, 400},
    {"route target 0, the reserved entry", [](Scenario& s) {
       // Entry 2 is a valid object; the 0 after it is what gets refused.
       s.routes.push_back(RouteRecord{0, 0, 0, 2, 0, 0});
       s.route_target_list = {2, 0}; }, 400},
    {"124 targets", [](Scenario& s) { s.targets.assign(124, s.targets[0]); }, 332},
    {"table of 65536 bytes", [](Scenario& s) { s.code.assign(32768, 0x0001); }, 375},
};

TEST(ScenarioFile, DamagedFilesAreRefusedWithTheirLine) {
  for (const Damage& d : kDamages) {
    Scenario s = small_scenario();
    d.spoil(s);
    Scenario out;
    ScenarioFault fault;
    EXPECT_FALSE(scenario_decode(scenario_encode(s), out, fault)) << d.name;
    EXPECT_EQ(fault.line, d.line) << d.name << ": " << fault.text;
    // A refused file leaves no objects behind in out that could be installed by mistake.
    EXPECT_TRUE(out.objects.empty()) << d.name;
  }
}

TEST(ScenarioFile, TruncatedFileAndBadMagic) {
  const std::vector<std::uint8_t> bytes = scenario_encode(small_scenario());
  Scenario out;
  ScenarioFault fault;
  // The cuts lie near the start, further in and one byte before the end; either of two fault lines
  // may report them, so both are accepted.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{40}, bytes.size() - 1}) {
    EXPECT_FALSE(scenario_decode(std::span(bytes).first(cut), out, fault)) << cut;
    EXPECT_TRUE(fault.line == 354 || fault.line == 360) << cut << " " << fault.line;
  }
  std::vector<std::uint8_t> bad = bytes;
  bad[0] = 0;
  EXPECT_FALSE(scenario_decode(bad, out, fault));
  EXPECT_EQ(fault.line, 195);
  Scenario most = small_scenario();
  // 123 targets is the largest number accepted; 124 is refused in the table above.
  most.targets.assign(123, most.targets[0]);
  EXPECT_TRUE(scenario_decode(scenario_encode(most), out, fault)) << fault.text;
}

// ---- goal code ----

struct GoalCase {
  const char* name;
  goal::Expr (*expr)();
  bool expected;
};

// Worked against the scenario built in the test below, where object 3 is destroyed and play mode
// is 1 with threat 2. An AND of nothing is true and an OR of nothing false. Objects 2 and 4 are
// 200 apart in x and 100 in height, about 224 in a straight line, so 300 is near and 200 is not.
const GoalCase kGoals[] = {
    {"single play", [] { return goal::single_play(); }, true},
    {"campaign play", [] { return goal::campaign_play(); }, false},
    {"threat 2", [] { return goal::threat(2); }, true},
    {"threat 0", [] { return goal::threat(0); }, false},
    {"destroyed", [] { return goal::destroyed(3); }, true},
    {"alive", [] { return goal::destroyed(2); }, false},
    {"AND all true", [] { return goal::all({goal::single_play(), goal::destroyed(3)}); }, true},
    {"AND one false", [] { return goal::all({goal::single_play(), goal::destroyed(2)}); }, false},
    {"AND of none", [] { return goal::all({}); }, true},
    {"OR one true", [] { return goal::any({goal::destroyed(2), goal::threat(2)}); }, true},
    {"OR of none", [] { return goal::any({}); }, false},
    {"NOT", [] { return goal::negate(goal::destroyed(2)); }, true},
    {"nested", [] { return goal::any({goal::all({goal::threat(1), goal::single_play()}), goal::negate(goal::threat(0))}); }, true},
    {"timer not armed", [] { return goal::timer_expired(0); }, false},
    {"objects near (all three axes)", [] { return goal::objects_near(2, 4, 300); }, true},
    {"objects too far", [] { return goal::objects_near(2, 4, 200); }, false},
    {"destroyed object never near", [] { return goal::objects_near(3, 3, 30000); }, false},
    {"point z 0 ignores height", [] { return goal::point_near_object(1, 2, 10); }, true},
    {"set near point", [] { return goal::set_near_point(0, 1, 10); }, true},
    {"set near object", [] { return goal::set_near_object(0, 4, 300); }, true},
    {"sets near", [] { return goal::sets_near(0, 1, 100); }, false},
    {"no earlier results outside a campaign", [] { return goal::earlier_result(3); }, false},
    {"no friendly losses", [] { return goal::one_friendly_loss(); }, false},
};

TEST(GoalCode, OperatorsPrimitivesAndProximity) {
  for (const GoalCase& c : kGoals) {
    Scenario s = small_scenario();
    s.objects[2].position.z = 9000;  // high above point 1, which has z = 0
    s.objects[4].position.z = 9100;
    // Being destroyed makes destroyed(3) true and also takes object 3 out of the proximity checks.
    s.objects[3].flags = WO_DESTROYED;
    // Set 0 starts with the destroyed object, so its checks must go on to object 2. Set 1 holds
    // the destroyed object alone, so no object of it can be near.
    scenario_add_set(s, {3, 2});
    scenario_add_set(s, {3});
    const std::uint16_t g = scenario_add_goal(s, c.expr());
    install(s);
    // Set for each case, because sim_mission is a global that other tests change.
    sim_mission.Play_Mode = 1;
    sim_mission.Threat = 2;
    EXPECT_EQ(goal_check(g), c.expected) << c.name;
  }
}

TEST(GoalCode, LatchingAndShortCircuit) {
  Scenario s = small_scenario();
  // Mode 1 makes a goal keep its first result: the first evaluation, false here, turns the mode to
  // 3.
  const std::uint16_t once = scenario_add_goal(s, goal::destroyed(2), 1);
  const std::uint16_t gated = scenario_add_goal(s, goal::all({goal::destroyed(2), goal::ref(once)}));
  // The last argument leaves the goal inactive, and an inactive goal is false although single_play
  // holds.
  const std::uint16_t inactive = scenario_add_goal(s, goal::single_play(), 0, 0);
  install(s);
  sim_mission.Play_Mode = 1;
  // The AND stops at its false first operand: the mode-1 goal is not evaluated.
  EXPECT_FALSE(goal_check(gated));
  EXPECT_EQ(scenario.goals[once].mode, 1);
  EXPECT_FALSE(goal_check(once));
  EXPECT_EQ(scenario.goals[once].mode, 3);
  // Object 2 is now destroyed, which would make the goal true if it were evaluated again.
  world_objects[2].flags |= WO_DESTROYED;
  EXPECT_FALSE(goal_check(once)) << "latched false stays false";
  EXPECT_FALSE(goal_check(inactive));
}

TEST(GoalCode, TimerArmedByATriggerExpiresWithTheClock) {
  Scenario s = small_scenario();
  const std::uint16_t expired = scenario_add_goal(s, goal::timer_expired(0));
  // Arming turns the stored duration into a due time: 500 + 100 = 600. The goal needs a clock
  // beyond it, so 600 is too early and 601 is enough.
  scenario_add_trigger(s, scenario_add_goal(s, goal::single_play()), {action::arm_timer(0)});
  install(s);
  sim_mission.Play_Mode = 1;
  mission_clock = 100;
  scenario_events();
  EXPECT_EQ(scenario.timers[0].time, 600);
  mission_clock = 600;
  EXPECT_FALSE(goal_check(expired));
  mission_clock = 601;
  EXPECT_TRUE(goal_check(expired));
}

// The text of the "System Assert" box that f ends with; empty when f returns.
template <typename F>
std::string assert_text_of(F&& f) {
  // Old boxes are cleared so the last record belongs to f. A system assert ends the process, so
  // the hook throws the exit code instead, which unwinds out of f and is caught here.
  platform::box_clear_records();
  platform::set_exit_hook([](std::int32_t code) { throw code; });
  std::string text;
  try {
    f();
  } catch (std::int32_t) {
    if (!platform::box_records().empty()) text = platform::box_records().back().text;
  }
  // With the hook left in place, an exit in a later test would throw.
  platform::set_exit_hook(nullptr);
  return text;
}

TEST(GoalCode, SelfReferenceIsASystemAssertNotAnEndlessEvaluation) {
  Scenario s = small_scenario();
  s.goals.push_back(GoalRecord{0, 0, 1});
  // The one code word refers to goal 0, the goal it belongs to.
  s.code = {0x4000};
  install(s);
  EXPECT_EQ(assert_text_of([] { (void)goal_check(0); }), "File = SNARIO\nLine = 1000\ngoal refers to itself");
}

// ---- triggers, objectives, kills ----

TEST(Triggers, AllActionsRunOnceInTheStepTheGoalComesTrue) {
  Scenario s = small_scenario();
  const std::uint16_t when = scenario_add_goal(s, goal::destroyed(3));
  const std::uint16_t later = scenario_add_goal(s, goal::single_play(), 0, 0);
  // The first change hides object 4, the second clears the secondary mark of target 0.
  s.state_changes = {StateChangeRecord{1, 0, 4}, StateChangeRecord{2, 6, 0}};
  s.targets[0].secondary = 1;
  scenario_add_trigger(s, when,
                       {action::activate(2), action::show_target(0), action::activate_goal(later),
                        action::state_change(0), action::state_change(1)});
  install(s);
  // The goal is still false, so this step must not activate object 2.
  scenario_events();
  EXPECT_EQ(world_objects[2].flags & WO_ACTIVE, 0);
  world_objects[3].flags |= WO_DESTROYED;
  scenario_events();
  EXPECT_NE(world_objects[2].flags & WO_ACTIVE, 0);
  EXPECT_EQ(scenario.targets[0].shown, 1);
  EXPECT_EQ(scenario.goals[later].active, 1);
  EXPECT_NE(world_objects[4].engagement & WO_HIDDEN, 0);
  EXPECT_EQ(scenario.targets[0].secondary, 0);
  EXPECT_EQ(scenario.triggers[0].remaining, 0);
  // Clears the active flag as well; a second firing would set it again.
  world_objects[2].flags = 0;
  scenario_events();
  EXPECT_EQ(world_objects[2].flags & WO_ACTIVE, 0) << "a trigger fires once";
}

TEST(Objectives, WalkedLastToFirstAndTheLastDecidesTheWonFlag) {
  struct Case {
    const char* name;
    bool first_done, last_done, last_failed;
    bool all, won;
    std::int16_t points;
  };
  // all asks for every objective to be decided, by success or failure; won follows the last one.
  // In "last failed" the first brings 100 points and the last none, so all is true and won is not.
  // Both succeeding gives 100 + 250 = 350.
  const Case cases[] = {
      {"nothing decided", false, false, false, false, false, 0},
      {"first only", true, false, false, false, false, 100},
      {"both succeeded", true, true, false, true, true, 350},
      {"last failed", true, false, true, true, false, 100},
  };
  for (const Case& c : cases) {
    Scenario s = small_scenario();
    const std::uint16_t yes = scenario_add_goal(s, goal::single_play());
    const std::uint16_t no = scenario_add_goal(s, goal::campaign_play());
    const std::uint16_t m = scenario_add_message(s, "DONE");
    // The first goal of a record means success, the second failure. The first objective's failure
    // goal is never true.
    s.objectives = {ObjectiveRecord{c.first_done ? yes : no, no, m, m, 100, 0, 0},
                    ObjectiveRecord{c.last_done ? yes : no, c.last_failed ? yes : no, m, m, 250, 0, 0}};
    install(s);
    sim_mission.Play_Mode = 1;
    std::int16_t points = -1;
    EXPECT_EQ(objectives_update(points), c.all) << c.name;
    EXPECT_EQ(points, c.points) << c.name;
    EXPECT_EQ(mission_result.won != 0, c.won) << c.name;
  }
}

TEST(Kills, CountedByKillClassOrAsFriendlyLoss) {
  install(small_scenario());
  snario_kill_object(2);  // T-72: kill class 0
  snario_kill_object(2);  // already destroyed: nothing
  snario_kill_object(4);  // side 0: a friendly loss
  EXPECT_EQ(mission_result.kills[0], 1);
  EXPECT_EQ(friendly_losses, 1);
}

TEST(Texts, ConditionsGateThePagesAfterThem) {
  Scenario s = small_scenario();
  const std::uint16_t no = scenario_add_goal(s, goal::campaign_play());
  const std::uint16_t yes = scenario_add_goal(s, goal::single_play());
  // A record of kind 1 is a page, and a backslash parts its lines. A record of kind 0 names a goal
  // that lets the pages after it through or holds them back: no holds back HIDDEN, yes lets THREE
  // through, and ONE and TWO come before any condition.
  s.opening_texts = {TextRecord{scenario_add_text(s, "ONE\\TWO"), 1, 0}, TextRecord{no, 0, 0},
                     TextRecord{scenario_add_text(s, "HIDDEN"), 1, 0}, TextRecord{0, 255, 0},
                     TextRecord{yes, 0, 0}, TextRecord{scenario_add_text(s, "THREE"), 1, 0}};
  install(s);
  sim_mission.Play_Mode = 1;
  const auto pages = text_pages(scenario.opening_texts);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_EQ(pages[1], (std::vector<std::string>{"THREE"}));
}

TEST(Score, ValuesByKindOfSideOneObjects) {
  Scenario s = small_scenario();
  s.objects.push_back(object_at(0x17, 58, 0, 0));  // static: 6
  s.objects.push_back(object_at(0x14, 20, 0, 0));  // aircraft: 4
  // This marks the aircraft just added, so the destroyed value is its 4.
  s.objects.back().flags = WO_DESTROYED;
  install(s);
  std::int32_t total = 0, destroyed = 0;
  score_values(total, destroyed);
  // The two tanks bring 2 each; the friendly truck and the player bring nothing.
  EXPECT_EQ(total, 2 + 2 + 6 + 4);
  EXPECT_EQ(destroyed, 4);
}

}  // namespace
