#pragma once
// Writes scenario files ("s<n>.sss") from a Scenario as stored (world offsets
// not applied), with a small assembler for the goal word code so that
// missions and fixtures read as expressions.

#include "SNARIO.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// The file bytes of s, tables in file order.
[[nodiscard]] std::vector<std::uint8_t> scenario_encode(const Scenario& s);
bool write_scenario_file(const std::filesystem::path& path, const Scenario& s, std::string& why);

// Appends a NUL-terminated string to the text bytes; its offset.
std::uint16_t scenario_add_text(Scenario& s, const std::string& text);
// Appends a message record posting text; its index.
std::uint16_t scenario_add_message(Scenario& s, const std::string& text, std::uint8_t lines = 1);
// Appends words to the index list; the index of the first.
std::uint16_t scenario_add_indices(Scenario& s, std::initializer_list<std::uint16_t> words);
// Appends an object set of the given world objects; its index.
std::uint16_t scenario_add_set(Scenario& s, std::initializer_list<std::uint16_t> members);

// ---- the goal-code assembler ----
namespace goal {

// One operand of goal code.
struct Expr {
  std::vector<std::uint16_t> words;
};

[[nodiscard]] Expr ref(std::uint16_t goal);
[[nodiscard]] Expr all(std::initializer_list<Expr> operands);  // AND
[[nodiscard]] Expr any(std::initializer_list<Expr> operands);  // OR
[[nodiscard]] Expr negate(const Expr& operand);                // NOT
[[nodiscard]] Expr campaign_play();
[[nodiscard]] Expr single_play();
[[nodiscard]] Expr destroyed(std::uint16_t object);
[[nodiscard]] Expr set_destroyed(std::uint16_t set);
[[nodiscard]] Expr timer_expired(std::uint16_t timer);
[[nodiscard]] Expr threat(std::int32_t level);  // 0, 1 or 2
[[nodiscard]] Expr point_near_object(std::uint16_t point, std::uint16_t object, std::uint16_t d);
[[nodiscard]] Expr objects_near(std::uint16_t a, std::uint16_t b, std::uint16_t d);
[[nodiscard]] Expr set_near_point(std::uint16_t set, std::uint16_t point, std::uint16_t d);
[[nodiscard]] Expr set_near_object(std::uint16_t set, std::uint16_t object, std::uint16_t d);
[[nodiscard]] Expr sets_near(std::uint16_t a, std::uint16_t b, std::uint16_t d);
[[nodiscard]] Expr earlier_result(std::uint8_t byte);
[[nodiscard]] Expr one_friendly_loss();
[[nodiscard]] Expr friendly_losses();
// Raw words, for malformed code in tests.
[[nodiscard]] Expr raw(std::initializer_list<std::uint16_t> words);

}  // namespace goal

// Appends a goal record over the expression's code; its index.
std::uint16_t scenario_add_goal(Scenario& s, const goal::Expr& e, std::uint8_t mode = 0, std::uint8_t active = 1);

// ---- trigger action words ----
namespace action {
[[nodiscard]] constexpr std::uint16_t activate(std::uint16_t object) { return object & 0x07FF; }
[[nodiscard]] constexpr std::uint16_t message(std::uint16_t n) { return 0x8000 | (n & 0x07FF); }
[[nodiscard]] constexpr std::uint16_t arm_timer(std::uint16_t n) { return 0xC000 | (n & 0x07FF); }
[[nodiscard]] constexpr std::uint16_t show_target(std::uint16_t n) { return 0xE000 | (n & 0x07FF); }
[[nodiscard]] constexpr std::uint16_t activate_goal(std::uint16_t n) { return 0xF000 | (n & 0x07FF); }
[[nodiscard]] constexpr std::uint16_t state_change(std::uint16_t n) { return 0xF800 | (n & 0x07FF); }
}  // namespace action

// Appends a trigger on goal running the actions; its index.
std::uint16_t scenario_add_trigger(Scenario& s, std::uint16_t goal, std::initializer_list<std::uint16_t> actions);
std::uint16_t scenario_add_trigger(Scenario& s, std::uint16_t goal, const std::vector<std::uint16_t>& actions);
