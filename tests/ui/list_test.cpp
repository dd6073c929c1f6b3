// The list control: items, the selection window, keys, clicks and their
// commands, tab columns and drawing.
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

// openList gives these to the list as its command ids; a click on a new line posts 31 and a click
// on the line already selected posts 32.
constexpr std::int32_t kSelect = 31, kRepeat = 32;

class ListTest : public UiTest {
 protected:
  // Opens a view with list 5 and push button 6, a second part that can hold the focus, then fills
  // the list. Item i carries value 100 + i, so a value read back tells which item it came from.
  ListControl& openList(std::int16_t rows, std::int32_t items) {
    vw::Node root = vw::root();
    vw::Node l = vw::list(5, 10, 10, 300, 50, rows, 0, kSelect, kRepeat);
    l.spacing = 2;
    l.background = 3;
    l.focusColor = 99;
    root.add(l);
    root.add(vw::string_push(6, 10, 400, 40, 16, 9, "X", 40, 41));
    EXPECT_TRUE(open(root));
    ListControl& list = part<ListControl>(5, kListControl);
    texts.clear();
    // All strings are built before the first insert, because growing the vector could move strings
    // whose c_str() pointers had already been handed out.
    for (std::int32_t i = 0; i < items; ++i) texts.push_back("ITEM " + std::to_string(i));
    for (std::int32_t i = 0; i < items; ++i) EXPECT_TRUE(list.insertItem(i, texts[static_cast<std::size_t>(i)].c_str(), 100 + i));
    return list;
  }
  // Rows are 6 + 2 high from y = 10.
  static std::int32_t rowY(std::int32_t row) { return 10 + 8 * row + 3; }
  std::vector<std::string> texts;
};

TEST_F(ListTest, HeightAndSelectionWindow) {
  ListControl& list = openList(8, 20);
  EXPECT_EQ(list.height, 64) << "rows x (font height + spacing)";
  // select() centres the line as far as the list's ends allow: the top is index - 4 for 8 rows,
  // held between 0 and 20 - 8 = 12. So 15 gives 11, 18 would give 14 and gets 12, and 3 would give
  // -1 and gets 0.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{15, 11}, {18, 12}, {3, 0}, {19, 12}, {4, 0}, {5, 1}};
  for (const auto& [index, top] : cases) {
    ASSERT_TRUE(list.select(index));
    EXPECT_EQ(list.getTop(), top) << "select " << index;
  }
  EXPECT_FALSE(list.select(20));
  EXPECT_FALSE(list.select(-1));
  EXPECT_EQ(list.getSelection(), 5);
  ASSERT_TRUE(list.deleteItem(7));
  EXPECT_EQ(list.getSelection(), 0) << "deleting resets the selection";
  EXPECT_EQ(list.getTop(), 0);
  EXPECT_EQ(list.getCount(), 19);
  const char* text = nullptr;
  std::int32_t value = 0;
  // Index 7 now holds the old item 8, whose value was 108.
  ASSERT_TRUE(list.getItem(7, &text, &value));
  EXPECT_EQ(value, 108);
  EXPECT_FALSE(list.insertItem(30, "x", 0));
  EXPECT_FALSE(list.insertItem(0, nullptr, 0));
}

TEST_F(ListTest, KeysMoveTheSelectionAndKeepItVisible) {
  ListControl& list = openList(4, 10);
  ASSERT_TRUE(view().setFocus(5));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(send(UIEvent::keyDown(kKeyDown)));
  EXPECT_EQ(list.getSelection(), 5);
  EXPECT_EQ(list.getTop(), 2);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyEnd)));
  EXPECT_EQ(list.getSelection(), 9);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyHome)));
  EXPECT_EQ(list.getSelection(), 0);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyUp)));
  EXPECT_EQ(list.getSelection(), 0);
  EXPECT_FALSE(send(UIEvent::keyDown(kKeyPageDown)));
  EXPECT_TRUE(host.commands.empty()) << "keys post no commands";
}

TEST_F(ListTest, ClicksPostSelectAndRepeatCommands) {
  ListControl& list = openList(8, 5);
  ASSERT_TRUE(view().setFocus(6));
  struct Step {
    const char* name;
    std::int32_t row;
    std::vector<std::int32_t> posted;
    bool focused;
  };
  const Step steps[] = {
      {"the selected line while another control has the focus only moves the focus", 0, {}, true},
      {"the selected line of a focused list repeats", 0, {kRepeat}, true},
      {"another line selects", 2, {kSelect}, true},
  };
  for (const Step& s : steps) {
    host.commands.clear();
    EXPECT_TRUE(send(UIEvent::mouse(kEvLeftDown, 50, rowY(s.row)))) << s.name;
    EXPECT_TRUE(send(UIEvent::mouse(kEvLeftUp, 50, rowY(s.row)))) << s.name;
    EXPECT_EQ(host.commands, s.posted) << s.name;
    EXPECT_EQ(list.hasFocus(), s.focused) << s.name;
  }
  host.commands.clear();
  EXPECT_TRUE(send(UIEvent::mouse(kEvLeftDown, 50, rowY(2))));
  EXPECT_TRUE(send(UIEvent::mouse(kEvMove, 50, rowY(4))));
  EXPECT_TRUE(send(UIEvent::mouse(kEvLeftUp, 50, rowY(4))));
  EXPECT_EQ(host.commands, (std::vector<std::int32_t>{kRepeat, kSelect})) << "a drag selects on the way";
  EXPECT_EQ(list.getSelection(), 4);
  // Row 6 lies inside the 8-row control but past its 5 items, so the press there is not taken
  // either.
  EXPECT_EQ(list.itemAt(0, 0, 50, rowY(6)), -1) << "below the last item";
  EXPECT_FALSE(send(UIEvent::mouse(kEvLeftDown, 50, rowY(6))));
}

TEST_F(ListTest, TabColumnsAndTheFocusBox) {
  ListControl& list = openList(4, 0);
  // The digits after the tab place the next column, and CD is its text.
  const char* line = "AB\t100CD";
  const char* cut = "EF\t2";  // the column's digits end with the text
  ASSERT_TRUE(list.insertItem(0, line, 0));
  ASSERT_TRUE(list.insertItem(1, cut, 0));
  ASSERT_TRUE(list.insertItem(2, "\tHIDDEN", 0));
  ASSERT_TRUE(view().setFocus(5));
  clear();
  drawAll();
  // x1 is exclusive, and the six pixel rows leave out the 2 of spacing below the text.
  const auto inked = [&](std::int32_t x0, std::int32_t x1, std::int32_t row) {
    for (std::int32_t y = 10 + 8 * row; y < 16 + 8 * row; ++y)
      for (std::int32_t x = x0; x < x1; ++x)
        if (pixel(x, y) == 200) return true;
    return false;
  };
  EXPECT_TRUE(inked(14, 24, 0));
  EXPECT_TRUE(inked(100, 110, 0)) << "the second column starts at x = 100";
  EXPECT_FALSE(inked(24, 100, 0));
  EXPECT_TRUE(inked(14, 24, 1));
  EXPECT_FALSE(inked(10, 300, 2)) << "a line that starts with a tab draws nothing";
  EXPECT_EQ(pixel(16, 10), 99) << "the dotted focus box round the selected line, inside the clip";
  EXPECT_EQ(pixel(11, 11), 3) << "its left edge lies left of the clip";
  EXPECT_EQ(pixel(12, 30), 3) << "the background";
}

}  // namespace
