/*
 * Turns a mission file into the global scenario and then runs its rules while the mission is
 * flown. Loading goes through Reader, read_tables, check_scenario and apply_offsets before
 * scenario_install replaces the running scenario, so a refused file changes none of it. In flight,
 * scenario_events tests the triggers' goals and runs their actions, which arm timers, activate
 * goals or change objects that later goal tests read. Goals are prefix-coded words in
 * scenario.code; check_operand, goal_eval and goal_skip walk them and must agree on the number of
 * words each item takes. At the end mission_end combines objectives_update and score_values into
 * the stored result.
 */
#include "SNARIO.h"

#include "COLOR.h"
#include "INPUT.h"
#include "MAIN.h"
#include "SIM.h"
#include "ACTOR.h"
#include "SIMSTUBS.h"
#include "VOLUME.h"
#include "m_wrap.h"
#include "platform/files.h"
#include "v_assert.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

Scenario scenario;
MissionResult mission_result;
// Set to 0 by scenario_load and raised by snario_kill_object; goal opcodes 9 and 10 and the final
// score read it.
std::uint16_t friendly_losses = 0;
std::int32_t mission_clock = 0;
bool scenario_loading = false;
// Laid out as mission_end writes its results: the byte for goal i of mission m is m * 5 + i, so
// goal 3 of mission 2 is byte 13.
std::array<std::uint8_t, 40> earlier_goal_results{};

