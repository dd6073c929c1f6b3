/*
 * Decides the program's language once, from the registry store or the user's default, and keeps it
 * in a function-local optional. String ids are shifted into that language's block before loading,
 * so callers pass plain ids.
 */
#include "LANG.h"

#include "REG.h"

#include <optional>
#include <string_view>

namespace {

std::optional<std::uint16_t>& kept_language() {
  static std::optional<std::uint16_t> language;
  return language;
}

[[nodiscard]] bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, whatever the locale.
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

[[nodiscard]] std::uint16_t decide_language() {
  char installed[256];
  // Goes in as the buffer's size and comes back as the text's length, which the emptiness test
  // reads.
  std::int32_t size = sizeof installed;
  reg_get_string("Language", "Installed", REG_GLOBAL, size, installed);
  // The store cannot tell an empty value from a missing one: both mean the user's language.
  if (size == 0) return platform::user_default_language();
  if (same_without_case(installed, "german")) return LANG_GERMAN;
  if (same_without_case(installed, "french")) return LANG_FRENCH;
  return LANG_ENGLISH;
}

}  // namespace

bool is_win32s() { return false; }

std::uint16_t current_language() {
  // An empty optional means undecided, so a changed setting shows only after reset_language.
  if (!kept_language()) kept_language() = decide_language();
  return *kept_language();
}

void reset_language() { kept_language().reset(); }

std::uint32_t local_string_id(std::uint32_t id) {
  switch (current_language()) {
    case LANG_GERMAN: return id + platform::STRING_OFFSET_GERMAN;
    case LANG_FRENCH: return id + platform::STRING_OFFSET_FRENCH;
    default: return id;
  }
}

std::size_t load_local_string(std::uint32_t id, char* buffer, std::size_t size) {
  return platform::load_string(local_string_id(id), buffer, size);
}
