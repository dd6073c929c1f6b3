/*
 * Checks the simulator's frame: command line words, mission music, render origin, window set-up,
 * message pump, cursor count, process exit and the App object. The first tests call plain
 * functions and need no set-up. The MainFrame tests run on the headless backend, which records
 * message boxes and started programs instead of showing them. Ending the process is replaced by a
 * hook that throws the exit code, so a test can catch it and then read those records. Windows need
 * their class registered first, and the handles, counters and hooks are globals that the fixture
 * resets around each test.
 */
#include "MAIN.h"

#include "STRINGS.h"
#include "STUBS.h"
#include "appmem.h"
#include "ui_host.h"
#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program name is word zero even for empty or blank text, so the count is one more than the
// words typed: "  -C2   -S3 -l " gives 4. Blanks at either end add no empty words.
TEST(MainCommandLine, SplitsAtRunsOfBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {"rqsim"}},
      {"   ", {"rqsim"}},
      {"-s", {"rqsim", "-s"}},
      {"  -C2   -S3 -l ", {"rqsim", "-C2", "-S3", "-l"}},
  };
  for (const Case& c : cases) {
    // The stale entry shows that the call replaces the vector's content instead of appending to
    // it.
    std::vector<std::string> argv{"stale"};
    EXPECT_EQ(split_command_line(c.text, argv), static_cast<std::int32_t>(c.words.size()));
    EXPECT_EQ(argv, c.words) << '"' << c.text << '"';
  }
  std::vector<std::string> argv;
  // A null text counts like an empty one: only the program name remains.
  EXPECT_EQ(split_command_line(nullptr, argv), 1);
}

// Track 0 is a real result (campaign 1, mission 8), so callers must compare with -1 to detect a
// missing track, not with zero. For campaign 1, missions -1 and 9 lie outside the table.
TEST(MainMusic, TrackTable) {
  struct Case {
    std::int32_t campaign, mission, track;
  };
  const Case cases[] = {
      {1, 0, 8}, {1, 8, 0}, {4, 0, 8}, {2, 3, 6}, {3, 8, 12}, {6, 5, 5}, {20, 1, 7},
      {1, 9, -1}, {1, -1, -1}, {0, 0, -1}, {-1, 2, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mission_music_track(c.campaign, c.mission), c.track) << c.campaign << "/" << c.mission;
  }
}

// The origin centres the render area in 640 by 480: (640 - 320) / 2 = 160 and (480 - 240) / 2 =
// 120. At full size nothing is left over and it falls to 0, 0.
TEST(MainState, RenderSizeSetsTheOrigin) {
  set_render_size(320, 240);
  EXPECT_EQ(render_origin.x, 160);
  EXPECT_EQ(render_origin.y, 120);
  set_render_size(640, 480);
  EXPECT_EQ(render_origin.x, 0);
  EXPECT_EQ(render_origin.y, 0);
}

// Runs of the frame that end the process: the exit hook throws the code.
class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_backend(platform::Backend::headless);
    register_sim_strings();
    platform::reset_windows_for_tests();
    platform::box_clear_records();
    platform::box_clear_script();
    platform::clear_start_records();
    // Throwing keeps the exit path from returning to its caller, as a real exit would, and carries
    // the code out to exit_code_of.
    platform::set_exit_hook([](std::int32_t code) { throw code; });
    // The reset above drops the windows of the previous test, so handles kept from it would name
    // nothing.
    main_window = 0;
    render_window = 0;
    cursor_show_count = 0;
    sim_app = nullptr;
    set_render_size(640, 480);
  }
  void TearDown() override {
    // The hook is process-wide; left in place, it would throw into tests that do not catch the
    // code.
    platform::set_exit_hook(nullptr);
    platform::reset_windows_for_tests();
  }
  // Runs f and returns the code thrown by the exit hook. If f returns normally the test is marked
  // as failed, and 12345 is only there to give the caller some value.
  template <typename F>
  static std::int32_t exit_code_of(F&& f) {
    try {
      f();
    } catch (std::int32_t code) {
      return code;
    }
    ADD_FAILURE() << "the process did not end";
    return 12345;
  }
  static std::vector<std::string> started() {
    std::vector<std::string> names;
    for (const auto& r : platform::start_records()) names.push_back(r.name);
    return names;
  }
};

