/*
 * Checks that the installed language is read from the registry setting, with the user's default as
 * fallback, and that it selects the string ids. The choice is cached, so a test writes the
 * setting, calls reset_language and only then asks for the language or a string.
 */
#include "LANG.h"

#include "REG.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class LangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // The process id keeps test programs running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("lang_test_" + std::to_string(platform::current_process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    reset_language();
  }
  void TearDown() override {
    reset_language();
    // The working directory is restored first, because some platforms refuse to remove a directory
    // that is still current.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  fs::path old_cwd_;
  fs::path dir_;
};

TEST_F(LangTest, InstalledLanguageElseTheUsers) {
  struct Case {
    const char* installed;  // null: no key at all
    std::uint16_t language;  // 0: the user's default
  };
  const Case cases[] = {
      {"german", LANG_GERMAN}, {"GERMAN", LANG_GERMAN}, {"French", LANG_FRENCH},
      {"english", LANG_ENGLISH}, {"klingon", LANG_ENGLISH}, {"", 0}, {nullptr, 0},
  };
  // An unknown name falls back to English, but an empty or missing one gives the user's default.
  for (const Case& c : cases) {
    ASSERT_TRUE(reg_put_string("Language", "Installed", REG_GLOBAL, c.installed));
    reset_language();
    const std::uint16_t expected = c.language != 0 ? c.language : platform::user_default_language();
    EXPECT_EQ(current_language(), expected) << (c.installed ? c.installed : "(missing)");
  }
}

TEST_F(LangTest, LanguageIsDecidedOnceAndPicksItsStrings) {
  // German ids lie 10000 above the English ones and French ids 20000 above, so 1007 becomes 11007
  // or 21007.
  static const platform::StringEntry table[] = {
      {1007, "Please insert the Ironvale CD"},
      {11007, "Bitte die Ironvale-CD einlegen"},
      {21007, "Veuillez ins\xE9rer le CD Ironvale"},
  };
  platform::register_string_table(table);
  struct Case {
    const char* installed;
    const char* text;
  };
  const Case cases[] = {{"german", "Bitte die Ironvale-CD einlegen"},
                        {"french", "Veuillez ins\xE9rer le CD Ironvale"},
                        {"english", "Please insert the Ironvale CD"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(reg_put_string("Language", "Installed", REG_GLOBAL, c.installed));
    reset_language();
    char buf[256];
    EXPECT_EQ(load_local_string(1007, buf, sizeof buf), std::string(c.text).size());
    EXPECT_STREQ(buf, c.text);
  }
  // Kept: a later change of global.reg does not switch the running program.
  ASSERT_TRUE(reg_put_string("Language", "Installed", REG_GLOBAL, "german"));
  // The loop ended with English and no reset follows, so the cached choice must win over the new
  // setting. English adds no offset, so id 1120 stays as it is.
  EXPECT_EQ(current_language(), LANG_ENGLISH);
  EXPECT_EQ(local_string_id(1120), 1120u);
}

}  // namespace
