// Push buttons and toggles: the press state machine, Enter and Escape,
// faces and the disabled look, toggles, radio groups and list scrolling.
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

class PushTest : public UiTest {
 protected:
  // Button 1 (command 11) at (100, 100) 40 x 16, a cancel button 2 (12), an edit control 3.
  void openButtons(std::uint16_t firstFlags = vw::kWorking | vw::kTakesKeys) {
    vw::Node root = vw::root();
    // The last two numbers before the flags are the up and down pieces; piece n shows as colour
    // 100 + n when probed. Only this button is given hot pieces.
    vw::Node& first = root.add(vw::string_push(1, 100, 100, 40, 16, 11, "GO", 40, 41, firstFlags));
    first.pieces[2] = 45;  // hot down
    first.pieces[3] = 44;  // hot up
    root.add(vw::string_push(2, 200, 100, 40, 16, 12, "NO", 42, 43, vw::kWorking | vw::kCancelButton));
    root.add(vw::edit(3, 100, 200, 100, 12, 10, 0));
    ASSERT_TRUE(open(root));
  }
  // The default y is halfway down the row of buttons. x 100 to 139 hits button 1, 200 to 239
  // button 2, and 300 neither.
  UIEvent at(std::uint32_t type, std::int32_t x, std::int32_t y = 108) { return UIEvent::mouse(type, x, y); }
};

TEST_F(PushTest, PressDragAndRelease) {
  openButtons();
  struct Case {
    const char* name;
    std::vector<UIEvent> events;
    std::size_t posted;
  };
  // The cases share one view, so each has to leave the button released; the flag check after each
  // case guards this. Space and the mouse together count as one press and post one command,
  // whichever starts first.
  const Case cases[] = {
      {"click", {at(kEvLeftDown, 110), at(kEvLeftUp, 110)}, 1},
      {"drag off and release", {at(kEvLeftDown, 110), at(kEvMove, 300), at(kEvLeftUp, 300)}, 0},
      {"drag off and back on", {at(kEvLeftDown, 110), at(kEvMove, 300), at(kEvMove, 120), at(kEvLeftUp, 120)}, 1},
      {"release without a press", {at(kEvLeftUp, 110)}, 0},
      {"deactivated while pressed", {at(kEvLeftDown, 110), UIEvent::mouse(kEvDeactivate, 0, 0), at(kEvLeftUp, 110)}, 0},
      {"Space held while clicking",
       {UIEvent::keyDown(kKeySpace), at(kEvLeftDown, 110), at(kEvLeftUp, 110), UIEvent::keyUp(kKeySpace)}, 1},
      {"clicking while Space is held",
       {at(kEvLeftDown, 110), UIEvent::keyDown(kKeySpace), UIEvent::keyUp(kKeySpace), at(kEvLeftUp, 110)}, 1},
  };
  for (const Case& c : cases) {
    host.commands.clear();
    ASSERT_TRUE(view().setFocus(1));
    for (const UIEvent& e : c.events) (void)send(e);
    EXPECT_EQ(host.commands.size(), c.posted) << c.name;
    if (!host.commands.empty()) {
      EXPECT_EQ(host.commands[0], 11) << c.name;
    }
    EXPECT_FALSE(test_bits16(part<PushControl>(1, kPushControl).flags, kPartMousePressed)) << c.name;
  }
}

TEST_F(PushTest, AClickFocusesTheButtonAndClicks) {
  openButtons();
  // The focus starts elsewhere, so the press itself has to move it to the button.
  ASSERT_TRUE(view().setFocus(3));
  host.clicks = 0;
  EXPECT_TRUE(send(at(kEvLeftDown, 105)));
  EXPECT_TRUE(part<PushControl>(1, kPushControl).hasFocus());
  EXPECT_FALSE(part<EditControl>(3, kEditControl).hasFocus());
  EXPECT_TRUE(send(at(kEvLeftUp, 105)));
  EXPECT_EQ(host.clicks, 2) << "on press and on release";
  EXPECT_FALSE(send(at(kEvLeftDown, 5))) << "outside every part";
}

TEST_F(PushTest, EnterAndEscape) {
  struct Case {
    const char* name;
    std::uint16_t firstFlags;
    std::int32_t focus;
    std::uint32_t key;
    std::vector<std::int32_t> posted;
  };
  // kDefaultButton lets a button answer Enter from an edit control. Button 2 has kCancelButton and
  // no kTakesKeys, yet it answers Enter when focused, and the default button then stays out of it.
  const Case cases[] = {
      {"Enter on the focused button", vw::kWorking | vw::kTakesKeys, 1, kKeyEnter, {11}},
      {"Enter on a button that does not answer keys", vw::kWorking, 1, kKeyEnter, {}},
      {"Escape anywhere reaches the cancel button", vw::kWorking | vw::kTakesKeys, 1, kKeyEscape, {12}},
      {"Enter in an edit control reaches the default button", vw::kWorking | vw::kDefaultButton, 3, kKeyEnter, {11}},
      {"Enter on another keyed button is its own", vw::kWorking | vw::kDefaultButton, 2, kKeyEnter, {12}},
  };
  for (const Case& c : cases) {
    openButtons(c.firstFlags);
    ASSERT_TRUE(view().setFocus(c.focus));
    // Cleared after the focus moves, so what is compared comes from the key alone.
    host.commands.clear();
    (void)send(UIEvent::keyDown(c.key));
    EXPECT_EQ(host.commands, c.posted) << c.name;
  }
}

