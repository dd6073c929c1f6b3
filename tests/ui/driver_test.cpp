// Whole screens driven by scripted input through the platform's message
// queue (so messages are translated as in the programs), with expectations on
// labels, texts, focus, toggles and posted commands, and stored pictures.
#include "../../tools/lib/demo_views.h"
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

// Opens a demo or hand-built view in the UiTest host and lets ScreenDriver run a text script on
// it, one command a line. The script sends input, checks the state of parts, and compares pictures
// with those in the ui fixtures directory. Commands that input posts wait until a `turns` line
// lets the screen handle them, so a script can check a command before the screen gets it. Some
// tests also inspect the controls directly after the script.
class DriverTest : public UiTest {
 protected:
  // A failed script is reported here with the driver's reason; the result lets the caller stop
  // with ASSERT_TRUE.
  bool runScreen(const vw::Node& root, const char* script) {
    if (!open(root)) return false;
    ScreenDriver driver(host);
    driver.goldenDir = std::string(IRONVALE_SOURCE_DIR) + "/tests/fixtures/ui";
    std::string why;
    const bool good = driver.run(script, why);
    EXPECT_TRUE(good) << why;
    return good;
  }
  [[nodiscard]] std::vector<std::int32_t> handled() { return static_cast<TestView&>(view()).handled; }
};

// Walks the focus by key and by mouse. Escape posts 60 but leaves the focus on 57, which is why
// Shift+Tab then lands on 56.
TEST_F(DriverTest, MainMenuKeysClicksAndPicture) {
  ASSERT_TRUE(runScreen(demoviews::main_menu().root, R"(
turns 1
expect_label 70 IRONVALE
expect_focus 50
shot main_menu
key TAB
expect_focus 51
key ENTER
expect_command 51
click_part 57
expect_command 57
expect_focus 57
key ESC
expect_command 60
key TAB shift
expect_focus 56
key SPACE
expect_command 56
char ?
expect_no_command
turns 1
)"));
  EXPECT_EQ(host.helpRequests, 1) << "'?' opens help";
  // The script posts 51, 57, 60 and 56 with no turn between them, and the later command replaces
  // the earlier one.
  EXPECT_EQ(handled(), (std::vector<std::int32_t>{56})) << "only the last command before the turn reaches the screen";
}

// Part 51 is a plain toggle: a second click switches it off and posts again. Parts 67, 69 and 70
// work as radios: choosing one clears the one before, and clicking the one already set posts
// nothing. Space chooses a radio, while Enter posts nothing there.
TEST_F(DriverTest, PreferencesTogglesAndRadios) {
  ASSERT_TRUE(runScreen(demoviews::sim_preferences().root, R"(
turns 1
click_part 51
expect_toggle 51 1
expect_command 51
click_part 51
expect_toggle 51 0
expect_command 51
click_part 67
expect_toggle 67 1
expect_command 67
click_part 69
expect_toggle 67 0
expect_toggle 69 1
expect_command 69
click_part 69
expect_no_command
key TAB
key SPACE
expect_toggle 70 1
expect_toggle 69 0
expect_command 70
key ENTER
expect_no_command
turns 1
shot sim_prefs
key ESC
expect_command 27
)"));
}

TEST_F(DriverTest, ListsScrollAndSelect) {
  static const std::vector<std::string> names = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT",
                                                  "GOLF", "HOTEL", "INDIA", "JULIETT", "KILO"};
  // Opened by hand instead of through runScreen, because the rows must be in the list before the
  // script starts.
  ASSERT_TRUE(open(demoviews::mission_sets().root));
  auto& list = part<ListControl>(50, kListControl);
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(list.insertItem(static_cast<std::int32_t>(i), names[i].c_str(), 0));
  part<LabelOrnament>(52, kLabelOrnament).setText("DEMO CAMPAIGN");
  ScreenDriver driver(host);
  driver.goldenDir = std::string(IRONVALE_SOURCE_DIR) + "/tests/fixtures/ui";
  std::string why;
  // The row height comes from the control, so the click below still hits a row if the list's font
  // changes.
  const std::int32_t row = list.lineHeight();
  // The click lands 2 pixels into the fourth visible row. It posts 52 and takes the focus to the
  // list, which the END and UP keys then need.
  const std::string script = "turns 1\nclick_part 57\nclick_part 57\nexpect_no_command\nclick 100 " +
                             std::to_string(list.y + 3 * row + 2) + "\nexpect_command 52\nexpect_focus 50\n" +
                             "key END\nkey UP\nturns 1\nexpect_label 52 DEMO CAMPAIGN\nshot mission_sets\n";
  EXPECT_TRUE(driver.run(script, why)) << why;
  // The eleven rows are numbered 0 to 10: END selects 10 and UP goes back to 9.
  EXPECT_EQ(list.getSelection(), 9);
  // END scrolled the last rows into view; row 9 is among them, so UP leaves the top as it was.
  EXPECT_EQ(list.getTop(), 3);
}

// The text goes from BOB SMITH to BOB SMIT by Backspace, then to OB SMIT by Home and Delete. Right
// puts the caret after the O; '!' is dropped and '-' goes in, which gives O-B SMIT. Enter posts
// the default button's 90 and the focus stays in the edit.
TEST_F(DriverTest, APilotNameIsTyped) {
  vw::Node root = vw::root();
  root.add(vw::frame(21, 100, 100, 300, 80));
  root.add(vw::label(53, 110, 110, 100, 16, 0, "PILOT", vw::kWorking | 0x100));
  vw::Node& name = root.add(vw::edit(54, 110, 130, 200, 14, 30, 1));
  name.flags |= kEditUpper;
  name.background = 18;
  name.caret = 41;
  name.selFont = 2;
  root.add(vw::string_push(55, 320, 130, 40, 16, 90, "OK", 40, 41, vw::kWorking | vw::kDefaultButton));
  ASSERT_TRUE(runScreen(root, R"(
turns 1
click_part 54
char bob smith
expect_text 54 BOB SMITH
key BACKSPACE
key HOME
key DELETE
expect_text 54 OB SMIT
key RIGHT
char !-
expect_text 54 O-B SMIT
key ENTER
expect_command 90
turns 2
expect_focus 54
shot pilot_name
)"));
  char pilot[30];
  ASSERT_TRUE(part<EditControl>(54, kEditControl).getText(pilot, sizeof pilot));
  EXPECT_STREQ(pilot, "O-B SMIT");
}

// All five lines are faulty on purpose. The message must name each of them, so the driver has to
// go on after a fault instead of stopping at the first.
TEST_F(DriverTest, ScriptFaultsAreReported) {
  ASSERT_TRUE(open(demoviews::second_menu().root));
  ScreenDriver driver(host);
  std::string why;
  EXPECT_FALSE(driver.run("click_part 404\nexpect_label 70 LESS\nkey NOSUCH\nexpect_command 3\nfly away", why));
  for (const char* line : {"line 1", "line 2", "line 3", "line 4", "line 5"}) EXPECT_NE(why.find(line), std::string::npos) << why;
}

}  // namespace