// The box names the module by its stem in capitals: directory and extension go, with either slash
// as separator, so "sim/world.cpp" becomes WORLD. The process then ends with code 0 after starting
// the shell once.
TEST_F(MainFrame, SystemAssertShowsTheStemAndRestartsTheShell) {
  struct Case {
    const char* module;
    std::int32_t line;
    const char* expected;
  };
  const Case cases[] = {
      {"MAIN", 117, "File = MAIN\nLine = 117\nRegistry values not set!"},
      {"c:\\src\\snario.cpp", 195, "File = SNARIO\nLine = 195\nRegistry values not set!"},
      {"sim/world.cpp", 500, "File = WORLD\nLine = 500\nRegistry values not set!"},
  };
  for (const Case& c : cases) {
    // Both records accumulate, so they are emptied for each case; otherwise the second case would
    // see two boxes.
    platform::box_clear_records();
    platform::clear_start_records();
    EXPECT_EQ(exit_code_of([&] { assertvm_fail(c.module, c.line, "Registry values not set!"); }), 0);
    const auto boxes = platform::box_records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "System Assert");
    EXPECT_EQ(boxes[0].text, c.expected);
    EXPECT_EQ(started(), std::vector<std::string>{"q17shell.exe"});
  }
}

// The limit covers the whole text, header lines included. "File = UTIL" and "Line = 226" with
// their line breaks take 23 characters, which leaves 104 of the 300 x's.
TEST_F(MainFrame, SystemAssertTextIsCutAt127Characters) {
  const std::string long_text(300, 'x');
  (void)exit_code_of([&] { assertvm_fail("UTIL", 226, long_text.c_str()); });
  EXPECT_EQ(platform::box_records().at(0).text.size(), 127u);
}

// Only -1 skips the shell here; 0 and 1 both start it. The code passed in is also the exit code of
// the process.
TEST_F(MainFrame, QuitCodesDecideTheHandOff) {
  struct Case {
    std::int32_t code;
    bool shell;
  };
  for (const Case& c : {Case{1, true}, Case{0, true}, Case{-1, false}}) {
    platform::clear_start_records();
    EXPECT_EQ(exit_code_of([&] { quit_simulator(c.code); }), c.code);
    EXPECT_EQ(started().size(), c.shell ? 1u : 0u) << c.code;
  }
}

TEST_F(MainFrame, ShellRestartRetitlesTheMainWindow) {
  ASSERT_TRUE(register_window_class(1));
  ASSERT_TRUE(create_main_windows(1, platform::SW_SHOWNORMAL));
  EXPECT_EQ(platform::window_text(main_window), "Ironvale");
  EXPECT_EQ(platform::window_class(main_window), "WrapperClass");
  (void)exit_code_of([] { quit_simulator(1); });
  // The hook's throw leaves the window in place, so its new title can still be read.
  EXPECT_EQ(platform::window_text(main_window), "Returning to shell...");
}

TEST_F(MainFrame, WindowsAreCentredAndTheRenderWindowSitsAtItsOrigin) {
  platform::headless_set_screen_size(1024, 768);
  // The size is set before the windows are created because the render window takes its position
  // and extent from it.
  set_render_size(320, 240);
  ASSERT_TRUE(register_window_class(1));
  // A second registration of the same class is refused, so the class is registered once per window
  // reset.
  EXPECT_FALSE(register_window_class(1));
  ASSERT_TRUE(create_main_windows(1, platform::SW_SHOWNORMAL));
  const platform::WindowRect outer = platform::window_rect(main_window);
  EXPECT_EQ(frame_size.width, 640 + 2 * platform::system_metric(platform::SM_CXFRAME));
  // The height is built on 479 rows, plus two borders and the caption, while the width uses the
  // full 640 columns.
  EXPECT_EQ(frame_size.height, 479 + 2 * platform::system_metric(platform::SM_CYFRAME) +
                                   platform::system_metric(platform::SM_CYCAPTION));
  EXPECT_EQ(outer.x, (1024 - frame_size.width) / 2);
  EXPECT_EQ(outer.y, (768 - frame_size.height) / 2);
  const platform::WindowRect child = platform::window_rect(render_window);
  // The child's rectangle is relative to its parent, so it equals the render origin wherever the
  // main window stands.
  EXPECT_EQ(child.x, 160);
  EXPECT_EQ(child.y, 120);
  EXPECT_EQ(child.width, 320);
  EXPECT_EQ(child.height, 240);
  EXPECT_EQ(platform::window_parent(render_window), main_window);
}

