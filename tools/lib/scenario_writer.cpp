/*
 * Turns a Scenario into file bytes and offers helpers that fill one. The goal functions build word
 * lists, scenario_add_goal appends them to the shared code, and the other helpers append to the
 * shared text and index lists; records refer to these by 16-bit offset or index. Additions go at
 * the end, so numbers already handed out stay valid as long as nothing is removed or reordered.
 * scenario_encode then writes the tables in a fixed order that must not change, as no tag or name
 * marks where a table starts.
 */
#include "scenario_writer.h"

#include "platform/files.h"

#include <fstream>

namespace {

// Collects bytes with the low byte first, whatever the host's byte order: u16(0x1234) appends
// 0x34, then 0x12.
class Out {
 public:
  void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  // The cast to unsigned keeps the two's complement bits and makes the shifts well defined, so -1
  // becomes four 0xFF bytes.
  void i32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
  }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  // A table is a 16-bit record count followed by the records, so it may hold at most 65535. An
  // empty one still takes two bytes for its zero count.
  template <typename T, typename F>
  void table(const std::vector<T>& records, F each) {
    u16(static_cast<std::uint32_t>(records.size()));
    for (const T& r : records) each(r);
  }
  void words(const std::vector<std::uint16_t>& w) {
    table(w, [this](std::uint16_t v) { u16(v); });
  }
  std::vector<std::uint8_t> bytes;
};

// Prefix form: the operator word has the top bit set, the operand count in bits 8 to 14 and the
// code in the low byte, then the operands' words follow in order. all() of two operands starts
// with 0x8200, negate() with 0x8102. The count field has seven bits, so pass at most 127 operands.
goal::Expr op(std::uint16_t code, std::initializer_list<goal::Expr> operands) {
  goal::Expr e;
  e.words.push_back(static_cast<std::uint16_t>(0x8000 | ((operands.size() & 0x7F) << 8) | code));
  for (const goal::Expr& o : operands) e.words.insert(e.words.end(), o.words.begin(), o.words.end());
  return e;
}

// A condition word followed by its plain operands, with no count: destroyed(5) gives 0x0002,
// 0x0005.
goal::Expr prim(std::uint16_t word, std::initializer_list<std::uint16_t> operands = {}) {
  goal::Expr e;
  e.words.push_back(word);
  e.words.insert(e.words.end(), operands);
  return e;
}

}  // namespace

std::vector<std::uint8_t> scenario_encode(const Scenario& s) {
  Out o;
  o.u16(SCENARIO_MAGIC);
  o.table(s.text, [&](std::uint8_t b) { o.u8(b); });
  o.table(s.objects, [&](const WorldObject& w) {
    // Zeroed for each object, so bytes the encoder leaves alone come out as 0 and not as stack
    // contents.
    std::array<std::uint8_t, WORLD_OBJECT_BYTES> b{};
    world_object_encode(w, b);
    o.bytes.insert(o.bytes.end(), b.begin(), b.end());
  });
  // Fields are written one by one here and below, so the order in these lambdas is the file layout
  // and struct padding never reaches the file.
  o.table(s.timers, [&](const TimerRecord& r) { o.u8(r.spare); o.u8(r.armed); o.i32(r.time); });
  o.table(s.triggers, [&](const TriggerRecord& r) { o.u8(r.spare); o.u8(r.remaining); o.u16(r.goal); o.u16(r.first_action); });
  o.table(s.objectives, [&](const ObjectiveRecord& r) {
    o.u16(r.success_goal); o.u16(r.failure_goal); o.u16(r.success_message); o.u16(r.failure_message);
    o.u16(static_cast<std::uint16_t>(r.points)); o.u8(r.state); o.u8(r.spare);
  });
  o.table(s.goals, [&](const GoalRecord& r) { o.u16(r.offset); o.u8(r.mode); o.u8(r.active); });
  o.table(s.route_points, [&](const IntPoint3& p) { o.i32(p.x); o.i32(p.y); o.i32(p.z); });
  o.table(s.messages, [&](const MessageRecord& r) { o.u8(r.extra); o.u8(r.lines); o.u16(r.text_offset); });
  o.table(s.groups, [&](const GroupRecord& r) { o.u8(r.spare); o.u8(r.route_count); o.u16(r.gate_goals); o.u16(r.first_route); });
  o.table(s.sets, [&](const ObjectSetRecord& r) { o.u8(r.spare); o.u8(r.count); o.u16(r.first); });
  o.table(s.state_changes, [&](const StateChangeRecord& r) { o.u8(r.operation); o.u8(r.kind); o.u16(r.index); });
  o.table(s.targets, [&](const TargetRecord& r) {
    o.u8(r.kind); o.u8(r.parameter); o.u8(r.shown); o.u8(r.secondary); o.u16(r.text_offset); o.u16(r.index);
  });
  // The start block has no count and a fixed size of 40 bytes: four 16-bit values, with 4 zero
  // bytes after the second and 28 after the last.
  o.u16(s.start.start_point);
  o.u16(s.start.heading);
  o.zeros(4);
  o.u16(s.start.loadout);
  o.u16(s.start.loadout_unlimited);
  o.zeros(28);
  o.words(s.code);
  o.words(s.index_list);
  o.words(s.route_point_list);
  o.words(s.route_target_list);
  // Written without a count, unlike the word lists around it.
  for (const std::uint16_t g : s.final_goals) o.u16(g);
  o.table(s.routes, [&](const RouteRecord& r) {
    o.u8(r.spare); o.u8(r.flags); o.u8(r.point_count); o.u8(r.target_count); o.u16(r.first_target); o.u16(r.first_point);
  });
  const auto text_record = [&](const TextRecord& r) { o.u16(r.value); o.u8(r.kind); o.u8(r.spare); };
  o.table(s.opening_texts, text_record);
  o.table(s.closing_texts, text_record);
  o.u16(0);  // spare table
  o.words(s.side0_list);
  o.words(s.side1_list);
  return o.bytes;
}