namespace {

// These values are reported as the fault's line in place of the real source line, so moving code
// does not change them.
constexpr std::int32_t kLineMagic = 195;
constexpr std::int32_t kLineTargets = 332;
constexpr std::int32_t kLineShort = 354;
constexpr std::int32_t kLineData = 360;
constexpr std::int32_t kLineAlloc = 375;
constexpr std::int32_t kLineIndex = 400;  // an index, count or offset outside its table
constexpr std::int32_t kLineSkip = 805;
constexpr std::int32_t kLineLoop = 1000;
constexpr std::int32_t kLineOperator = 1040;
constexpr std::int32_t kLineOpcode = 1110;
constexpr std::int32_t kLineAction = 1336;
// Two separate counters use this bound: the operator nesting inside one goal in check_operand, and
// the chain of goals referring to goals in goal_check.
constexpr std::int32_t kMaxGoalDepth = 64;

// The reference bit is tested before the operator bit. With neither set, the low byte is an opcode
// and the high byte holds its flags or index. So 0x4003 is goal 3, and 0x8201 is operator 1 with
// two operands.
constexpr std::uint16_t kReference = 0x4000;
constexpr std::uint16_t kOperator = 0x8000;

// ---- decoding ----------------------------------------------------------------------

class Reader {
 public:
  // Keeps only a view, so the file bytes must outlive the reader and the blocks taken from it.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool u8(std::uint8_t& out) {
    if (pos_ + 1 > bytes_.size()) return false;
    out = bytes_[pos_++];
    return true;
  }
  // Low byte first: the bytes 34 12 give 0x1234. A read that would pass the end changes neither
  // out nor the position.
  bool u16(std::uint16_t& out) {
    if (pos_ + 2 > bytes_.size()) return false;
    out = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool i32(std::int32_t& out) {
    if (pos_ + 4 > bytes_.size()) return false;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    out = static_cast<std::int32_t>(v);
    pos_ += 4;
    return true;
  }
  // The block is a view into the file, not a copy.
  bool bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    if (pos_ + n > bytes_.size()) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Has no bounds check; the callers pass blocks whose size was fixed when they were read.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::int32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Carries a fault from any depth of reading or checking up to scenario_decode, which catches it
// and turns it into a false return.
struct Fail {
  ScenarioFault fault;
};

[[noreturn]] void refuse(std::int32_t line, std::string text) { throw Fail{{line, std::move(text)}}; }

// A counted table: n, then n records of size bytes, decoded by decode.
template <typename T, typename Decode>
void read_table(Reader& r, std::size_t size, std::vector<T>& out, Decode decode) {
  std::uint16_t n = 0;
  if (!r.u16(n)) refuse(kLineShort, "getshort");
  const std::size_t total = std::size_t{n} * size;
  // An empty table is legal and takes only its count word. With 4-byte records, 16383 of them make
  // 65532 bytes and pass, while 16384 make 65536 and are refused.
  if (total == 0) return;
  // The allocator takes a 16-bit size: a larger table would overrun its block.
  if (total >= 65536) refuse(kLineAlloc, "");
  std::span<const std::uint8_t> block;
  if (!r.bytes(total, block)) refuse(kLineData, "getdata");
  out.reserve(n);
  // Each decoder gets exactly size bytes, so its fixed offsets must stay below the size given in
  // read_tables.
  for (std::size_t i = 0; i < n; ++i) out.push_back(decode(block.subspan(i * size, size)));
}

std::uint16_t word_at(std::span<const std::uint8_t> b) { return le16(b, 0); }

// The tables carry no tags, so this order of calls is the file format. Moving a line or changing a
// record size shifts every later table.
void read_tables(Reader& r, Scenario& s) {
  read_table(r, 1, s.text, [](auto b) { return b[0]; });
  read_table(r, WORLD_OBJECT_BYTES, s.objects,
             [](auto b) { return world_object_decode(b.template first<WORLD_OBJECT_BYTES>()); });
  read_table(r, 6, s.timers, [](auto b) { return TimerRecord{b[0], b[1], le32(b, 2)}; });
  read_table(r, 6, s.triggers, [](auto b) { return TriggerRecord{b[0], b[1], le16(b, 2), le16(b, 4)}; });
  read_table(r, 12, s.objectives, [](auto b) {
    return ObjectiveRecord{le16(b, 0), le16(b, 2), le16(b, 4), le16(b, 6), static_cast<std::int16_t>(le16(b, 8)),
                           b[10], b[11]};
  });
  read_table(r, 4, s.goals, [](auto b) { return GoalRecord{le16(b, 0), b[2], b[3]}; });
  read_table(r, 12, s.route_points, [](auto b) { return IntPoint3(le32(b, 0), le32(b, 4), le32(b, 8)); });
  read_table(r, 4, s.messages, [](auto b) { return MessageRecord{b[0], b[1], le16(b, 2)}; });
  read_table(r, 6, s.groups, [](auto b) { return GroupRecord{b[0], b[1], le16(b, 2), le16(b, 4)}; });
  read_table(r, 4, s.sets, [](auto b) { return ObjectSetRecord{b[0], b[1], le16(b, 2)}; });
  read_table(r, 4, s.state_changes, [](auto b) { return StateChangeRecord{b[0], b[1], le16(b, 2)}; });
  read_table(r, 8, s.targets, [](auto b) { return TargetRecord{b[0], b[1], b[2], b[3], le16(b, 4), le16(b, 6)}; });
  std::span<const std::uint8_t> start;
  if (!r.bytes(PLAYER_START_BYTES, start)) refuse(kLineData, "getdata");
  // The words at offsets 4 and 6 of the start block are passed over.
  s.start = PlayerStart{le16(start, 0), le16(start, 2), le16(start, 8), le16(start, 10)};
  read_table(r, 2, s.code, word_at);
  read_table(r, 2, s.index_list, word_at);
  read_table(r, 2, s.route_point_list, word_at);
  read_table(r, 2, s.route_target_list, word_at);
  std::span<const std::uint8_t> finals;
  if (!r.bytes(FINAL_GOAL_COUNT * 2, finals)) refuse(kLineData, "getdata");
  // This block has a fixed length and no count word, unlike the tables around it.
  for (std::size_t i = 0; i < FINAL_GOAL_COUNT; ++i) s.final_goals[i] = le16(finals, i * 2);
  read_table(r, 8, s.routes, [](auto b) { return RouteRecord{b[0], b[1], b[2], b[3], le16(b, 4), le16(b, 6)}; });
  read_table(r, 4, s.opening_texts, [](auto b) { return TextRecord{le16(b, 0), b[2], b[3]}; });
  read_table(r, 4, s.closing_texts, [](auto b) { return TextRecord{le16(b, 0), b[2], b[3]}; });
  // The contents are dropped, but the table must still be read to bring the reader to the two side
  // lists.
  std::vector<std::uint8_t> spare;
  read_table(r, 4, spare, [](auto b) { return b[0]; });
  read_table(r, 2, s.side0_list, word_at);
  read_table(r, 2, s.side1_list, word_at);
}

// ---- checking ------------------------------------------------------------------------

void need(bool ok, const char* what, std::size_t at) {
  // The number is the index of the record being checked, not the bad value: "goal set 12" means
  // goal 12 names a set outside the table.
  if (!ok) refuse(kLineIndex, std::string(what) + " " + std::to_string(at));
}

// Requires a zero byte at or after the offset, because scenario_text hands out a bare pointer that
// readers follow up to that zero.
bool is_string(const Scenario& s, std::uint16_t offset) {
  if (offset >= s.text.size()) return false;
  return std::find(s.text.begin() + offset, s.text.end(), 0) != s.text.end();
}

// The 16-bit fields are added as size_t, so the sum cannot wrap. An empty range right at the end
// passes: first 10, count 0, size 10.
bool in_list(std::size_t first, std::size_t count, std::size_t size) { return first + count <= size; }

void check_set(const Scenario& s, std::uint16_t set, const char* what, std::size_t at) {
  need(set < s.sets.size(), what, at);
}

// Walks one operand of goal code, checking every index it names.
void check_operand(const Scenario& s, std::size_t& pc, std::int32_t depth, std::size_t goal) {
  // pc is shared through the recursion: each call leaves it just after the operand it walked,
  // where the next operand begins. The depth limit keeps a file from exhausting the stack.
  need(depth < kMaxGoalDepth, "goal code nesting", goal);
  need(pc < s.code.size(), "goal code", goal);
  const std::uint16_t w = s.code[pc++];
  if ((w & kReference) != 0) {
    // A word with both marker bits set is refused here too: its index is at least 32768, and a
    // table of 4-byte records holds at most 16383.
    need((w & ~kReference) < s.goals.size(), "goal reference", goal);
    return;
  }
  if ((w & kOperator) != 0) {
    const std::uint8_t op = w & 0xFF;
    need(op <= 2, "goal operator", goal);
    // Operator 2 takes one operand whatever its count bits say; the others take 0 to 127.
    const std::int32_t n = op == 2 ? 1 : (w >> 8) & 0x7F;
    for (std::int32_t i = 0; i < n; ++i) check_operand(s, pc, depth + 1, goal);
    return;
  }
  const std::uint8_t opcode = w & 0xFF;
  auto operand = [&]() -> std::uint16_t {
    need(pc < s.code.size(), "goal operand", goal);
    return s.code[pc++];
  };
  // The number of operands taken per opcode must match primitive and goal_skip, or the walk goes
  // out of step with evaluation.
  switch (opcode) {
    case 0: case 1: case 4: case 5: case 6: case 9: case 10:
      return;
    case 8:
      // The high byte is the index itself, so it must fall within the 40 bytes of
      // earlier_goal_results.
      need((w >> 8) < 40, "earlier goal byte", goal);
      return;
    case 2: {
      const std::uint16_t i = operand();
      if ((w & 0x2000) != 0)
        check_set(s, i, "goal set", goal);
      else
        need(i < s.objects.size(), "goal object", goal);
      return;
    }
    case 3:
      need(operand() < s.timers.size(), "goal timer", goal);
      return;
    case 7: {
      const std::uint16_t a = operand();
      const std::uint16_t b = operand();
      (void)operand();
      // The flags are tested in the same order as in proximity, so a word with several flags is
      // checked for the form that will run. The third operand is a distance, for which any value
      // is valid.
      if ((w & 0x0800) != 0) {
        need(a < s.route_points.size() && b < s.objects.size(), "proximity", goal);
      } else if ((w & 0x2000) != 0) {
        need(a < s.objects.size() && b < s.objects.size(), "proximity", goal);
      } else if ((w & 0x0100) != 0) {
        need(a < s.sets.size() && b < s.route_points.size(), "proximity", goal);
      } else if ((w & 0x0400) != 0) {
        need(a < s.sets.size() && b < s.objects.size(), "proximity", goal);
      } else {
        need(a < s.sets.size() && b < s.sets.size(), "proximity", goal);
      }
      return;
    }
    default:
      need(false, "goal opcode", goal);
  }
}

// The top five bits choose the action and the low eleven are the index, as in run_action: 0x8005
// is message 5 and 0xF803 is state change 3.
void check_action(const Scenario& s, std::uint16_t word, std::size_t trigger) {
  const std::uint16_t n = word & 0x07FF;
  switch (word & 0xF800) {
    case 0x0000: need(n < s.objects.size(), "action object", trigger); return;
    case 0x8000: need(n < s.messages.size(), "action message", trigger); return;
    case 0xC000: need(n < s.timers.size(), "action timer", trigger); return;
    case 0xE000: need(n < s.targets.size(), "action target", trigger); return;
    case 0xF000: need(n < s.goals.size(), "action goal", trigger); return;
    case 0xF800: need(n < s.state_changes.size(), "action state change", trigger); return;
    default: need(false, "action kind", trigger);
  }
}

// The meaning of value depends on kind: 0 makes it a goal number, 255 leaves it unused and
// unchecked, and any other kind makes it a text offset.
void check_texts(const Scenario& s, const std::vector<TextRecord>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextRecord& t = texts[i];
    if (t.kind == 0)
      need(t.value < s.goals.size(), "text condition", i);
    else if (t.kind != 255)
      need(is_string(s, t.value), "text", i);
  }
}

void check_point(const Scenario& s, std::int16_t point, const char* what, std::size_t at) {
  // WO_NO_POINT stands for no point and passes; the range test then rejects other negative values
  // before the cast to size_t.
  need(point == WO_NO_POINT || (point >= 0 && static_cast<std::size_t>(point) < s.route_points.size()), what, at);
}

void check_scenario(const Scenario& s) {
  // Entry 0 is reserved and entry 1 is the player, so a valid table has at least two entries.
  need(s.objects.size() >= 2, "player object", 1);
  for (std::size_t i = 0; i < s.objects.size(); ++i) {
    const WorldObject& o = s.objects[i];
    need(o.type < OBJECT_TYPE_COUNT, "object type", i);
    // Index 0 is accepted when the table is empty, so a file without groups or routes can leave
    // these fields at zero.
    need(o.group < s.groups.size() || (s.groups.empty() && o.group == 0), "object group", i);
    need(o.route < s.routes.size() || (s.routes.empty() && o.route == 0), "object route", i);
    check_point(s, o.route_point, "object route point", i);
    check_point(s, o.relative_point, "object relative point", i);
  }
  for (std::size_t i = 0; i < s.goals.size(); ++i) {
    // Goal code has no end mark; the walk stops when the operand that starts at the goal's offset
    // is complete.
    std::size_t pc = s.goals[i].offset;
    check_operand(s, pc, 0, i);
  }
  for (std::size_t i = 0; i < s.triggers.size(); ++i) {
    const TriggerRecord& t = s.triggers[i];
    need(t.goal < s.goals.size(), "trigger goal", i);
    // The range must be proved before the loop below reads index_list through it.
    need(in_list(t.first_action, t.remaining, s.index_list.size()), "trigger actions", i);
    for (std::size_t a = 0; a < t.remaining; ++a) check_action(s, s.index_list[t.first_action + a], i);
  }
  for (std::size_t i = 0; i < s.objectives.size(); ++i) {
    const ObjectiveRecord& o = s.objectives[i];
    need(o.success_goal < s.goals.size() && o.failure_goal < s.goals.size(), "objective goal", i);
    need(o.success_message < s.messages.size() && o.failure_message < s.messages.size(), "objective message", i);
  }
  for (std::size_t i = 0; i < s.messages.size(); ++i) need(is_string(s, s.messages[i].text_offset), "message", i);
  for (std::size_t i = 0; i < s.groups.size(); ++i) {
    const GroupRecord& g = s.groups[i];
    need(in_list(g.first_route, g.route_count, s.routes.size()), "group routes", i);
    // The gate goals run parallel to the routes, one list entry for each route of the group, hence
    // the same count.
    need(in_list(g.gate_goals, g.route_count, s.index_list.size()), "group goals", i);
    for (std::size_t k = 0; k < g.route_count; ++k)
      need(s.index_list[g.gate_goals + k] < s.goals.size(), "group goal", i);
  }
  for (std::size_t i = 0; i < s.sets.size(); ++i) {
    const ObjectSetRecord& set = s.sets[i];
    need(in_list(set.first, set.count, s.index_list.size()), "set members", i);
    for (std::size_t k = 0; k < set.count; ++k) need(s.index_list[set.first + k] < s.objects.size(), "set member", i);
  }
  for (std::size_t i = 0; i < s.state_changes.size(); ++i) {
    const StateChangeRecord& c = s.state_changes[i];
    // Kind 6 indexes the targets and other kinds the objects, the same split as in
    // apply_state_change.
    need(c.kind == 6 ? c.index < s.targets.size() : c.index < s.objects.size(), "state change", i);
  }
  // The limit itself is refused, so at most TARGET_LIMIT - 1 targets load.
  if (s.targets.size() >= TARGET_LIMIT) refuse(kLineTargets, "...lots of targets!");
  for (std::size_t i = 0; i < s.targets.size(); ++i) {
    const TargetRecord& t = s.targets[i];
    need(t.kind == 2 ? t.index < s.sets.size() : t.index < s.objects.size(), "target", i);
    need(is_string(s, t.text_offset), "target text", i);
  }
  // scenario_install uses this index without a test of its own.
  need(s.start.start_point < s.route_points.size(), "start point", 0);
  for (std::size_t i = 0; i < s.routes.size(); ++i) {
    const RouteRecord& r = s.routes[i];
    need(in_list(r.first_point, r.point_count, s.route_point_list.size()), "route points", i);
    need(in_list(r.first_target, r.target_count, s.route_target_list.size()), "route targets", i);
    for (std::size_t k = 0; k < r.point_count; ++k)
      need(s.route_point_list[r.first_point + k] < s.route_points.size(), "route point", i);
    // Entry 0 is reserved: as a target it would mean none.
    for (std::size_t k = 0; k < r.target_count; ++k) {
      const std::uint16_t target = s.route_target_list[r.first_target + k];
      need(target != 0 && target < s.objects.size(), "route target", i);
    }
  }
  for (std::size_t i = 0; i < FINAL_GOAL_COUNT; ++i)
    need(s.final_goals[i] == GOAL_NONE || s.final_goals[i] < s.goals.size(), "final goal", i);
  check_texts(s, s.opening_texts);
  check_texts(s, s.closing_texts);
  for (std::size_t i = 0; i < s.side0_list.size(); ++i) need(s.side0_list[i] < s.objects.size(), "side-0 list", i);
  for (std::size_t i = 0; i < s.side1_list.size(); ++i) need(s.side1_list[i] < s.objects.size(), "side-1 list", i);
}

// Objects and set route points move by the world offset; a point an object
// names as relative is an offset and keeps its file value (each such point
// is converted once, however many objects name it).
void apply_offsets(Scenario& s) {
  // The relative points are gathered from all objects before a point is moved, since the last
  // object may name the first point.
  std::set<std::size_t> relative;
  for (WorldObject& o : s.objects) {
    o.position.x = wrap::add(o.position.x, WORLD_OFFSET);
    o.position.y = wrap::add(o.position.y, WORLD_OFFSET);
    if (o.relative_point != WO_NO_POINT) relative.insert(static_cast<std::size_t>(o.relative_point));
  }
  for (std::size_t i = 0; i < s.route_points.size(); ++i) {
    if (relative.contains(i)) continue;
    IntPoint3& p = s.route_points[i];
    // An unset coordinate must keep its marker value: with the offset added it would pass for a
    // real position in point_near. Each axis is treated alone, and z is not shifted.
    if (p.x != ROUTE_UNSET) p.x = wrap::add(p.x, WORLD_OFFSET);
    if (p.y != ROUTE_UNSET) p.y = wrap::add(p.y, WORLD_OFFSET);
  }
}

// ---- evaluation ------------------------------------------------------------------------

std::int32_t goal_depth = 0;

[[nodiscard]] std::uint16_t code_word(std::size_t& pc) {
  if (pc >= scenario.code.size()) assertvm_fail("SNARIO", kLineSkip, "");
  return scenario.code[pc++];
}

// The span refers to scenario.index_list and is valid only until the next scenario is installed.
// Only the set number is tested here; check_scenario has already proved the member range.
std::span<const std::uint16_t> set_members(std::uint16_t set) {
  if (set >= scenario.sets.size()) assertvm_fail("SNARIO", kLineIndex, "set");
  const ObjectSetRecord& r = scenario.sets[set];
  return std::span<const std::uint16_t>(scenario.index_list).subspan(r.first, r.count);
}

// The test is strict: 100 and 150 are near for d = 51 but not for d = 50, and d = 0 matches
// nothing. The 64-bit difference cannot overflow for coordinates far apart.
bool coordinate_near(std::int32_t a, std::int32_t b, std::int64_t d) {
  return std::llabs(static_cast<std::int64_t>(a) - b) < d;
}

// Nearness is a box, not a sphere: with d = 100, an offset of 90 on all three axes counts as near
// though the straight distance is about 156. A destroyed object is near nothing.
bool objects_near(std::uint16_t a, std::uint16_t b, std::int64_t d) {
  const WorldObject& oa = world_object(a);
  const WorldObject& ob = world_object(b);
  if (oa.destroyed() || ob.destroyed()) return false;
  return coordinate_near(oa.position.x, ob.position.x, d) && coordinate_near(oa.position.y, ob.position.y, d) &&
         coordinate_near(oa.position.z, ob.position.z, d);
}

// An unset axis matches any position, so a point can describe a strip or a column.
bool point_near(std::uint16_t point, std::uint16_t object, std::int64_t d) {
  if (point >= scenario.route_points.size()) assertvm_fail("SNARIO", kLineIndex, "route point");
  const IntPoint3& p = scenario.route_points[point];
  const WorldObject& o = world_object(object);
  if (o.destroyed()) return false;
  if (p.x != ROUTE_UNSET && !coordinate_near(p.x, o.position.x, d)) return false;
  if (p.y != ROUTE_UNSET && !coordinate_near(p.y, o.position.y, d)) return false;
  // For height, 0 also means any height, not ground level.
  if (p.z != 0 && p.z != ROUTE_UNSET && !coordinate_near(p.z, o.position.z, d)) return false;
  return true;
}

// The first two forms compare one pair. In the others a is a set and one near pair is enough, so
// an empty set gives false.
bool proximity(std::uint16_t word, std::uint16_t a, std::uint16_t b, std::uint16_t d_word) {
  const std::int64_t d = d_word;
  if ((word & 0x0800) != 0) return point_near(a, b, d);
  if ((word & 0x2000) != 0) return objects_near(a, b, d);
  for (const std::uint16_t member : set_members(a)) {
    // In this form the set comes first in the code and the point second, so the arguments are
    // swapped for point_near.
    if ((word & 0x0100) != 0) {
      if (point_near(b, member, d)) return true;
    } else if ((word & 0x0400) != 0) {
      if (objects_near(member, b, d)) return true;
    } else {
      for (const std::uint16_t other : set_members(b))
        if (objects_near(member, other, d)) return true;
    }
  }
  return false;
}

// pc already stands past the opcode word. Operands must be taken even when the result does not
// need them, because the caller goes on from pc.
bool primitive(std::uint16_t word, std::size_t& pc) {
  switch (word & 0xFF) {
    case 0: return sim_mission.Play_Mode == 2;
    case 1: return sim_mission.Play_Mode == 1;
    case 2: {
      const std::uint16_t i = code_word(pc);
      if ((word & 0x2000) == 0) return world_object(i).destroyed();
      // A set counts as destroyed only when no member is left, so an empty set gives true.
      for (const std::uint16_t m : set_members(i))
        if (!world_object(m).destroyed()) return false;
      return true;
    }
    case 3: {
      const std::uint16_t i = code_word(pc);
      if (i >= scenario.timers.size()) assertvm_fail("SNARIO", kLineIndex, "timer");
      const TimerRecord& t = scenario.timers[i];
      // The time is compared only once the timer is armed; before that it may still be a delay.
      // The test is strict, so the clock must pass the time, not just reach it.
      return t.armed != 0 && t.time < mission_clock;
    }
    case 4: return sim_mission.Threat == 2;
    case 5: return sim_mission.Threat == 1;
    case 6: return sim_mission.Threat == 0;
    case 7: {
      const std::uint16_t a = code_word(pc);
      const std::uint16_t b = code_word(pc);
      const std::uint16_t d = code_word(pc);
      return proximity(word, a, b, d);
    }
    case 8: {
      const std::size_t byte = word >> 8;
      return sim_mission.Play_Mode == 2 && byte < earlier_goal_results.size() && earlier_goal_results[byte] != 0;
    }
    // True for exactly one loss, so an unlatched goal using it turns false again at the second.
    case 9: return friendly_losses == 1;
    case 10: return friendly_losses > 1;
    default: assertvm_fail("SNARIO", kLineOpcode, "");
  }
}

void post_message(std::uint16_t index) {
  if (index >= scenario.messages.size()) assertvm_fail("SNARIO", kLineIndex, "message");
  const MessageRecord& m = scenario.messages[index];
  message_post(scenario_text(m.text_offset), m.lines, m.extra);
}

// A fired trigger calls this through run_action. Kind 6 edits a target, and other kinds edit an
// object's flags or kill it.
void apply_state_change(std::uint16_t index) {
  StateChangeRecord& c = scenario.state_changes.at(index);
  if (c.kind == 255) return;
  if (c.kind == 6) {
    TargetRecord& t = scenario.targets.at(c.index);
    if (c.operation == 1) t.secondary = 1;
    if (c.operation == 2) t.secondary = 0;
    return;
  }
  WorldObject& o = world_object(c.index);
  switch (c.operation) {
    case 0:
      (void)actor_kill(o);
      // Marks the record as spent, so another action naming it returns at the top and does not
      // kill again.
      c.kind = 255;
      return;
    case 1: o.engagement |= WO_HIDDEN; return;
    case 2: o.engagement &= static_cast<std::uint8_t>(~WO_HIDDEN); return;
    case 3: o.engagement |= WO_NOT_TARGET; return;
    case 4: o.engagement &= static_cast<std::uint8_t>(~WO_NOT_TARGET); return;
    default: return;
  }
}

// Uses the same split of the word as check_action, so a new action kind has to be added in both.
void run_action(std::uint16_t word) {
  const std::uint16_t n = word & 0x07FF;
  switch (word & 0xF800) {
    case 0x0000: world_object(n).flags |= WO_ACTIVE; return;
    case 0x8000: post_message(n); return;
    case 0xC000: {
      TimerRecord& t = scenario.timers.at(n);
      t.armed = 1;
      // Arming turns the stored delay into a clock time: a delay of 300 armed at clock 1000
      // becomes 1300, and the timer tests true from 1301.
      t.time = wrap::add(t.time, mission_clock);
      return;
    }
    case 0xE000: scenario.targets.at(n).shown = 1; return;
    case 0xF000: scenario.goals.at(n).active = 1; return;
    case 0xF800: apply_state_change(n); return;
    default: assertvm_fail("SNARIO", kLineAction, "");
  }
}

std::string upper_case(std::string s) {
  // The cast to unsigned char is required because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// out is emptied first and filled only on success, so after a false return it is an empty
// scenario. fault is written only on failure.
bool scenario_decode(std::span<const std::uint8_t> file, Scenario& out, ScenarioFault& fault) {
  out = Scenario{};
  Scenario s;
  try {
    Reader r(file);
    std::uint16_t magic = 0;
    if (!r.u16(magic)) refuse(kLineShort, "getshort");
    if (magic != SCENARIO_MAGIC) refuse(kLineMagic, "");
    read_tables(r, s);
    check_scenario(s);
  } catch (const Fail& f) {
    fault = f.fault;
    return false;
  }
  // Runs once, after the checks: it uses relative_point as an index unchecked, and a second run
  // would shift the world again.
  apply_offsets(s);
  out = std::move(s);
  return true;
}

void scenario_install(Scenario&& decoded) {
  scenario = std::move(decoded);
  // Read from scenario because decoded gave up its tables in the move above.
  world_objects = scenario.objects;
  goal_depth = 0;
  // The start point has already been through apply_offsets, so no offset is added here.
  player_object.position = scenario.route_points[scenario.start.start_point];
  player_object.angles = IntEulerAngles(0, 0, scenario.start.heading);
}

// The loading flag stays up until the last step. The result and loss count are cleared first, so
// nothing carries over from the mission before.
void scenario_load() {
  scenario_loading = true;
  mission_result = MissionResult{};
  friendly_losses = 0;
  sim_mission.mission = mission;
  if (sim_mission.Ammo != 0)
    for (std::uint16_t& c : store_loadout.counts) c = 10;
  const std::string path = campaign_file_path(numbered_file_name("s", mission, "sss"), 0);
  std::vector<std::uint8_t> bytes;
  if (platform::read_whole_file(path, bytes) != 0) {
    vantor_assert().report(1, "SNARIO", ("missing scenario " + path).c_str(), 0);
    quit_simulator(EXIT_ERROR);
  }
  Scenario decoded;
  ScenarioFault fault;
  if (!scenario_decode(bytes, decoded, fault)) assertvm_fail("SNARIO", fault.line, fault.text.c_str());
  scenario_install(std::move(decoded));
  const std::int32_t campaign_number = current_campaign();
  // Cycles through three pictures: campaigns 1, 2 and 3 show splash1 to splash3, and campaign 4
  // shows splash1 again.
  loading_picture_show(("splash" + std::to_string(1 + (campaign_number - 1) % 3)).c_str());
  mouse_reset();
  scenario_loading = false;
}

// The pointer goes into scenario.text and is valid until another scenario is installed. An offset
// outside the table gives an empty string.
const char* scenario_text(std::uint16_t offset) {
  if (offset >= scenario.text.size()) return "";
  return reinterpret_cast<const char*>(scenario.text.data() + offset);
}

// Mode 0 is evaluated on every call. Mode 1 is evaluated once and then becomes 2 (true) or 3
// (false) for good, so a first result of false is final too.
bool goal_check(std::int32_t goal) {
  if (goal < 0 || static_cast<std::size_t>(goal) >= scenario.goals.size())
    assertvm_fail("SNARIO", kLineIndex, "goal");
  GoalRecord& g = scenario.goals[static_cast<std::size_t>(goal)];
  // Tested before the mode, so a goal that is not yet active is not latched by being asked.
  if (g.active == 0) return false;
  if (g.mode == 2) return true;
  if (g.mode == 3) return false;
  if (g.mode > 3) return false;
  // A goal that reaches itself before it latches would recurse forever.
  if (goal_depth >= kMaxGoalDepth) assertvm_fail("SNARIO", kLineLoop, "goal refers to itself");
  ++goal_depth;
  std::size_t pc = g.offset;
  const bool value = goal_eval(pc);
  --goal_depth;
  if (g.mode == 1) g.mode = value ? 2 : 3;
  return value;
}

// Returns the value of the operand at pc and leaves pc just after it. A referenced goal runs on
// its own pc, so a reference takes one word here.
bool goal_eval(std::size_t& pc) {
  const std::uint16_t w = code_word(pc);
  if ((w & kReference) != 0) return goal_check(w & ~kReference);
  if ((w & kOperator) == 0) return primitive(w, pc);
  const std::int32_t n = (w >> 8) & 0x7F;
  switch (w & 0xFF) {
    case 0: {
      for (std::int32_t i = 0; i < n; ++i) {
        if (goal_eval(pc)) continue;
        // The remaining operands are stepped over, not evaluated, so that an enclosing operator
        // finds its next operand. Word 0x8300 with a false first operand skips two. Mode 1 goals
        // among them stay unlatched.
        for (std::int32_t k = i + 1; k < n; ++k) goal_skip(pc);
        return false;
      }
      // With no operands this operator is true, and operator 1 below is false.
      return true;
    }
    case 1: {
      for (std::int32_t i = 0; i < n; ++i) {
        if (!goal_eval(pc)) continue;
        for (std::int32_t k = i + 1; k < n; ++k) goal_skip(pc);
        return true;
      }
      return false;
    }
    case 2: return !goal_eval(pc);
    default: assertvm_fail("SNARIO", kLineOperator, "");
  }
}

// Moves pc past one operand without evaluating it, so no goal is checked or latched on the way.
void goal_skip(std::size_t& pc) {
  const std::uint16_t w = code_word(pc);
  if ((w & kReference) != 0) return;
  if ((w & kOperator) != 0) {
    const std::uint8_t op = w & 0xFF;
    if (op > 2) assertvm_fail("SNARIO", kLineSkip, "");
    const std::int32_t n = op == 2 ? 1 : (w >> 8) & 0x7F;
    for (std::int32_t i = 0; i < n; ++i) goal_skip(pc);
    return;
  }
  // These counts must match the words primitive takes for each opcode.
  std::int32_t operands = 0;
  switch (w & 0xFF) {
    case 2: case 3: operands = 1; break;
    case 7: operands = 3; break;
    case 0: case 1: case 4: case 5: case 6: case 8: case 9: case 10: break;
    default: assertvm_fail("SNARIO", kLineSkip, "");
  }
  for (std::int32_t i = 0; i < operands; ++i) (void)code_word(pc);
}

// Triggers run in table order, so a goal activated by one trigger can fire a later one in the same
// pass, while an earlier one waits for the next call. A trigger without actions is not tested.
void scenario_events() {
  for (TriggerRecord& t : scenario.triggers) {
    if (t.remaining == 0 || !goal_check(t.goal)) continue;
    for (std::size_t a = 0; a < t.remaining; ++a) run_action(scenario.index_list.at(t.first_action + a));
    // Zeroing the count marks the trigger as fired, so it fires once per mission.
    t.remaining = 0;
  }
  actor_update_all();
}

// Returns true when no objective is undecided, which includes an empty table. Success is asked
// before failure, and an objective for which neither goal holds keeps its earlier state.
bool objectives_update(std::int16_t& points) {
  mission_result.won = 0;
  std::int32_t sum = 0;
  bool all_decided = true;
  const std::size_t n = scenario.objectives.size();
  for (std::size_t k = n; k-- > 0;) {
    ObjectiveRecord& o = scenario.objectives[k];
    const std::uint8_t before = o.state;
    // The walk runs backwards, so the table's last objective comes first; it alone decides won, by
    // its goal as tested in this call.
    const bool last = k + 1 == n;
    if (goal_check(o.success_goal)) {
      o.state = 1;
      if (last) mission_result.won = 1;
    } else if (goal_check(o.failure_goal)) {
      o.state = 2;
      if (last) mission_result.won = 0;
    }
    // Posted only when the state changes, so repeated calls do not repeat the message.
    if (o.state != before) post_message(o.state == 1 ? o.success_message : o.failure_message);
    if (o.state == 1) sum += o.points;
    if (o.state == 0) all_decided = false;
  }
  points = wrap::low16(sum);
  return all_decided;
}

void snario_kill_object(std::int32_t object) {
  WorldObject& o = world_object(object);
  // Keeps an object that is hit again after its destruction from being counted twice.
  if (o.destroyed()) return;
  if (actor_kill(o)) {
    ++friendly_losses;
    return;
  }
  // A kill not reported as a loss is counted by class; the mask keeps the index within the eight
  // counters.
  std::uint16_t& kills = mission_result.kills[object_type(o.type).kill_class & 7];
  kills = static_cast<std::uint16_t>(kills + 1);
}

// out is written only when the result is true. For a set it is the first surviving member, so the
// position passes to the next one when that member is destroyed.
bool snario_target_position(std::int32_t target, IntPoint3& out) {
  if (target < 0 || static_cast<std::size_t>(target) >= scenario.targets.size()) return false;
  const TargetRecord& t = scenario.targets[static_cast<std::size_t>(target)];
  if (t.kind != 2) {
    const WorldObject& o = world_object(t.index);
    if (o.destroyed()) return false;
    out = o.position;
    return true;
  }
  for (const std::uint16_t m : set_members(t.index)) {
    const WorldObject& o = world_object(m);
    if (o.destroyed()) continue;
    out = o.position;
    return true;
  }
  return false;
}

// A kind 0 record switches the texts after it on or off until the next such record; texts before
// the first one are shown.
std::vector<std::vector<std::string>> text_pages(std::span<const TextRecord> records) {
  std::vector<std::vector<std::string>> pages;
  bool show = true;
  for (const TextRecord& r : records) {
    if (r.kind == 0) {
      show = goal_check(r.value);
      continue;
    }
    if (r.kind == 255 || !show) continue;
    std::vector<std::string> lines;
    std::string text = scenario_text(r.value);
    std::size_t start = 0;
    while (true) {
      // A backslash separates lines, so ONE\TWO gives two lines and two backslashes in a row leave
      // an empty line between them.
      const std::size_t cut = text.find('\\', start);
      lines.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
      if (cut == std::string::npos) break;
      start = cut + 1;
    }
    pages.push_back(std::move(lines));
  }
  return pages;
}

void text_box_show(std::span<const TextRecord> records) {
  const std::vector<std::vector<std::string>> pages = text_pages(records);
  for (const std::vector<std::string>& page : pages) {
    std::vector<std::string> drawn;
    // The history receives each line as written, empty ones included, while the box gets only the
    // non-empty lines in upper case.
    for (const std::string& line : page) {
      message_history_add(line.c_str());
      if (!line.empty()) drawn.push_back(upper_case(line));
    }
    text_box_page(drawn);
  }
  // Waits once after the last page, and not at all when the conditions left no page.
  if (!pages.empty()) text_box_wait();
}

void score_values(std::int32_t& total, std::int32_t& destroyed) {
  total = 0;
  destroyed = 0;
  // Starts at 2 to leave out the reserved entry and the player. Only side-1 objects count, and a
  // destroyed one adds to both sums.
  for (std::size_t i = 2; i < world_objects.size(); ++i) {
    const WorldObject& o = world_objects[i];
    if (!o.side1()) continue;
    std::int32_t value = 0;
    switch (o.kindClass()) {
      case 0: case 2: case 3: case 8: value = 2; break;
      case 1: case 4: case 10: value = 4; break;
      case 5: case 6: case 9: value = 3; break;
      case 7: value = 6; break;
      case 11: value = 5; break;
      default: value = 0;
    }
    total += value;
    if (o.destroyed()) destroyed += value;
  }
}

// The objectives are run once more first, so points and won match the final state before the
// texts, score and storing use them.
void mission_end() {
  std::int16_t points = 0;
  (void)objectives_update(points);
  mission_result.points = points;
  // Starts from the earlier missions' results, so the loop below replaces only this mission's
  // bytes; mission 6 begins at byte 30.
  mission_result.goal_results = earlier_goal_results;
  const std::int32_t m = sim_mission.mission;
  if (m >= 0 && m <= 6)
    for (std::size_t i = 0; i < FINAL_GOAL_COUNT; ++i) {
      const std::uint16_t g = scenario.final_goals[i];
      mission_result.goal_results[static_cast<std::size_t>(m) * 5 + i] = g != GOAL_NONE && goal_check(g) ? 1 : 0;
    }
  const bool crashed = mission_result.status == MISSION_STATUS_CRASHED;
  // After a crash the closing texts are skipped and the crash status stays, even with several
  // losses.
  if (!crashed) {
    text_box_show(scenario.closing_texts);
    if (friendly_losses > 1) mission_result.status = MISSION_STATUS_LOSSES;
  }
  std::int32_t total = 0, destroyed = 0;
  score_values(total, destroyed);
  // The step pulls the points towards zero without crossing it. At Threat 0, 300 points become 0
  // and -1200 become -200; above Threat 1 nothing moves. mission_result.points keeps the unmoved
  // value.
  const std::int32_t step = sim_mission.Threat == 0 ? 1000 : (sim_mission.Threat == 1 ? 500 : 0);
  std::int32_t moved = points;
  if (moved > 0) moved = std::max(0, moved - step);
  else if (moved < 0) moved = std::min(0, moved + step);
  mission_result.score =
      mission_score(moved, destroyed, total, crashed, friendly_losses == 1, friendly_losses > 1);
  SimResult result;
  result.Score = mission_result.score;
  result.Status = static_cast<std::int8_t>(mission_result.status);
  for (std::size_t i = 0; i < 8; ++i) result.Kills[i] = mission_result.kills[i];
  result.Q17 = sim_mission.Q17;
  result.Ammo = sim_mission.Ammo;
  (void)mission_end_store(result, sim_mission.Play_Mode, mission_result.won != 0, mission_result.goal_results);
}
