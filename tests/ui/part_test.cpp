// The part tree and its reader: record layouts, the load rules and faults of
// view files, the factory and the class tree, find and the group cursor.
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

// Loads bytes as a view; true when it loaded.
bool load(const vw::Bytes& bytes, View& view) {
  MemRWStream s(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
  return view.LoadFromStream(s, static_cast<std::uint32_t>(bytes.size()));
}

vw::Bytes with_child(const vw::Node& child) {
  vw::Node root = vw::root();
  root.add(child);
  return vw::write_view(root);
}

class PartTest : public UiTest {};

TEST_F(PartTest, RecordSizesFollowTheFileFormat) {
  struct Case {
    std::int32_t tag;
    std::size_t bytes;  // tag excluded; texts empty
  };
  const Case cases[] = {{0, 26},  {2, 27},  {3, 41},  {4, 58},  {5, 31},  {6, 39},  {7, 43},  {8, 50},
                        {10, 31}, {11, 39}, {12, 50}, {13, 50}, {14, 26}, {15, 27}, {16, 28}, {17, 28},
                        {18, 26}, {19, 26}, {20, 26}, {21, 26}, {22, 28}};
  for (const Case& c : cases) {
    vw::Node n = vw::part(c.tag, 7, 0, 0, 10, 10);
    vw::Bytes b;
    vw::write_record(b, n);
    EXPECT_EQ(b.size(), c.bytes) << "tag " << c.tag;
  }
  vw::Bytes empty;
  vw::write_record(empty, vw::root());
  // The 34 bytes are 4 of version, the 26 that tag 0 also takes and 4 of child count, which puts
  // the count at bytes 30 to 33. The tests that patch the count rely on this.
  EXPECT_EQ(empty.size() + 4, 34u) << "a root with no children is 34 bytes with its version";
}

TEST_F(PartTest, EveryClassLoadsAndAnswersToItsKinds) {
  for (std::int32_t tag = 0; tag <= 22; ++tag) {
    {
      // Gone before a view unloads: the simulator's build empties the part arena then.
      std::unique_ptr<Part> made(Part::create(tag));
      // No class has tag 9, so create() gives null and the load step is skipped;
      // LoadRulesAndBadFiles covers a view that holds such a record.
      if (tag == 9) {
        EXPECT_EQ(made, nullptr);
        continue;
      }
      ASSERT_NE(made, nullptr) << tag;
      EXPECT_EQ(made->typeTag(), tag);
      EXPECT_TRUE(made->isKindOf(kPart));
    }
    vw::Node n = vw::part(tag, 40 + tag, 1, 2, 30, 20);
    // Edit and list records with zeros here are refused, so every tag gets usable values, with
    // rows no larger than capacity.
    n.maxLength = 8;
    n.capacity = 4;
    n.rows = 2;
    View v;
    ASSERT_TRUE(load(with_child(n), v)) << "tag " << tag;
    // The tag serves as the kind as well, and id 40 + tag keeps the child apart from the root,
    // whose id is 0.
    Part* p = v.find(40 + tag, tag);
    ASSERT_NE(p, nullptr) << tag;
    EXPECT_EQ(p->typeTag(), tag);
  }
  EXPECT_EQ(Part::create(23), nullptr);
  EXPECT_EQ(Part::create(-1), nullptr);
  std::unique_ptr<Part> radio(Part::create(kRadioToggle));
  // A radio toggle answers to the classes above it in the tree, but not to the check toggle, which
  // is on another branch.
  for (const std::int32_t base : {kBitmapToggle, kTogglePush, kPushControl, kControlPart}) EXPECT_TRUE(radio->isKindOf(base));
  EXPECT_FALSE(radio->isKindOf(kCheckToggle));
  std::unique_ptr<Part> label(Part::create(kLabelOrnament));
  EXPECT_TRUE(label->isKindOf(kOrnamentPart));
  EXPECT_FALSE(label->isKindOf(kControlPart));
}

TEST_F(PartTest, LoadRulesAndBadFiles) {
  // A readable part stands on either side of tag 9, so this shows that one bad record fails the
  // whole view.
  vw::Node tag9 = vw::root();
  tag9.add(vw::part(0, 1, 0, 0, 1, 1));
  tag9.add(vw::part(9, 2, 0, 0, 1, 1));
  tag9.add(vw::part(0, 3, 0, 0, 1, 1));
  vw::Node edit0 = vw::edit(5, 0, 0, 50, 10, 0, 0);
  vw::Node list45 = vw::list(5, 0, 0, 50, 4, 5, 0);
  vw::Node list0rows = vw::list(5, 0, 0, 50, 4, 0, 0);
  // x alone fits in 32 bits, but x + width does not: 2147483632 + 50 is 35 past 2147483647.
  vw::Node farLabel = vw::label(5, 0x7FFFFFF0, 0, 50, 10, 0, "x");
  vw::Node wideSpacing = vw::list(5, 0, 0, 50, 4, 2, 0);
  // One row of this spacing fits in 32 bits, but the height of two rows does not: 2 x 1903260017
  // is 3806520034, past 2147483647.
  wideSpacing.spacing = 1903260017;
  vw::Node deep = vw::root();
  vw::Node* at = &deep;
  // at moves on to the group just added, so each one nests inside the last and the chain goes past
  // the depth limit.
  for (int i = 0; i < kMaxGroupDepth + 2; ++i) at = &at->add(vw::group(100 + i, 0, 0, 10, 10));
  vw::Bytes huge = vw::write_view(vw::root());
  // The count is stored low byte first, so 0x7F in byte 33 keeps it positive. A count of -1 is a
  // different fault, which raises an error instead of returning false.
  huge[30] = 0xFF; huge[31] = 0xFF; huge[32] = 0xFF; huge[33] = 0x7F;  // count 0x7FFFFFFF
  const vw::Bytes empty = vw::write_view(vw::root());
  struct Case {
    const char* name;
    vw::Bytes bytes;
    bool loads;
  };
  const Case cases[] = {
      {"empty root", empty, true},
      {"cut to 33 bytes", vw::Bytes(empty.begin(), empty.end() - 1), false},
      {"version 2", vw::write_view(vw::root(), 2), false},
      {"tag 9 among three", vw::write_view(tag9), false},
      {"edit maxLength 0", with_child(edit0), false},
      {"list capacity 4, rows 5", with_child(list45), false},
      {"list rows 0", with_child(list0rows), false},
      {"a position past the coordinate range", with_child(farLabel), false},
      {"a row spacing past the coordinate range", with_child(wideSpacing), false},
      {"count larger than the file", huge, false},
      {"nesting too deep", vw::write_view(deep), false},
  };
  for (const Case& c : cases) {
    View v;
    EXPECT_EQ(load(c.bytes, v), c.loads) << c.name;
    // A failed load must leave no root behind; a fresh View for each case keeps an earlier root
    // from confusing the check.
    EXPECT_EQ(v.getRoot() != nullptr, c.loads) << c.name;
  }
}

TEST_F(PartTest, AFailedGroupKeepsNoChildren) {
  vw::Node g = vw::group(1, 0, 0, 10, 10);
  g.add(vw::part(0, 1, 0, 0, 1, 1));
  g.add(vw::part(9, 2, 0, 0, 1, 1));
  g.add(vw::part(0, 3, 0, 0, 1, 1));
  vw::Bytes b;
  // write_record leaves out the tag, so Read() starts at the group's own fields. The first child
  // is readable and comes before tag 9 fails, so a count of 0 means it was given up again.
  vw::write_record(b, g);
  MemRWStream s(static_cast<std::uint32_t>(b.size()), static_cast<const void*>(b.data()));
  PartReader in(s, static_cast<std::uint32_t>(b.size()));
  GroupPart group;
  EXPECT_FALSE(group.Read(in));
  EXPECT_EQ(group.getCount(), 0);
  EXPECT_EQ(group.getCursor(), -1);
}

TEST_F(PartTest, FatalFileErrorsRaiseTheirCodes) {
  vw::Bytes negative = vw::write_view(vw::root());
  negative[30] = negative[31] = negative[32] = negative[33] = 0xFF;  // count -1
  vw::Bytes unterminated = with_child(vw::label(3, 0, 0, 10, 10, 0, "ABC"));
  // The label is the last record and its caption the last field, so dropping one byte removes just
  // the NUL.
  unterminated.pop_back();  // the caption's NUL
  struct Case {
    const char* name;
    vw::Bytes bytes;
    std::int32_t code;
  };
  for (const Case& c : {Case{"count -1", negative, 17}, Case{"text without NUL", unterminated, 22}}) {
    View v;
    try {
      (void)load(c.bytes, v);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const AppErrorRaised& e) {
      EXPECT_EQ(e.code, c.code) << c.name;
    }
  }
}

TEST_F(PartTest, FindIsDepthFirstAndTheCursorWalksKinds) {
  vw::Node root = vw::root();
  vw::Node& inner = root.add(vw::group(10, 5, 5, 100, 100));
  // Both buttons have id 20; their commands, 1 and 2, tell which one find() returned.
  inner.add(vw::string_push(20, 0, 0, 40, 16, 1, "IN", 40, 41));
  root.add(vw::string_push(20, 50, 0, 40, 16, 2, "OUT", 40, 41));
  root.add(vw::label(30, 0, 0, 10, 10, 0, "a"));
  root.add(vw::label(31, 0, 0, 10, 10, 0, "b"));
  ASSERT_TRUE(open(root));
  auto* found = static_cast<PushControl*>(view().find(20, kControlPart));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->command, 1) << "the first match depth-first is inside the group";
  EXPECT_EQ(view().find(20, kLabelOrnament), nullptr);
  EXPECT_EQ(view().find(0, kGroupPart), view().getRoot()) << "the view compares its root";
  GroupPart& r = *view().getRoot();
  EXPECT_EQ(r.first(kLabelOrnament)->getId(), 30);
  EXPECT_EQ(r.next(kLabelOrnament)->getId(), 31);
  EXPECT_EQ(r.next(kLabelOrnament), nullptr);
  // Running out puts the cursor back to -1, and next() from there does not start over at the
  // front.
  EXPECT_EQ(r.getCursor(), -1);
  EXPECT_EQ(r.next(kLabelOrnament), nullptr) << "nothing after the cursor ran out";
  // The walk covers the root's own children: the button inside group 10 is a control as well, but
  // prev() does not go in after it.
  EXPECT_EQ(r.last(kControlPart)->getId(), 20);
  EXPECT_EQ(r.prev(kControlPart), nullptr);
}

TEST_F(PartTest, ADisabledGroupTakesNoEventsOrTicksButIsDrawn) {
  vw::Node root = vw::root();
  vw::Node& g = root.add(vw::group(10, 0, 0, 200, 100));
  // Without kWorking the group is disabled but still visible. The edit control inside keeps its
  // own kWorking, so the missing tick comes from the group.
  g.flags = vw::kVisible;
  g.add(vw::string_push(20, 10, 10, 40, 16, 7, "GO", 40, 41));
  vw::Node& e = g.add(vw::edit(21, 10, 40, 80, 12, 10, 0));
  e.flags = vw::kWorking;
  ASSERT_TRUE(open(root));
  EXPECT_FALSE(send(UIEvent::mouse(kEvLeftDown, 20, 15)));
  // The focus can be set even inside a disabled group, so lack of focus is not why the caret stays
  // off.
  ASSERT_TRUE(view().setFocus(21));
  auto& edit = part<EditControl>(21, kEditControl);
  host.clockMs = 10000;
  view().update();
  EXPECT_EQ(edit.caretOn, 0) << "no idle tick reaches the edit control";
  clear();
  drawAll();
  EXPECT_EQ(pixel(30, 20), 140) << "the button's face is drawn";
}

}  // namespace
