// The edit control: typing with its limits and filters, caret moves and
// deletes, the mouse selection, the caret blink and drawing.
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

// Drives one edit control with characters, keys and mouse events sent through its view, then reads
// back text, selection, focus and pixels. openEdit builds the screen and must come first; it
// returns the control with the focus on it, so typeText reaches it. The same screen holds a
// default button, which serves as another place for the focus and as the target of Enter. The
// caret test sets the host's clock by hand.
class EditTest : public UiTest {
 protected:
  // Returns the edit with id 5 at 20,20, empty and focused. Button 6 posts command 77. The
  // background 9 and caret colour 250 are picked up again by the pixel checks.
  EditControl& openEdit(std::int16_t maxLength, std::uint16_t extraFlags = 0, std::int32_t width = 200) {
    vw::Node root = vw::root();
    vw::Node e = vw::edit(5, 20, 20, width, 12, maxLength, 0);
    e.flags = static_cast<std::uint16_t>(e.flags | extraFlags);
    e.background = 9;
    e.caret = 250;
    e.selFont = 1;
    root.add(e);
    root.add(vw::string_push(6, 20, 60, 40, 16, 77, "OK", 40, 41, vw::kWorking | vw::kDefaultButton));
    EXPECT_TRUE(open(root));
    EXPECT_TRUE(view().setFocus(5));
    return part<EditControl>(5, kEditControl);
  }
  void typeText(const char* s) {
    // Characters that the control refuses are part of the tests, so the result of send is ignored.
    for (; *s != '\0'; ++s) (void)send(UIEvent::character(*s));
  }
};

// The length limit counts the closing zero: a maxLength of 5 keeps four characters. In the width
// case a fifth glyph would need 5 x 4 + 4 = 24 pixels, but 20 are free inside the borders.
TEST_F(EditTest, TypingLimitsAndFilters) {
  struct Case {
    const char* name;
    std::int16_t maxLength;
    std::uint16_t flags;
    std::int32_t width;
    const char* typed;
    const char* text;
  };
  const Case cases[] = {
      {"maxLength 5 keeps 4", 5, 0, 200, "ABCDEF", "ABCD"},
      {"to upper case", 10, kEditUpper, 200, "ab", "AB"},
      {"to lower case", 10, kEditLower, 200, "aB", "ab"},
      {"upper wins over lower", 10, kEditUpper | kEditLower, 200, "aB", "AB"},
      {"letters and digits only", 10, kEditAlnumOnly, 200, "a-1_ b", "a1b"},
      {"other characters are dropped", 10, 0, 200, "a.b,c-d_e f", "abc-d_e f"},
      // Each glyph is 4 wide plus 1 spacing; 4 characters (19 px) fit in 24 - 2 x 2.
      {"full in width", 30, 0, 24, "ABCDEFG", "ABCD"},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so no text or flags carry over from the one before.
    EditControl& e = openEdit(c.maxLength, c.flags, c.width);
    typeText(c.typed);
    EXPECT_STREQ(e.text(), c.text) << c.name;
  }
}

// Follows one text through a chain of keys, so each step depends on the caret the step before
// left.
TEST_F(EditTest, CaretMovesAndDeletes) {
  EditControl& e = openEdit(20);
  typeText("HELLO");
  EXPECT_EQ(e.getSelStart(), 5);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyHome, kModShift)));
  EXPECT_EQ(e.getSelStart(), 0) << "Shift+Home only moves the caret";
  EXPECT_EQ(e.getSelEnd(), 0);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyDelete)));
  EXPECT_STREQ(e.text(), "ELLO");
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyBackspace)));
  EXPECT_STREQ(e.text(), "ELLO") << "nothing before the caret";
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyEnd)));
  // End puts the caret at 4 in ELLO and Left at 3. Backspace then takes the second L and leaves
  // the caret at 2, and Right moves it to the end of ELO.
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyLeft)));
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyBackspace)));
  EXPECT_STREQ(e.text(), "ELO");
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyRight)));
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyDelete)));
  EXPECT_STREQ(e.text(), "ELO") << "nothing at the end";
  // Page Up means nothing to an edit, and send reports that nobody took it.
  EXPECT_FALSE(send(UIEvent::keyDown(kKeyPageUp)));
  e.setText("ABCDEFGH");
  EXPECT_EQ(e.getSelStart(), 0);
  EXPECT_EQ(e.getSelEnd(), 8) << "setText selects the whole text";
  typeText("Z");
  EXPECT_STREQ(e.text(), "Z") << "typing replaces the selection";
  // Room for two characters and the closing zero. Cutting the text still counts as success.
  char small[3];
  e.setText("PILOT");
  ASSERT_TRUE(e.getText(small, sizeof small));
  EXPECT_STREQ(small, "PI") << "getText cuts to the caller's buffer";
}

