#pragma once
// The system test, the language and the language's string resources, carried
// by both programs.

#include "platform/strings.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t LANG_GERMAN = platform::LANG_GERMAN;
inline constexpr std::uint16_t LANG_ENGLISH = platform::LANG_ENGLISH;
inline constexpr std::uint16_t LANG_FRENCH = platform::LANG_FRENCH;

// True on the old 16-bit host the system once also ran on; never on this one.
[[nodiscard]] bool is_win32s();

// The language: global.reg [Language] "Installed" ("german" 7, "french" 12,
// anything else 9), or the user's default language when it is empty or
// missing. Computed on the first call and kept.
[[nodiscard]] std::uint16_t current_language();
// Forgets the kept language, so the next call decides again (tests).
void reset_language();

// The string id in the current language's block: German adds 10000, French 20000.
[[nodiscard]] std::uint32_t local_string_id(std::uint32_t id);
// Loads string local_string_id(id) of the program's string table into buffer
// (at most size - 1 bytes and a NUL; "" when missing). Returns the length.
std::size_t load_local_string(std::uint32_t id, char* buffer, std::size_t size);
