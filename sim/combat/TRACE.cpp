/*
 * Appends combat events to one vector that lives for the whole run, and counts them by scanning it
 * for an exact match of the name.
 */
#include "TRACE.h"

#include <algorithm>
#include <string_view>

std::vector<CombatEvent>& combat_log() {
  static std::vector<CombatEvent> log;
  return log;
}

void combat_record(const char* what, std::int32_t a, std::int32_t b, const IntPoint3& at) {
  combat_log().push_back({what, a, b, at});
}

std::int32_t combat_count(const char* what) {
  const std::string_view name{what};
  return static_cast<std::int32_t>(
      std::count_if(combat_log().begin(), combat_log().end(), [name](const CombatEvent& e) { return e.what == name; }));
}
