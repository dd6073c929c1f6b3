/*
 * Looks up numbered strings in one registered table, picks a language from the locale environment
 * variables, and converts text between Windows-1252 and UTF-8. Registration and lookup share a
 * single table behind a mutex, and load_string reads it through string_resource. Both conversions
 * rely on kHighControls for the bytes 0x80 to 0x9F, so they undo each other for the assigned
 * codes.
 */
#include "platform/strings.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The mutex guards only the span; the entries stay in the registrant's memory, which must outlive
// the lookups.
struct Table {
  std::mutex mutex;
  std::span<const StringEntry> entries;
};

Table& table() {
  static Table instance;
  return instance;
}

// Code points of 0x80..0x9F; 0 marks the unused codes.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Emits one to three bytes, enough for code points up to 0xFFFF, the most a kHighControls entry
// can hold.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void register_string_table(std::span<const StringEntry> entries) {
  Table& t = table();
  const std::lock_guard lock(t.mutex);
  t.entries = entries;
}

std::string_view string_resource(std::uint32_t id) {
  Table& t = table();
  const std::lock_guard lock(t.mutex);
  // The first entry with the id wins; one without text gives an empty view, as an unknown id does.
  for (const StringEntry& entry : t.entries) {
    if (entry.id == id) return entry.text != nullptr ? std::string_view(entry.text) : "";
  }
  return {};
}

std::size_t load_string(std::uint32_t id, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string_view text = string_resource(id);
  // One byte is kept for the terminator: size 4 with "Hello" copies "Hel" and returns 3.
  const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
  if (count > 0) std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count;
}

std::uint16_t language_from_locale(std::string_view locale) {
  const auto starts = [&](std::string_view prefix) {
    // Setting bit 0x20 folds ASCII capitals, so "DE_at" matches de, while "deu" fails on its third
    // letter.
    return locale.size() >= 2 && (locale[0] | 0x20) == prefix[0] && (locale[1] | 0x20) == prefix[1] &&
           (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' ||
            locale[2] == '-');
  };
  if (starts("de")) return LANG_GERMAN;
  if (starts("fr")) return LANG_FRENCH;
  return LANG_ENGLISH;
}

std::uint16_t user_default_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is not empty decides, even when its language falls back to English.
    if (value != nullptr && *value != '\0') return language_from_locale(value);
  }
  return LANG_ENGLISH;
}

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      const char16_t code = kHighControls[byte - 0x80];
      append_utf8(out, code != 0 ? code : 0xFFFD);
    } else {
      append_utf8(out, byte);
    }
  }
  return out;
}

}  // namespace platform

namespace platform {

std::string utf8_to_cp1252(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: E2 82 AC has length 3, mask 0x0F, and gives 0x20AC,
    // which maps to byte 0x80.
    char32_t code = length == 1 ? lead : (lead & (0x7F >> length));
    bool valid = true;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    // After a bad continuation byte only the lead is skipped, so a valid character right behind it
    // is still read.
    i += valid ? length : 1;
    if (!valid) {
      out += '?';
    } else if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      out += static_cast<char>(code);
    } else {
      char mapped = '?';
      for (std::size_t k = 0; k < 32; ++k) {
        if (kHighControls[k] != 0 && kHighControls[k] == code) mapped = static_cast<char>(0x80 + k);
      }
      out += mapped;
    }
  }
  return out;
}

}  // namespace platform