bool write_scenario_file(const std::filesystem::path& path, const Scenario& s, std::string& why) {
  const std::vector<std::uint8_t> bytes = scenario_encode(s);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One test covers both steps: if the open failed, the write does nothing and the stream is still
  // in its failed state.
  if (!out) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}

// The offset is taken before the append and has 16 bits, so the text must start below 65536. Equal
// strings are stored again, not shared.
std::uint16_t scenario_add_text(Scenario& s, const std::string& text) {
  const auto at = static_cast<std::uint16_t>(s.text.size());
  s.text.insert(s.text.end(), text.begin(), text.end());
  s.text.push_back(0);
  return at;
}

std::uint16_t scenario_add_message(Scenario& s, const std::string& text, std::uint8_t lines) {
  s.messages.push_back(MessageRecord{0, lines, scenario_add_text(s, text)});
  return static_cast<std::uint16_t>(s.messages.size() - 1);
}

std::uint16_t scenario_add_indices(Scenario& s, std::initializer_list<std::uint16_t> words) {
  const auto at = static_cast<std::uint16_t>(s.index_list.size());
  s.index_list.insert(s.index_list.end(), words);
  return at;
}

// Members go into the index list that triggers use too; the set keeps just the first position and
// a one-byte count, so at most 255 members.
std::uint16_t scenario_add_set(Scenario& s, std::initializer_list<std::uint16_t> members) {
  s.sets.push_back(ObjectSetRecord{0, static_cast<std::uint8_t>(members.size()), scenario_add_indices(s, members)});
  return static_cast<std::uint16_t>(s.sets.size() - 1);
}

// The offset counts words, not bytes: if the first goal is timer_expired(0), its words are 3, 0
// and the next goal starts at 2. No length is stored with the goal.
std::uint16_t scenario_add_goal(Scenario& s, const goal::Expr& e, std::uint8_t mode, std::uint8_t active) {
  s.goals.push_back(GoalRecord{static_cast<std::uint16_t>(s.code.size()), mode, active});
  s.code.insert(s.code.end(), e.words.begin(), e.words.end());
  return static_cast<std::uint16_t>(s.goals.size() - 1);
}

std::uint16_t scenario_add_trigger(Scenario& s, std::uint16_t goal, std::initializer_list<std::uint16_t> actions) {
  // The explicit vector selects the other overload; passing actions on as it is would call this
  // one again.
  return scenario_add_trigger(s, goal, std::vector<std::uint16_t>(actions));
}

// The action count becomes the record's remaining field, one byte wide, so at most 255 actions.
std::uint16_t scenario_add_trigger(Scenario& s, std::uint16_t goal, const std::vector<std::uint16_t>& actions) {
  const auto first = static_cast<std::uint16_t>(s.index_list.size());
  s.index_list.insert(s.index_list.end(), actions.begin(), actions.end());
  s.triggers.push_back(TriggerRecord{0, static_cast<std::uint8_t>(actions.size()), goal, first});
  return static_cast<std::uint16_t>(s.triggers.size() - 1);
}

namespace goal {
// Bit 0x4000 marks a reference to another goal: ref(3) is 0x4003. The number is not masked, so it
// must stay below 0x4000.
Expr ref(std::uint16_t g) { return prim(static_cast<std::uint16_t>(0x4000 | g)); }
Expr all(std::initializer_list<Expr> operands) { return op(0, operands); }
Expr any(std::initializer_list<Expr> operands) { return op(1, operands); }
Expr negate(const Expr& operand) { return op(2, {operand}); }
Expr campaign_play() { return prim(0); }
Expr single_play() { return prim(1); }
Expr destroyed(std::uint16_t object) { return prim(2, {object}); }
Expr set_destroyed(std::uint16_t set) { return prim(0x2000 | 2, {set}); }
Expr timer_expired(std::uint16_t timer) { return prim(3, {timer}); }
// Level 2 maps to code 4 and level 1 to 5; other values, not just 0, give 6.
Expr threat(std::int32_t level) { return prim(static_cast<std::uint16_t>(level == 2 ? 4 : (level == 1 ? 5 : 6))); }
// The five distance tests share code 7, and a high bit tells what the first two operands are, with
// no bit for two sets. The bits are read per code: 0x2000 means two objects here but a set in
// set_destroyed.
Expr point_near_object(std::uint16_t point, std::uint16_t object, std::uint16_t d) { return prim(0x0800 | 7, {point, object, d}); }
Expr objects_near(std::uint16_t a, std::uint16_t b, std::uint16_t d) { return prim(0x2000 | 7, {a, b, d}); }
Expr set_near_point(std::uint16_t set, std::uint16_t point, std::uint16_t d) { return prim(0x0100 | 7, {set, point, d}); }
Expr set_near_object(std::uint16_t set, std::uint16_t object, std::uint16_t d) { return prim(0x0400 | 7, {set, object, d}); }
Expr sets_near(std::uint16_t a, std::uint16_t b, std::uint16_t d) { return prim(7, {a, b, d}); }
// The byte sits above code 8 in the same word, so 0x12 gives 0x1208 and no operand follows.
Expr earlier_result(std::uint8_t byte) { return prim(static_cast<std::uint16_t>((byte << 8) | 8)); }
Expr one_friendly_loss() { return prim(9); }
Expr friendly_losses() { return prim(10); }
Expr raw(std::initializer_list<std::uint16_t> words) { return Expr{std::vector<std::uint16_t>(words)}; }
}  // namespace goal
