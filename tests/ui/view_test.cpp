// Views: loading, the focus walk with Tab and Shift+Tab, focus by id, toggle
// states, the view manager and a screen that changes itself.
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

// root{A (default button), G1{B (disabled), G2{C}}, label}
vw::Node focus_fixture() {
  // Ids 1, 2 and 3 sit at three depths of nesting, so a walk that visits them in order has to
  // descend into groups and climb out again.
  vw::Node root = vw::root();
  root.add(vw::string_push(1, 10, 10, 40, 16, 11, "A", 40, 41, vw::kWorking | vw::kDefaultButton));
  vw::Node& g1 = root.add(vw::group(100, 0, 40, 300, 200));
  // B's flags leave out kWorking, which A's include, but keep kTakesKeys: it is disabled and is
  // still a Tab stop.
  g1.add(vw::string_push(2, 10, 10, 40, 16, 12, "B", 40, 41, vw::kVisible | vw::kTakesKeys));
  vw::Node& g2 = g1.add(vw::group(101, 0, 40, 300, 100));
  g2.add(vw::string_push(3, 10, 10, 40, 16, 13, "C", 40, 41));
  root.add(vw::label(50, 0, 300, 100, 10, 0, "L"));
  return root;
}

class ViewTest : public UiTest {
 protected:
  // Gives -1 when nothing has the focus, so a failed check prints a number and a null control is
  // not dereferenced.
  [[nodiscard]] std::int32_t focusId() {
    const ControlPart* c = view().getFocus();
    return c != nullptr ? c->getId() : -1;
  }
};

TEST_F(ViewTest, TheFocusWalk) {
  ASSERT_TRUE(open(focus_fixture()));
  EXPECT_EQ(focusId(), 1) << "after load the first control has the focus";
  auto& a = part<PushControl>(1, kPushControl);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyTab)));
  EXPECT_EQ(focusId(), 2) << "Tab reaches the disabled button";
  EXPECT_FALSE(part<PushControl>(1, kPushControl).hasFocus());
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyTab)));
  EXPECT_EQ(focusId(), 3);
  // A's dirty bit is cleared just before the Tab that wraps, so the isDirty check below can only
  // see a redraw asked for by that step.
  clear_bits16(a.flags, kPartDirty);
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyTab)));
  EXPECT_EQ(focusId(), 1) << "Tab from the last control wraps";
  EXPECT_TRUE(a.isDirty()) << "the default button is redrawn";
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyShiftTab)));
  EXPECT_EQ(focusId(), 3) << "Shift+Tab on the first goes to the last, through nested groups";
  EXPECT_TRUE(send(UIEvent::keyDown(kKeyShiftTab)));
  EXPECT_EQ(focusId(), 2);
  EXPECT_FALSE(send(UIEvent::keyDown(kKeyUp))) << "an Up nothing consumes";
  // Asks each control itself instead of the view, which shows that the earlier holders gave the
  // focus up.
  std::int32_t holders = 0;
  for (const std::int32_t id : {1, 2, 3}) holders += part<ControlPart>(id, kControlPart).hasFocus() ? 1 : 0;
  EXPECT_EQ(holders, 1);
}

TEST_F(ViewTest, FocusByIdAndToggleStates) {
  vw::Node root = focus_fixture();
  root.add(vw::toggle(10, 60, 400, 10, 40, 16, 5, ""));
  ASSERT_TRUE(open(root));
  EXPECT_TRUE(view().setFocus(3));
  EXPECT_EQ(focusId(), 3);
  // Asking for an unknown id is not a no-op: control 3 had the focus and loses it.
  EXPECT_FALSE(view().setFocus(77));
  EXPECT_EQ(view().getFocus(), nullptr) << "a missing id leaves no focus";
  EXPECT_EQ(view().getToggleState(60), 0);
  EXPECT_TRUE(view().setToggleState(60, 1));
  EXPECT_EQ(view().getToggleState(60), 1);
  // This toggle has the states 0 and 1 only, so 2 is refused. An id that is missing or no toggle
  // gives -1 or false.
  EXPECT_FALSE(view().setToggleState(60, 2));
  EXPECT_EQ(view().getToggleState(1), -1) << "a push button is not a toggle";
  EXPECT_FALSE(view().setToggleState(99, 0));
}

// A screen that opens another from its command handler.
class SwitchingManager : public TestManager {
 protected:
  // Only declared here, because the body creates a SwitchingView, and that class needs this one
  // first.
  View* makeView(std::int32_t id) override;
};

class SwitchingView : public View {
 public:
  explicit SwitchingView(SwitchingManager& m) : manager(m) {}
  bool handleCommand(std::int32_t command) override {
    // The command number serves as the id of the next screen. Once this call returns the object is
    // gone, so nothing after it may touch a member; returning a constant is fine.
    manager.ChangeView(command);  // deletes this view
    return true;
  }
  SwitchingManager& manager;
};

View* SwitchingManager::makeView(std::int32_t id) {
  // Ids from 10 up stand for screens that do not exist; the test uses 12.
  if (id >= 10) return nullptr;
  auto* v = new SwitchingView(*this);
  const vw::Bytes bytes = vw::write_view(focus_fixture());
  MemRWStream s(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
  (void)v->LoadFromStream(s, static_cast<std::uint32_t>(bytes.size()));
  return v;
}

TEST_F(ViewTest, TheManagerOwnsOneViewAndSurvivesAScreenChangingItself) {
  SwitchingManager m;
  host.setViewManager(&m);
  m.ChangeView(1);
  ASSERT_NE(m.getView(), nullptr);
  EXPECT_EQ(m.getViewId(), 1);
  EXPECT_NE(m.find(3, kPushControl), nullptr);
  m.handleCommand(2);
  EXPECT_EQ(m.getViewId(), 2);
  ASSERT_NE(m.getView(), nullptr);
  // The old screen goes even though no new one can be made, and the manager keeps the requested
  // id, 12, with a null view.
  m.handleCommand(12);
  EXPECT_EQ(m.getView(), nullptr) << "an id without a screen leaves none";
  EXPECT_EQ(m.getViewId(), 12);
  EXPECT_FALSE(m.handleEvent(UIEvent::keyDown(kKeyTab)));
  if constexpr (!vantor_shell_build) {
    m.ChangeView(3);
    EXPECT_LT(part_arena().remaining(), part_arena().size()) << "parts come from the arena";
    m.closeView();
    // The sizes can match only because the fixture's own manager has opened no screen in this test
    // and so holds no parts.
    EXPECT_EQ(part_arena().remaining(), part_arena().size()) << "closing empties it";
  }
  // m dies at the end of this test while the host lives on, so the host is pointed back at the
  // fixture's manager.
  host.setViewManager(&manager);
}

TEST_F(ViewTest, LoadFromFile) {
  const vw::Bytes bytes = vw::write_view(focus_fixture());
  const std::string path = ::testing::TempDir() + "v_test.dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  // Closed before loading so that the buffered bytes are in the file when Load opens it.
  std::fclose(f);
  View v;
  EXPECT_TRUE(v.Load(path.c_str()));
  EXPECT_NE(v.find(3, kStringPush), nullptr);
  // A failed load also drops the tree loaded before it, as the null root shows.
  EXPECT_FALSE(v.Load(nullptr));
  EXPECT_EQ(v.getRoot(), nullptr);
  EXPECT_FALSE(v.Load((path + ".missing").c_str()));
}

}  // namespace
