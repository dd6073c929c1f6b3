#pragma once
// String resources and the user's language. Each program compiles its string
// table in (the texts as the system's own CP1252 bytes, because the fonts
// index glyphs by byte) and registers it at start. German texts stand at
// id + 10000 and French at id + 20000 in the same table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct StringEntry {
  std::uint32_t id;
  const char* text;  // NUL-terminated CP1252 bytes; static storage
};

// Makes table the program's string table (replacing any earlier one). The
// entries must outlive every lookup; duplicates: the first wins.
void register_string_table(std::span<const StringEntry> table);

// LoadString: copies the text of id into buffer, at most size - 1 bytes and
// a NUL; returns the number of bytes copied. A missing id copies "" and
// returns 0; size 0 copies nothing.
std::size_t load_string(std::uint32_t id, char* buffer, std::size_t size);

// The whole text of id, "" when missing.
[[nodiscard]] std::string_view string_resource(std::uint32_t id);

inline constexpr std::uint32_t STRING_OFFSET_GERMAN = 10000;
inline constexpr std::uint32_t STRING_OFFSET_FRENCH = 20000;

// Primary language ids (GetUserDefaultLangID & 0x3FF).
inline constexpr std::uint16_t LANG_ENGLISH = 9;
inline constexpr std::uint16_t LANG_GERMAN = 7;
inline constexpr std::uint16_t LANG_FRENCH = 12;

// The user's default language from the first set one of LC_ALL,
// LC_MESSAGES and LANG: "de..." gives 7, "fr..." 12, anything else 9.
[[nodiscard]] std::uint16_t user_default_language();

// The language a locale name such as "de_DE.UTF-8" stands for (as above).
[[nodiscard]] std::uint16_t language_from_locale(std::string_view locale);

// The CP1252 bytes as UTF-8 (the five unused codes become U+FFFD).
[[nodiscard]] std::string cp1252_to_utf8(std::string_view bytes);

// UTF-8 text as CP1252 bytes; characters CP1252 lacks (and broken
// sequences) become '?'.
[[nodiscard]] std::string utf8_to_cp1252(std::string_view utf8);

}  // namespace platform