TEST_F(MainFrame, CentringOnTheScreenCanKeepTheTopEdge) {
  platform::headless_set_screen_size(1024, 768);
  ASSERT_TRUE(register_window_class(1));
  ASSERT_TRUE(create_main_windows(1, platform::SW_SHOWNORMAL));
  // The window is moved off centre on both axes, so a kept edge can be told from a centred one.
  // Mode 2 then centres x and leaves y at 5, and mode 0 centres both.
  platform::set_window_rect(main_window, {3, 5, frame_size.width, frame_size.height});
  center_window(main_window, 2);
  const platform::WindowRect kept = platform::window_rect(main_window);
  EXPECT_EQ(kept.x, (1024 - frame_size.width) / 2);
  EXPECT_EQ(kept.y, 5);
  center_window(main_window, 0);
  EXPECT_EQ(platform::window_rect(main_window).y, (768 - frame_size.height) / 2);
}

// An empty queue is no reason to stop: the pump returns true until it meets the quit message,
// whose code it leaves in exit_code.
TEST_F(MainFrame, PumpStopsAtTheQuitMessageWithItsCode) {
  ASSERT_TRUE(register_window_class(1));
  ASSERT_TRUE(create_main_windows(1, platform::SW_SHOWNORMAL));
  EXPECT_TRUE(pump_messages());
  platform::post_quit_message(7);
  EXPECT_FALSE(pump_messages());
  EXPECT_EQ(exit_code, 7);
}

// Reading empties the single slot, and 0 stands for no key.
TEST_F(MainFrame, PendingKeyIsReadOnce) {
  set_pending_key(0x41);
  set_pending_key(0x42);  // a later key overwrites an unread one
  EXPECT_EQ(take_pending_key(), 0x42);
  EXPECT_EQ(take_pending_key(), 0);
}

// The count moves by one per call: up, up, down leaves 1. Restoring brings it back to 0 from above
// and, after two hides, from -2.
TEST_F(MainFrame, CursorBalanceIsRestored) {
  show_cursor(true);
  show_cursor(true);
  show_cursor(false);
  EXPECT_EQ(cursor_show_count, 1);
  restore_cursor_count();
  EXPECT_EQ(cursor_show_count, 0);
  show_cursor(false);
  show_cursor(false);
  restore_cursor_count();
  EXPECT_EQ(cursor_show_count, 0);
}

TEST_F(MainFrame, PointerOutsideTheRenderAreaShowsTheCursor) {
  set_render_size(320, 240);
  ASSERT_TRUE(register_window_class(1));
  ASSERT_TRUE(create_main_windows(1, platform::SW_SHOWNORMAL));
  std::int32_t x = 0, y = 0;
  // The position is relative to the render window, so 500 lies beyond its width of 320.
  platform::set_cursor_position(render_window, 500, 10);
  read_mouse_position(x, y);
  EXPECT_EQ(x, 500);  // written unclamped
  EXPECT_EQ(cursor_show_count, 1);
  read_mouse_position(x, y);
  EXPECT_EQ(cursor_show_count, 1);  // only on a change
  platform::set_cursor_position(render_window, 320, 240);  // the far edges count as inside
  read_mouse_position(x, y);
  EXPECT_EQ(cursor_show_count, 0);
}

TEST_F(MainFrame, AppDeliversItsPendingCommandOnIdle) {
  App app;
  EXPECT_EQ(app.getFont(6), nullptr);
  app.postCommand(5);
  EXPECT_EQ(app.getPendingCommand(), 5);
  // Delivery clears the pending command, so a further idle would not deliver 5 again.
  app.idle();
  EXPECT_EQ(app.getPendingCommand(), 0);
}

// Constructing the App makes it the UI host and sets up the part arena, while registering the
// window class installs app_ui_event as a hook.
TEST_F(MainFrame, TheAppHostsTheUiAndTakesOnlyWhatItsViewConsumes) {
  App app;
  EXPECT_EQ(ui_host(), &app);
  EXPECT_EQ(part_arena().size(), PART_ARENA_SIZE) << "the view manager made the part arena";
  ASSERT_TRUE(register_window_class(1));
  EXPECT_EQ(window_proc_hooks().ui_event, &app_ui_event);
  // The hook's arguments carry no App, so the one to ask is set through this global. It is cleared
  // at the end because app is a local and the pointer would outlive it.
  sim_app = &app;
  EXPECT_FALSE(app_ui_event(0, platform::WM_KEYDOWN, platform::VK_TAB, 1)) << "no menu is open";
  EXPECT_FALSE(app_ui_event(0, platform::WM_TIMER, 0, 0));
  app.setCommand(7);
  EXPECT_EQ(app.getPendingCommand(), 7);
  sim_app = nullptr;
}

}  // namespace
