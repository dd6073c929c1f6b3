// The view-file checker and the demo's screens: every demo screen keeps the
// rules, and each rule's fault is found.
#include <gtest/gtest.h>

#include "demo_views.h"
#include "view_check.h"

namespace vw = viewwrite;

namespace {

// Turns views built in memory into file bytes with write_view, then passes them to check_view
// together with a ViewRules value. The demo screens must pass under the limits of their own
// program. The other views carry a known fault and must be refused with a message that names it.
TEST(ViewCheckTest, TheDemoScreensKeepTheRules) {
  for (const demoviews::Screen& s : demoviews::shell_screens()) {
    std::string why;
    EXPECT_TRUE(check_view(vw::write_view(s.root), ViewRules{7, 48, 30}, why)) << s.file << ": " << why;
  }
  for (const demoviews::Screen& s : demoviews::sim_screens()) {
    std::string why;
    EXPECT_TRUE(check_view(vw::write_view(s.root), ViewRules{6, 48, 30}, why)) << s.file << ": " << why;
  }
}

TEST(ViewCheckTest, EachFaultIsFound) {
  // Gives a fault case a sound setting: a root that already holds list 5 and group 30. What is
  // wrong then lies in the child the case adds.
  const auto with = [](vw::Node child) {
    vw::Node root = vw::root();
    root.add(vw::list(5, 0, 0, 50, 4, 2, 0));
    root.add(vw::group(30, 0, 0, 10, 10));
    root.add(std::move(child));
    return root;
  };
  vw::Node notDirty = vw::root();
  notDirty.flags = vw::kWorking;
  // Id 5 already belongs to the helper's list, so both labels repeat it.
  vw::Node twice = with(vw::label(5, 0, 0, 1, 1, 0, "x"));
  twice.add(vw::label(5, 0, 0, 1, 1, 0, "y"));
  vw::Node strayRadio = vw::root();
  strayRadio.add(vw::group(30, 0, 0, 10, 10));
  strayRadio.add(vw::toggle(13, 7, 0, 0, 10, 10, 1, "R", 30));
  vw::Node hidden = vw::string_push(8, 0, 0, 10, 10, 1, "X", 1, 1, vw::kEnabled);
  vw::Node farPiece = vw::string_push(8, 0, 0, 10, 10, 1, "X", 60, 1);
  struct Case {
    const char* name;
    vw::Node root;
    ViewRules rules;
    const char* says;
  };
  // The first rule bounds the font number: with 6 the valid fonts are 0 to 5, so font 6 is
  // refused. Likewise piece 60 lies beyond an array of 48.
  const Case cases[] = {
      {"root not dirty", notDirty, {}, "root"},
      {"an id twice", twice, {}, "twice"},
      {"a radio outside its group", strayRadio, {}, "group"},
      {"a list push without its list", with(vw::list_push(6, 0, 0, 8, 8, 77, true, 1)), {}, "list"},
      {"an animation without its group", with(vw::flic(0, 0, 0, 31)), {}, "group"},
      {"a simulator label in font 6", with(vw::label(9, 0, 0, 10, 10, 6, "x")), {6, 48, 30}, "font"},
      {"a piece past the array", with(farPiece), {}, "piece"},
      {"a pilot name longer than 30", with(vw::edit(4, 0, 0, 50, 10, 31, 0)), {}, "length"},
      {"a hidden button", with(hidden), {}, "visible"},
      {"a file that does not load", with(vw::part(9, 1, 0, 0, 1, 1)), {}, "load"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(check_view(vw::write_view(c.root), c.rules, why)) << c.name;
    // Looking for a word of the message makes a case fail when its view is refused for some other
    // reason.
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
