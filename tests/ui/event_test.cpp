// Window messages into UI events: the message and key tables, help on '/'
// and '?', modifiers, the unsigned pointer words and the capture.
#include "platform/window.h"
#include "ui_fixture.h"

using namespace uitest;
using namespace platform;

namespace {

// Feeds window messages to UIEvent::translate and checks what comes out: whether the event is to
// be delivered, its type, and its key, character, position and modifiers. Translation also has
// effects outside the event: it asks the host for help, and it takes or releases the mouse
// capture. Those are checked after the calls that cause them. shift() changes the platform's key
// state, which translation reads for Tab.
class EventTest : public UiTest {
 protected:
  // Holds or releases Shift in the platform's key state.
  void shift(bool down) {
    script_input(InputEvent{clock_frame_number_now(), down ? InputKind::key_down : InputKind::key_up, VK_SHIFT, 0});
    Message m;
    // Drains the queue so that the scripted key takes effect now and leaves no message behind for
    // a later step.
    while (peek_message(m, true)) {
    }
  }
  static std::uint64_t clock_frame_number_now() { return 0; }
};

// The return value and the type are checked apart, since they can disagree: an activation isn't
// delivered yet carries the type kEvDeactivate, and the help characters are delivered with the
// type kEvNone.
TEST_F(EventTest, TranslateTable) {
  struct Case {
    const char* name;
    std::uint32_t message;
    WPARAM wparam;
    LPARAM lparam;
    bool delivered;
    std::uint32_t type;
  };
  const Case cases[] = {
      {"'?' opens help", WM_CHAR, '?', 1, true, kEvNone},
      {"'/' opens help", WM_CHAR, '/', 1, true, kEvNone},
      {"0x7F", WM_CHAR, 0x7F, 1, true, kEvNone},
      {"a letter", WM_CHAR, 'B', 3, true, kEvChar},
      {"F5 is outside the key table", WM_KEYDOWN, VK_F5, 1, true, kEvNone},
      {"Enter", WM_KEYDOWN, VK_RETURN, 1, true, kEvKeyDown},
      {"key up", WM_KEYUP, VK_SPACE, 1, true, kEvKeyUp},
      {"activation is not delivered", WM_ACTIVATE, WA_ACTIVE, 0, false, kEvDeactivate},
      {"deactivation", WM_ACTIVATE, WA_INACTIVE, 0, true, kEvDeactivate},
      {"deactivation while minimised", WM_ACTIVATE, WA_INACTIVE, make_lparam(0, 1), false, kEvDeactivate},
      {"a timer", WM_TIMER, 1, 0, false, kEvNone},
      {"a right double click", WM_RBUTTONDBLCLK, 0, make_lparam(3, 4), true, kEvRightDouble},
  };
  for (const Case& c : cases) {
    // A fresh event for each row, so no type is left over from the row before.
    UIEvent e;
    EXPECT_EQ(e.translate(c.message, c.wparam, c.lparam), c.delivered) << c.name;
    EXPECT_EQ(e.getType(), c.type) << c.name;
  }
  // One request from '?' and one from '/'. The 0x7F row also ends as kEvNone but asks for no help.
  EXPECT_EQ(host.helpRequests, 2);
  UIEvent letter;
  (void)letter.translate(WM_CHAR, 'B', 3);
  EXPECT_EQ(letter.getCharacter(), 'B');
  // The repeat count comes from the message's lparam, which was 3.
  EXPECT_EQ(letter.getRepeat(), 3);
}

TEST_F(EventTest, KeysAndShiftTab) {
  const std::pair<std::uint16_t, std::uint32_t> keys[] = {
      {VK_DOWN, kKeyDown},     {VK_LEFT, kKeyLeft},    {VK_RIGHT, kKeyRight},   {VK_UP, kKeyUp},
      {VK_RETURN, kKeyEnter},  {VK_ESCAPE, kKeyEscape}, {VK_SPACE, kKeySpace},  {VK_DELETE, kKeyDelete},
      {VK_BACK, kKeyBackspace}, {VK_NEXT, kKeyPageDown}, {VK_PRIOR, kKeyPageUp}, {VK_END, kKeyEnd},
      {VK_HOME, kKeyHome},     {VK_TAB, kKeyTab}};
  for (const auto& [vk, key] : keys) {
    UIEvent e;
    ASSERT_TRUE(e.translate(WM_KEYDOWN, vk, 1));
    EXPECT_EQ(e.getKey(), key) << vk;
  }
  // The Tab message itself says nothing about Shift, so the key must be held in the platform while
  // translate runs.
  shift(true);
  UIEvent tab;
  (void)tab.translate(WM_KEYDOWN, VK_TAB, 1);
  // Released before the checks: the event keeps what it read, and later tests must not find Shift
  // still down.
  shift(false);
  EXPECT_EQ(tab.getKey(), kKeyShiftTab);
  EXPECT_EQ(tab.getModifiers(), kModShift);
}

// A position outside the 640 x 480 screen gives -1 for both coordinates, even if one of them was
// good: 700,5 becomes -1,-1. The last pixel, 639,479, still counts as inside.
TEST_F(EventTest, PointerWordsAreUnsignedAndOutsideGivesMinusOne) {
  ScreenDriver driver(host);  // the main window the capture goes to
  struct Case {
    std::uint32_t message;
    LPARAM lparam;
    std::int32_t x, y;
  };
  const Case cases[] = {
      {WM_MOUSEMOVE, make_lparam(20, 30), 20, 30},
      {WM_MOUSEMOVE, make_lparam(700, 5), -1, -1},
      {WM_MOUSEMOVE, make_lparam(-1, 5), -1, -1},  // a drag left of the window reads 65535
      {WM_LBUTTONDOWN, make_lparam(639, 479), 639, 479},
  };
  for (const Case& c : cases) {
    UIEvent e;
    // Mouse modifiers come from the wparam bits; Shift isn't held in the key state here, yet
    // kModShift is expected.
    ASSERT_TRUE(e.translate(c.message, MK_SHIFT | MK_LBUTTON, c.lparam));
    EXPECT_EQ(e.getX(), c.x);
    EXPECT_EQ(e.getY(), c.y);
    EXPECT_EQ(e.getModifiers(), kModShift | kModLeft);
  }
  // The last row of the table was a left press, so the capture is still held here. The release
  // that follows must give it up.
  EXPECT_NE(ui_capture_window(), 0) << "a button press captures the mouse";
  UIEvent up;
  (void)up.translate(WM_LBUTTONUP, 0, make_lparam(1, 1));
  EXPECT_EQ(ui_capture_window(), 0);
}

}  // namespace