TEST_F(PushTest, FacesHotPiecesAndTheDisabledLook) {
  openButtons(vw::kWorking | vw::kDefaultButton);
  Part& cancel = part<Part>(2, kPushControl);
  ASSERT_TRUE(view().setFocus(3));
  clear();
  drawAll();
  // 144 is button 1's hot up piece, 44; when it is not hot it shows 140, from piece 40.
  EXPECT_EQ(pixel(120, 112), 144) << "the default button is hot while an edit control has the focus";
  EXPECT_EQ(pixel(220, 112), 142) << "an unfocused button shows its up piece";
  ASSERT_TRUE(view().setFocus(2));
  drawAll();
  // Button 2 has no hot piece set, so its face reads 142 whether hot or not; the box probed next
  // is what shows the focus.
  EXPECT_EQ(pixel(220, 112), 142) << "the focused button is hot";
  // Button 2 starts at (200, 100), so the box's corner is (205, 105). Its dots alternate: 205 is a
  // gap that shows the face and 206 a dot in colour 0.
  EXPECT_EQ(pixel(206, 105), 0) << "the focus box 5 pixels inside";
  EXPECT_EQ(pixel(205, 105), 142);
  EXPECT_EQ(pixel(120, 112), 140) << "the default button cools while a keyed button has the focus";
  (void)send(UIEvent::keyDown(kKeySpace));
  drawAll();
  EXPECT_EQ(pixel(220, 112), 143) << "pressed by Space it shows its down piece";
  (void)send(UIEvent::keyUp(kKeySpace));
  cancel.disable();
  clear();
  drawAll();
  // The dots alternate along the row, grey 7 at x = 220 and the face at 221, so the face still
  // shows through.
  EXPECT_EQ(pixel(220, 112), 7) << "grey dots over the disabled face";
  EXPECT_EQ(pixel(221, 112), 142);
}

TEST_F(PushTest, TogglesAndRadioGroups) {
  vw::Node root = vw::root();
  root.add(vw::toggle(12, 5, 10, 10, 20, 12, 50, "SOUND"));
  vw::Node& radios = root.add(vw::group(30, 0, 100, 300, 100));
  // Radios 31 to 33 carry commands 60 to 62, and the last argument, 30, names their group. Radio
  // 40 below names group 99, which does not exist; the view still opens, and the error comes when
  // the radio is activated.
  for (std::int32_t i = 0; i < 3; ++i) radios.add(vw::toggle(13, 31 + i, 10, 10 + 20 * i, 80, 12, 60 + i, "R", 30));
  root.add(vw::toggle(13, 40, 10, 300, 80, 12, 70, "LOST", 99));
  ASSERT_TRUE(open(root));
  auto& check = part<CheckToggle>(5, kCheckToggle);
  // The width of 20 in the record gives way to one worked out from the caption, which is 24 wide
  // here.
  EXPECT_EQ(check.width, 24 + check.textX + 3) << "the caption's width + textX + 3";
  check.activate();
  EXPECT_EQ(check.getState(), 1);
  EXPECT_FALSE(check.setState(2));
  EXPECT_EQ(check.getState(), 1);
  // Radio 31 starts on, so activating 33 has to switch it off.
  ASSERT_TRUE(view().setToggleState(31, 1));
  host.commands.clear();
  part<RadioToggle>(33, kRadioToggle).activate();
  EXPECT_EQ(view().getToggleState(31), 0);
  EXPECT_EQ(view().getToggleState(33), 1);
  part<RadioToggle>(33, kRadioToggle).activate();
  EXPECT_EQ(host.commands, (std::vector<std::int32_t>{62})) << "an already-on radio posts nothing";
  try {
    part<RadioToggle>(40, kRadioToggle).activate();
    ADD_FAILURE() << "no error for a missing group";
  } catch (const AppErrorRaised& e) {
    EXPECT_EQ(e.code, 20);
  }
}

TEST_F(PushTest, ListPushesScrollTheirList) {
  vw::Node root = vw::root();
  root.add(vw::list(5, 10, 10, 100, 10, 4, 0));
  root.add(vw::list_push(6, 200, 10, 8, 8, 5, false, 1));
  root.add(vw::list_push(7, 200, 30, 8, 8, 5, true, 1));
  vw::Node& none = root.add(vw::list_push(8, 200, 50, 8, 8, 0, true, 1));
  // The command is there to show that a push with no list posts nothing, rather than falling back
  // on its own command.
  none.command = 88;
  // List 77 is not in the view. That passes at load and raises error 19 on activation, where list
  // id 0 is quietly accepted.
  root.add(vw::list_push(9, 200, 70, 8, 8, 77, true, 1));
  ASSERT_TRUE(open(root));
  auto& list = part<ListControl>(5, kListControl);
  const char* items[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.insertItem(i, items[i], i));
  part<ListPush>(7, kListPush).activate();
  part<ListPush>(7, kListPush).activate();
  EXPECT_EQ(list.getSelection(), 2);
  part<ListPush>(6, kListPush).activate();
  EXPECT_EQ(list.getSelection(), 1);
  host.commands.clear();
  part<ListPush>(8, kListPush).activate();
  EXPECT_TRUE(host.commands.empty()) << "list id 0 does nothing";
  try {
    part<ListPush>(9, kListPush).activate();
    ADD_FAILURE() << "no error for a missing list";
  } catch (const AppErrorRaised& e) {
    EXPECT_EQ(e.code, 19);
  }
}

}  // namespace
