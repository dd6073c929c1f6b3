/*
 * Checks how message boxes behave without a screen: which answer a box gives with and without a
 * script, what it records, and how answers are parsed and printed. The script and the records
 * outlive a single box, so the fixture empties both before a test and the counts seen are the
 * test's own.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include "platform/backend.h"

namespace {

using namespace platform;

class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_backend(Backend::headless);
    box_clear_script();
    box_clear_records();
  }
};

TEST_F(MsgBoxTest, UnansweredBoxesTakeTheCautiousAnswer) {
  const struct {
    std::uint32_t flags;
    std::int32_t answer;
  } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL | MB_ICONEXCLAMATION, IDCANCEL}, {MB_YESNO, IDNO},
               {MB_RETRYCANCEL, IDCANCEL}};
  for (const auto& c : cases) EXPECT_EQ(message_box("c", "t", c.flags), c.answer) << c.flags;
  EXPECT_EQ(box_records().size(), 4u);
}

TEST_F(MsgBoxTest, ScriptedAnswersAreTakenInOrderAndMisfitsFallBack) {
  box_script_answers({IDYES, IDRETRY, IDOK});
  EXPECT_EQ(message_box("Exit Game", "       Exit to desktop?", MB_YESNO), IDYES);
  // The misfit is used up by this box: the next one gets IDOK, not IDRETRY again.
  EXPECT_EQ(message_box("c", "t", MB_YESNO), IDNO) << "Retry is no button of a Yes/No box";
  EXPECT_EQ(message_box("c", "t", MB_OKCANCEL), IDOK);
  EXPECT_EQ(message_box("c", "t", MB_OKCANCEL), IDCANCEL) << "script used up";
  const std::vector<BoxRecord> records = box_records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].caption, "Exit Game");
  EXPECT_EQ(records[0].text, "       Exit to desktop?");
  EXPECT_EQ(records[0].flags, MB_YESNO);
  EXPECT_EQ(records[0].answer, IDYES);
}

TEST_F(MsgBoxTest, ParsesAnswerWords) {
  // Empty and unknown words drop out, and blanks and letter case do not matter, so seven fields
  // give five answers.
  EXPECT_EQ(parse_box_answers("yes, OK,,bogus,Retry ,no,cancel"),
            (std::vector<std::int32_t>{IDYES, IDOK, IDRETRY, IDNO, IDCANCEL}));
  EXPECT_TRUE(parse_box_answers("").empty());
}

TEST_F(MsgBoxTest, BoxLineShowsLineBreaksAndUtf8) {
  // The literals are split before "de" because a hex escape swallows any hex digits that follow
  // it, and d and e are hex digits.
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"File = MAIN\nLine = 117\nRegistry values not set!",
       "BOX System Assert | File = MAIN\\nLine = 117\\nRegistry values not set! | OK"},
      {"a\r\nb\rc", "BOX System Assert | a\\nb\\nc | OK"},
      {"M\xFC"
       "de \x80",
       "BOX System Assert | M\xC3\xBC"
       "de \xE2\x82\xAC | OK"},
  };
  for (const auto& c : cases) EXPECT_EQ(box_line("System Assert", c.text, IDOK), c.line);
  EXPECT_EQ(box_answer_name(IDNO), "No");
}

}  // namespace
