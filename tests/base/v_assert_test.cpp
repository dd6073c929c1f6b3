/*
 * Checks what Vantor_Assert does with each level of report: notes and warnings are counted and
 * appended to assert.log, while errors lead to an exception, a message box or the end of the
 * process. FakeEnvironment stands in for box, break and exit, so report returns and the test can
 * look at what was asked for. The fixture gives each test its own directory and compares the log
 * byte for byte. Errors are handled differently in the shell's and the simulator's build, so some
 * tests are compiled for just one of them.
 */
#include "v_assert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FakeEnvironment final : public Vantor_AssertEnvironment {
 public:
  Answer show_box(BoxKind kind, const char* caption, const char* text) override {
    // Caption and text are copied into strings, as the pointers need not stay valid after the
    // call.
    boxes.push_back({kind, caption, text});
    return answer;
  }
  void debug_break() override { ++breaks; }
  // Returns instead of ending the process, so report returns as well and the test can go on.
  void end_process(int code) override { exit_codes.push_back(code); }

  struct Box {
    BoxKind kind;
    std::string caption;
    std::string text;
  };
  Answer answer = Answer::cancel;
  std::vector<Box> boxes;
  std::vector<int> exit_codes;
  int breaks = 0;
};

// The hook is a plain function without a context argument, so it records into globals. Tests clear
// the caption first, or a value from an earlier test could pass for a new call.
std::string hook_caption;
std::string hook_message;
void record_hook(const char* caption, const char* message) {
  hook_caption = caption;
  hook_message = message;
}

class AssertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins test and build, so that runs of both builds don't share a log. Leftovers of
    // an aborted run are removed before use.
    directory_ = fs::temp_directory_path() /
                 (std::string("v_assert_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                  (vantor_shell_build ? "_shell" : "_sim"));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  [[nodiscard]] std::string log() const {
    // Binary mode keeps the \r\n pairs as written. A missing file reads as an empty string, so
    // comparing with "" also covers a log that was never created.
    std::ifstream in(directory_ / "assert.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] const fs::path& directory() const { return directory_; }

 private:
  fs::path directory_;
};

const std::string SEPARATOR = std::string(72, '=') + "\r\n";

TEST_F(AssertTest, WarningsAppendUnderOneSeparatorPerRun) {
  {
    Vantor_Assert first(directory().string());
    first.report(ASSERT_WARNING, "s\\c\\VOLSTRM", "bad size", 42);
    first.report(ASSERT_NOTE, "s\\c\\VOLSTRM", "just so", 43);
    EXPECT_EQ(first.warningCount(), 1u);
    EXPECT_EQ(first.noteCount(), 1u);
  }
  Vantor_Assert second(directory().string());
  second.report(ASSERT_WARNING, "..\\vantor\\inc\\m_base", "again", 7);
  // The second reporter adds to the existing file and writes its own separator, although the
  // directory is the same.
  EXPECT_EQ(log(), SEPARATOR + "WARNING: s\\c\\VOLSTRM @ 42\r\n  bad size\r\n" + "just so\r\n" +
                       SEPARATOR + "WARNING: ..\\vantor\\inc\\m_base @ 7\r\n  again\r\n");
}

TEST_F(AssertTest, OptionsDropLevels) {
  struct Case {
    const char* name;
    std::uint32_t options;
    std::uint32_t notes;
    std::uint32_t warnings;
    const char* logged;
  };
  // A dropped level is not counted either: with ASSERT_OPT_NO_LOG both counters stay at 0.
  const Case cases[] = {
      {"none", 0, 1, 1, "n\r\nWARNING: f @ 2\r\n  w\r\n"},
      {"no log", ASSERT_OPT_NO_LOG, 0, 0, ""},
      {"no warnings", ASSERT_OPT_NO_WARNINGS, 1, 0, "n\r\n"},
      {"no notes", ASSERT_OPT_NO_NOTES, 0, 1, "WARNING: f @ 2\r\n  w\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(directory() / "assert.log");
    Vantor_Assert reporter(directory().string());
    reporter.setOptions(c.options);
    reporter.report(ASSERT_NOTE, "f", "n", 1);
    reporter.report(ASSERT_WARNING, "f", "w", 2);
    EXPECT_EQ(reporter.noteCount(), c.notes);
    EXPECT_EQ(reporter.warningCount(), c.warnings);
    // The separator comes with the first entry, so a reporter that logs nothing leaves the file
    // empty or absent.
    const std::string expected = *c.logged != '\0' ? SEPARATOR + c.logged : "";
    EXPECT_EQ(log(), expected);
  }
}

TEST_F(AssertTest, LogPathFixedAtConstructionAndEmptyWhenTooLong) {
  // "/assert.log" adds 11 characters: 241 + 11 = 252 still fits, while 253 gives an empty path, as
  // does an empty directory.
  EXPECT_EQ(Vantor_Assert(std::string(241, 'd')).logPath(), std::string(241, 'd') + "/assert.log");
  EXPECT_EQ(Vantor_Assert(std::string(242, 'd')).logPath(), "");
  EXPECT_EQ(Vantor_Assert("").logPath(), "");
  Vantor_Assert unopenable("");
  unopenable.report(ASSERT_WARNING, "f", "w", 1);  // skipped silently
  // The count goes up even though there is no file to write to.
  EXPECT_EQ(unopenable.warningCount(), 1u);
}

TEST(AssertExceptionTest, CutsTextsTo199Characters) {
  const std::string long_text(250, 'x');
  const AssertException cut(long_text.c_str(), 12, long_text.c_str());
  // Building a string from the field stops at the terminator, so this also proves that a cut text
  // is still terminated.
  EXPECT_EQ(std::string(cut.file), std::string(199, 'x'));
  EXPECT_EQ(std::string(cut.message), std::string(199, 'x'));
  EXPECT_EQ(cut.line, 12);
  const AssertException plain("s\\c\\VOLSTRM", 3, "short");
  EXPECT_STREQ(plain.file, "s\\c\\VOLSTRM");
  EXPECT_STREQ(plain.message, "short");
}

TEST(AssertFormatTest, FormatsIntoOneBoundedBuffer) {
  EXPECT_STREQ(assert_format("%s @ %d", "m", 5), "m @ 5");
  const std::string huge(5000, 'y');
  const std::string formatted = assert_format("%s", huge.c_str());
  // The exact limit is left open: the result must be shorter than the 5000 characters and an
  // unchanged beginning of them.
  EXPECT_LT(formatted.size(), huge.size());
  EXPECT_EQ(formatted, huge.substr(0, formatted.size()));
}

TEST_F(AssertTest, FatalErrorThrowsWhenAsked) {
  FakeEnvironment fake;
  Vantor_Assert reporter(directory().string());
  reporter.setEnvironment(&fake);
  // Throwing takes the place of box and exit, so the fake must record neither, but the error is
  // still counted.
  reporter.setThrowOnError(true);
  try {
    reporter.report(ASSERT_FATAL, "s\\c\\VOLSTRM", "broken", 99);
    FAIL() << "no exception";
  } catch (const AssertException& thrown) {
    EXPECT_STREQ(thrown.file, "s\\c\\VOLSTRM");
    EXPECT_STREQ(thrown.message, "broken");
    EXPECT_EQ(thrown.line, 99);
  }
  EXPECT_EQ(reporter.errorCount(), 1u);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_TRUE(fake.exit_codes.empty());
  // The shell's build logs before throwing; the simulator's never logs errors.
  EXPECT_EQ(log(), vantor_shell_build ? SEPARATOR + "FATAL:   s\\c\\VOLSTRM @ 99\r\nbroken\r\n" : "");
}

#if VANTOR_SHELL_BUILD

TEST_F(AssertTest, ShellRetryBreaksAndReturns) {
  FakeEnvironment fake;
  fake.answer = FakeEnvironment::Answer::retry;
  Vantor_Assert reporter(directory().string());
  reporter.setEnvironment(&fake);
  reporter.report(ASSERT_ERROR, "s\\c\\VOLSTRM", "broken", 10);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].kind, FakeEnvironment::BoxKind::shell_fatal);
  EXPECT_EQ(fake.boxes[0].caption, "FATAL:   s\\c\\VOLSTRM @ 10\n\nRetry to Break");
  EXPECT_EQ(fake.boxes[0].text, "broken");
  // Retry breaks into the debugger and then lets the program continue: no exit and no log entry.
  EXPECT_EQ(fake.breaks, 1);
  EXPECT_TRUE(fake.exit_codes.empty());
  EXPECT_EQ(log(), "");
}

TEST_F(AssertTest, ShellCancelOrNoBoxCallsHookLogsAndEnds) {
  struct Case {
    const char* name;
    std::uint32_t options;
    std::size_t boxes;
  };
  // Answering cancel and suppressing the box must lead to the same ending: hook, log entry, exit
  // code 1.
  for (const Case& c : {Case{"cancel", 0, 1}, Case{"no box", ASSERT_OPT_NO_BOX, 0}}) {
    SCOPED_TRACE(c.name);
    fs::remove(directory() / "assert.log");
    FakeEnvironment fake;
    Vantor_Assert reporter(directory().string());
    reporter.setEnvironment(&fake);
    reporter.setOptions(c.options);
    reporter.setHook(record_hook);
    hook_caption.clear();
    reporter.report(ASSERT_FATAL, "s\\c\\VOLSTRM", "broken", 11);
    EXPECT_EQ(fake.boxes.size(), c.boxes);
    // The hook gets the heading with a line end, while the box above carries the same heading with
    // the retry hint.
    EXPECT_EQ(hook_caption, "FATAL:   s\\c\\VOLSTRM @ 11\r\n");
    EXPECT_EQ(hook_message, "broken");
    EXPECT_EQ(fake.exit_codes, std::vector<int>{1});
    EXPECT_EQ(fake.breaks, 0);
    EXPECT_EQ(log(), SEPARATOR + "FATAL:   s\\c\\VOLSTRM @ 11\r\nbroken\r\n");
  }
}

#else

TEST_F(AssertTest, SimulatorErrorShowsBoxAndEndsWithoutLogging) {
  // Neither option keeps the process from ending; ASSERT_OPT_NO_BOX only leaves out the box.
  for (const std::uint32_t options : {0u, ASSERT_OPT_NO_LOG, ASSERT_OPT_NO_BOX}) {
    SCOPED_TRACE(options);
    FakeEnvironment fake;
    Vantor_Assert reporter(directory().string());
    reporter.setEnvironment(&fake);
    reporter.setOptions(options);
    reporter.setHook(record_hook);
    hook_caption.clear();
    reporter.report(3, "s\\c\\VOLSTRM", "broken", 12);
    if (options == ASSERT_OPT_NO_BOX) {
      EXPECT_TRUE(fake.boxes.empty());
    } else {
      ASSERT_EQ(fake.boxes.size(), 1u);
      EXPECT_EQ(fake.boxes[0].kind, FakeEnvironment::BoxKind::sim_error);
      EXPECT_EQ(fake.boxes[0].caption, "ERROR:   s\\c\\VOLSTRM @ 12");
      EXPECT_EQ(fake.boxes[0].text, "broken");
    }
    EXPECT_EQ(fake.exit_codes, std::vector<int>{1});
    EXPECT_EQ(hook_caption, "");  // the hook belongs to the shell's build
    EXPECT_EQ(log(), "");
  }
}

#endif

// The real ending: a headless box (answered by its default) and exit code 1.
TEST_F(AssertTest, DefaultEnvironmentShowsPlatformBoxAndExits) {
  // In this style the child process runs the test again from the start, SetUp included. It exits
  // inside report and so never reaches TearDown, which leaves its log for the parent to check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Vantor_Assert reporter(directory().string());
  // The same ASSERT_FATAL report is headed FATAL in the shell's build and ERROR in the
  // simulator's.
  const char* const expected_box = vantor_shell_build
                                       ? "BOX FATAL:   mod @ 5.*Retry to Break \\| gone \\| Cancel"
                                       : "BOX ERROR:   mod @ 5 \\| gone \\| OK";
  EXPECT_EXIT(reporter.report(ASSERT_FATAL, "mod", "gone", 5), ::testing::ExitedWithCode(1),
              expected_box);
  EXPECT_EQ(log(), vantor_shell_build ? SEPARATOR + "FATAL:   mod @ 5\r\ngone\r\n" : "");
}

TEST(AssertGlobalTest, OneInstanceWithTheWorkingDirectoryLog) {
  Vantor_Assert& one = vantor_assert();
  EXPECT_EQ(&one, &vantor_assert());
  // The path is fixed when the instance is built, so this holds only while the working directory
  // has not changed since then.
  EXPECT_EQ(one.logPath(), (fs::current_path() / "assert.log").string());
}

}  // namespace
