// The application error box: the table, the text's format, and the ending.
#include <cstring>

#include "ui_fixture.h"

using namespace uitest;

namespace {

// Checks the texts app_error_text gives for known and unknown codes, then how AppError ends. The
// ending is a handler that can be replaced, so one test sets its own and afterwards restores the
// default.
TEST(AppErrorTest, TextsOfTheTable) {
  const std::string intro = "Please write down the following data and contact Brackmoor Technical Support:\n\n";
  struct Case {
    std::int32_t code;
    const char* entry;
  };
  // Codes 48, -1 and 1000 give the same text as code 0, while 46 has an empty entry and so shows
  // the introduction alone.
  const Case cases[] = {{0, "Unexpected failure"},  {17, "Group::Read() quantity invalid"},
                        {21, "Invalid groupId"},     {34, "ContinueCampaignViewView::Load() failed"},
                        {46, ""},                    {48, "Unexpected failure"},
                        {-1, "Unexpected failure"}, {1000, "Unexpected failure"}};
  for (const Case& c : cases) EXPECT_EQ(app_error_text(c.code), intro + c.entry) << c.code;
  // Less than 128 leaves room for the closing zero.
  EXPECT_LT(std::strlen(app_error_text(34)), 128u) << "the longest text fits the box's buffer";
}

TEST(AppErrorTest, TheEndingGetsTheCode) {
  // Throwing leaves AppError without ending the test program, and the exception carries the code
  // out.
  set_app_error_exit([](std::int32_t code) { throw AppErrorRaised{code}; });
  try {
    AppError(13);
  } catch (const AppErrorRaised& e) {
    EXPECT_EQ(e.code, 13);
  }
  set_app_error_exit(nullptr);
  // With the handler reset, AppError ends the process with code 1; EXPECT_EXIT runs it in a child
  // process so the other tests go on.
  EXPECT_EXIT(AppError(5), ::testing::ExitedWithCode(1), "");
}

}  // namespace
