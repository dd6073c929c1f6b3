#pragma once
// The mission's scenario: the scenario file with all its tables (checked once
// at load), the goal word code and its evaluation with latching, the
// triggers and their actions, the objectives, kills and friendly losses, the
// scenario's texts and the mission end with its results and score.

#include "WORLD.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::uint16_t SCENARIO_MAGIC = 65530;
inline constexpr std::int32_t ROUTE_UNSET = -2147483647 - 1;  // a coordinate not given
inline constexpr std::uint16_t GOAL_NONE = 0xFFFF;
inline constexpr std::size_t TARGET_LIMIT = 124;  // the strategic map holds 123 besides the player

struct TimerRecord {
  std::uint8_t spare = 0;
  std::uint8_t armed = 0;
  std::int32_t time = 0;  // the delay in the file, the deadline once armed
};
struct TriggerRecord {
  std::uint8_t spare = 0;
  std::uint8_t remaining = 0;  // actions still to run; 0 once fired
  std::uint16_t goal = 0;
  std::uint16_t first_action = 0;  // in the index list
};
struct ObjectiveRecord {
  std::uint16_t success_goal = 0, failure_goal = 0;
  std::uint16_t success_message = 0, failure_message = 0;
  std::int16_t points = 0;
  std::uint8_t state = 0;  // 0 open, 1 succeeded, 2 failed
  std::uint8_t spare = 0;
};
struct GoalRecord {
  std::uint16_t offset = 0;  // in words of the goal code
  std::uint8_t mode = 0;     // 0 every time, 1 once, 2 latched true, 3 latched false
  std::uint8_t active = 0;
};
struct MessageRecord {
  std::uint8_t extra = 0;
  std::uint8_t lines = 0;
  std::uint16_t text_offset = 0;
};
struct GroupRecord {
  std::uint8_t spare = 0;
  std::uint8_t route_count = 0;
  std::uint16_t gate_goals = 0;  // in the index list, one per route change
  std::uint16_t first_route = 0;
};
struct ObjectSetRecord {
  std::uint8_t spare = 0;
  std::uint8_t count = 0;
  std::uint16_t first = 0;  // in the index list
};
struct StateChangeRecord {
  std::uint8_t operation = 0;  // 0 destroy, 1/2 set/clear hidden, 3/4 set/clear not-a-target
  std::uint8_t kind = 0;       // 6 a target, else a world object; 255 once a destroy ran
  std::uint16_t index = 0;
};
struct TargetRecord {
  std::uint8_t kind = 0;  // 1 one object, 2 an object set
  std::uint8_t parameter = 0;
  std::uint8_t shown = 0;
  std::uint8_t secondary = 0;
  std::uint16_t text_offset = 0;
  std::uint16_t index = 0;
};
struct PlayerStart {
  std::uint16_t start_point = 0;
  std::uint16_t heading = 0;
  std::uint16_t loadout = 0;
  std::uint16_t loadout_unlimited = 0;
};
struct RouteRecord {
  std::uint8_t spare = 0;
  std::uint8_t flags = 0;  // 0x20 back and forth, 0x40 hold fire
  std::uint8_t point_count = 0;
  std::uint8_t target_count = 0;
  std::uint16_t first_target = 0;  // in the route target list
  std::uint16_t first_point = 0;   // in the route point list
};
struct TextRecord {
  std::uint16_t value = 0;
  std::uint8_t kind = 0;  // 0 condition (value a goal), 255 marker, other text at offset value
  std::uint8_t spare = 0;
};

inline constexpr std::size_t PLAYER_START_BYTES = 40;
inline constexpr std::size_t FINAL_GOAL_COUNT = 5;