TEST_F(EditTest, MouseSelection) {
  EditControl& e = openEdit(20);
  e.setText("ABCDEF");
  // Text starts at 20 + 2; each character is 5 wide: index i starts at 22 + 5i.
  const std::int32_t y = 25;
  // Left of the control there is no index. x 30 is 8 pixels into the text, 1.6 characters, and
  // gives index 2. Far to the right the result is the text's length, 6.
  EXPECT_EQ(e.charIndexAt(0, 0, 10, y), -1);
  EXPECT_EQ(e.charIndexAt(0, 0, 22, y), 0);
  EXPECT_EQ(e.charIndexAt(0, 0, 30, y), 2);
  EXPECT_EQ(e.charIndexAt(0, 0, 150, y), 6);
  EXPECT_TRUE(send(UIEvent::mouse(kEvLeftDown, 30, y)));
  // 41 is 19 pixels into the text, 3.8 characters, so the moving end goes to 4 while the press
  // holds the other end at 2.
  EXPECT_TRUE(send(UIEvent::mouse(kEvMove, 41, y)));
  EXPECT_EQ(e.getSelStart(), 2);
  EXPECT_EQ(e.getSelEnd(), 4);
  // The release also moves the end: 22 is index 0, and with the press at 2 the selection becomes 0
  // to 2.
  EXPECT_TRUE(send(UIEvent::mouse(kEvLeftUp, 22, y)));
  EXPECT_EQ(e.getSelStart(), 0) << "dragging back left orders the ends";
  EXPECT_EQ(e.getSelEnd(), 2);
  // The release ended the drag, so a later move must not change the selection.
  EXPECT_FALSE(send(UIEvent::mouse(kEvMove, 40, y))) << "moves without the button are not taken";
}

TEST_F(EditTest, ClickTakesTheFocusAndTheCaretBlinks) {
  EditControl& e = openEdit(20);
  // openEdit left the focus on the edit; it goes to the button first so that the click has
  // something to change.
  ASSERT_TRUE(view().setFocus(6));
  EXPECT_TRUE(send(UIEvent::mouse(kEvLeftDown, 25, 25)));
  EXPECT_TRUE(e.hasFocus());
  EXPECT_FALSE(part<PushControl>(6, kPushControl).hasFocus());
  EXPECT_TRUE(send(UIEvent::mouse(kEvLeftUp, 25, 25)));
  // caretTime is the clock value at which the caret next changes. One millisecond earlier nothing
  // happens; at 1000 it switches on and the next change is due at 1000 + 530.
  e.caretTime = 1000;
  host.clockMs = 999;
  e.update();
  EXPECT_EQ(e.caretOn, 0);
  host.clockMs = 1000;
  e.update();
  EXPECT_EQ(e.caretOn, 1);
  EXPECT_EQ(e.caretTime, 1530u) << "the caret blink time is 530 ms";
  e.update();
  EXPECT_EQ(e.caretOn, 1) << "not due again yet";
  clear();
  drawAll();
  // The text is empty, so the caret stands at the text's start: 20 for the control plus 2 for its
  // border.
  EXPECT_EQ(pixel(22, 21), 250) << "the caret line";
  EXPECT_EQ(pixel(30, 25), 9) << "the background";
  ASSERT_TRUE(view().setFocus(6));
  EXPECT_EQ(e.getSelEnd(), e.getLength()) << "losing the focus selects the whole text";
}

TEST_F(EditTest, EnterInAnEditActivatesTheDefaultButtonWithAClick) {
  openEdit(20);
  // The focus is in the edit, so the Enter key must pass through to the default button, which
  // posts 77 and makes one click.
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyEnter)));
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0], 77);
  EXPECT_EQ(host.clicks, 1);
}

}  // namespace
