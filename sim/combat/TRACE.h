#pragma once
// The combat trace: the notable events of the combat modules (kills,
// launches, hits, damage, explosions, messages, sounds) in the order they
// happened, for whole-run comparisons and the tests. Recording costs a push
// and is always on: a mission makes a few thousand events at most.

#include "m_base.h"

#include <cstdint>
#include <string>
#include <vector>

struct CombatEvent {
  std::string what;
  std::int32_t a = 0;
  std::int32_t b = 0;
  IntPoint3 at{0, 0, 0};

  bool operator==(const CombatEvent&) const = default;
};

[[nodiscard]] std::vector<CombatEvent>& combat_log();
void combat_record(const char* what, std::int32_t a = 0, std::int32_t b = 0, const IntPoint3& at = {0, 0, 0});
// How many events of that name the trace holds.
[[nodiscard]] std::int32_t combat_count(const char* what);
