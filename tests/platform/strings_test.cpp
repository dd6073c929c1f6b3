/*
 * Checks string lookup by number, the choice of language from the environment, and conversion
 * between cp1252 and UTF-8. Table texts are held as cp1252 bytes and come back unconverted. The
 * language tests change environment variables of the whole process and clear them at the end.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace platform;

// The second 1004 must lose to the first, and the German text is found under 1004 plus the offset,
// 11004.
constexpr StringEntry kTable[] = {
    {1000, "Q17-II"},
    {1004, "Returning to shell..."},
    {1004 + STRING_OFFSET_GERMAN, "Zur\xFC" "ck"},
    {1004, "duplicate"},
    {1, ""},
};

TEST(Strings, LoadStringCopiesBoundedAndMissingIsEmpty) {
  register_string_table(kTable);
  const struct {
    std::uint32_t id;
    std::size_t size;
    const char* text;
    std::size_t count;
  } cases[] = {
      {1000, 64, "Q17-II", 6},     {1000, 4, "Q17", 3},  {1000, 1, "", 0},
      {1004, 256, "Returning to shell...", 21}, {11004, 256, "Zur\xFC" "ck", 6},
      {9999, 16, "", 0},           {1, 16, "", 0},
  };
  for (const auto& c : cases) {
    char buffer[256];
    // Filled with x so that a missing closing NUL would show in the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(load_string(c.id, buffer, c.size), c.count) << c.id << "/" << c.size;
    EXPECT_STREQ(buffer, c.text);
  }
  char untouched = 'x';
  // With size 0 there is no room even for the NUL, so nothing may be written.
  EXPECT_EQ(load_string(1000, &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'x');
}

TEST(Strings, LanguageFromLocale) {
  const struct {
    const char* locale;
    std::uint16_t language;
  } cases[] = {{"de_DE.UTF-8", 7}, {"de", 7}, {"DE_at", 7}, {"fr_CA", 12}, {"fr.UTF-8", 12},
               {"en_US", 9},       {"C", 9},  {"POSIX", 9}, {"deu", 9},   {"", 9}};
  // The language is the part before '_' or '.', in any case, and has to match in full: "deu" is
  // not "de" and falls back to English.
  for (const auto& c : cases) EXPECT_EQ(language_from_locale(c.locale), c.language) << c.locale;
}

TEST(Strings, UserLanguageTakesTheFirstSetVariable) {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) ::unsetenv(name);
  // The variables are then set from weakest to strongest, so each new one overrides those before
  // it.
  EXPECT_EQ(user_default_language(), LANG_ENGLISH);
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(user_default_language(), LANG_FRENCH);
  ::setenv("LC_MESSAGES", "de_DE", 1);
  EXPECT_EQ(user_default_language(), LANG_GERMAN);
  ::setenv("LC_ALL", "en_GB", 1);
  EXPECT_EQ(user_default_language(), LANG_ENGLISH);
  for (const char* name : names) ::unsetenv(name);
}

TEST(Strings, Cp1252AndUtf8RoundTrip) {
  std::string all;
  for (int c = 1; c < 256; ++c) {
    // These five bytes have no character in cp1252. They become the replacement character and
    // could not come back.
    if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) all += static_cast<char>(c);
  }
  EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
  EXPECT_EQ(cp1252_to_utf8("\x80\x81"), "\xE2\x82\xAC\xEF\xBF\xBD");
  // The three-byte character gives one '?', not three, and so does the lone lead byte.
  EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD|\xC3"), "?|?") << "unknown and cut characters";
}

}  // namespace