// Everything of one scenario file. World objects go to world_objects.
struct Scenario {
  std::vector<std::uint8_t> text;
  std::vector<WorldObject> objects;
  std::vector<TimerRecord> timers;
  std::vector<TriggerRecord> triggers;
  std::vector<ObjectiveRecord> objectives;
  std::vector<GoalRecord> goals;
  std::vector<IntPoint3> route_points;
  std::vector<MessageRecord> messages;
  std::vector<GroupRecord> groups;
  std::vector<ObjectSetRecord> sets;
  std::vector<StateChangeRecord> state_changes;
  std::vector<TargetRecord> targets;
  PlayerStart start;
  std::vector<std::uint16_t> code;
  std::vector<std::uint16_t> index_list;
  std::vector<std::uint16_t> route_point_list;
  std::vector<std::uint16_t> route_target_list;
  std::array<std::uint16_t, FINAL_GOAL_COUNT> final_goals{GOAL_NONE, GOAL_NONE, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  std::vector<RouteRecord> routes;
  std::vector<TextRecord> opening_texts;
  std::vector<TextRecord> closing_texts;
  std::vector<std::uint16_t> side0_list;
  std::vector<std::uint16_t> side1_list;
};

// Why a scenario was refused: the line of "System Assert" (module SNARIO) and its text.
struct ScenarioFault {
  std::int32_t line = 0;
  std::string text;
};

// Decodes and checks a whole scenario file and applies the world offsets.
// False with the fault, and out left empty, on any bad size, count, index
// or offset.
bool scenario_decode(std::span<const std::uint8_t> file, Scenario& out, ScenarioFault& fault);

// The mission result, cleared at scenario load.
struct MissionResult {
  std::int16_t points = 0;
  std::int32_t score = 0;
  std::uint8_t status = 0;  // 0 normal, 1 more than one friendly loss, 2 crashed
  std::array<std::uint16_t, 8> kills{};
  std::uint8_t won = 0;
  std::array<std::uint8_t, 40> goal_results{};
};
inline constexpr std::uint8_t MISSION_STATUS_LOSSES = 1;
inline constexpr std::uint8_t MISSION_STATUS_CRASHED = 2;

// ---- module state ----
extern Scenario scenario;
extern MissionResult mission_result;
extern std::uint16_t friendly_losses;
extern std::int32_t mission_clock;   // SIM advances it by the frame
extern bool scenario_loading;
// The campaign's earlier goal results read by goal opcode 8 (zero: nothing fills them).
extern std::array<std::uint8_t, 40> earlier_goal_results;

// Installs a decoded scenario: world objects, tables, the player's start.
void scenario_install(Scenario&& decoded);
// The whole load of "s<mission>.sss": result cleared, file read and checked,
// the player placed, the loading picture. A bad file ends in "System Assert";
// a missing one quits quietly with 0 (noted in assert.log).
void scenario_load();

// The goal's value (inactive: false; mode 1 latches).
[[nodiscard]] bool goal_check(std::int32_t goal);
// Evaluates the expression at pc and moves pc past it.
[[nodiscard]] bool goal_eval(std::size_t& pc);
// Moves pc past one whole operand without evaluating it.
void goal_skip(std::size_t& pc);

// Fires the triggers whose goals came true, then updates every world object.
void scenario_events();
// Decides the objectives (last to first); points := the succeeded points.
// True when every objective is decided.
bool objectives_update(std::int16_t& points);
// Counts a kill or friendly loss of a live object.
void snario_kill_object(std::int32_t object);
// The position of the picked target (or the next live member of its set).
[[nodiscard]] bool snario_target_position(std::int32_t target, IntPoint3& out);
// Shows the text pages of the records (conditions gate the pages after them).
void text_box_show(std::span<const TextRecord> records);
// The pages text_box_show would show, without showing them.
[[nodiscard]] std::vector<std::vector<std::string>> text_pages(std::span<const TextRecord> records);
// The value of the side-1 world objects (from index 2) and of the destroyed ones.
void score_values(std::int32_t& total, std::int32_t& destroyed);
// Objectives, goal bytes, closing text, the score; then the results are stored.
void mission_end();

// The string at a text offset (checked at load), CP1252 bytes.
[[nodiscard]] const char* scenario_text(std::uint16_t offset);
