// The window procedure through the message pump: pause and resume, display
// switching, the window limits and the exit questions.

#include "WNDPROC.h"

#include <gtest/gtest.h>

#include <vector>

#include "INPUT.h"
#include "MAIN.h"
#include "SCREEN.h"
#include "STRINGS.h"
#include "g_ddsurf.h"
#include "g_dibsurf.h"
#include "g_dispmgr.h"
#include "g_pal.h"
#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

using namespace platform;

// Handed out by the program_palette hook. Its uniform colour 11, 22, 33 lets a test recognise that
// this palette was installed.
GFXPalette g_program_palette;
// Counts calls of the rebind hook, which a completed display switch makes once and a refused one
// not at all.
std::int32_t g_rebinds = 0;

// Drives main_window_procedure with real windows on the headless backend. Most tests post messages
// or script input and then pump. Those that need the procedure's return value use send_message.
class WindowProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)use_backend(Backend::headless);
    register_sim_strings();
    reset_windows_for_tests();
    reset_present_for_tests();
    box_clear_records();
    box_clear_script();
    clear_input_script();
    clear_start_records();
    set_exit_hook([](std::int32_t code) { throw code; });
    headless_set_screen_size(1024, 768);
    // The procedure is registered under a class of its own, so the hooks that the program's own
    // registration would install are absent and are set by hand below.
    ASSERT_TRUE(platform::register_window_class("WndProcTest", main_window_procedure));
    set_render_size(640, 480);
    ::main_window = create_window("WndProcTest", "Ironvale", WS_CAPTION | WS_SYSMENU, {100, 80, 648, 506});
    render_window = create_window("WndProcTest", "", WS_CHILD | WS_VISIBLE, {0, 0, 640, 480}, ::main_window);
    ASSERT_NE(render_window, 0u);
    // The screen layer starts once both windows exist, and TearDown stops it before they are
    // removed.
    ASSERT_TRUE(screen_layer_start());
    // The procedure keeps pause and display state in globals, so it is reset before the values
    // each test begins with are set.
    reset_window_proc_state();
    sim_running = 1;
    ui_active = 0;
    pending_key = 0;
    cursor_show_count = 0;
    sim_app = nullptr;
    for (auto& e : g_program_palette.entries) e = GFXPaletteEntry{11, 22, 33, 0};
    g_rebinds = 0;
    WindowProcHooks& hooks = window_proc_hooks();
    // Emptying the structure first leaves just the two hooks below in place, with none carried
    // over from other tests.
    hooks = {};
    hooks.program_palette = [] { return &g_program_palette; };
    hooks.rebind_render_interface = [] { ++g_rebinds; };
  }
  void TearDown() override {
    // The hooks are shared by the whole process and point at this file's palette and counter, so
    // they are taken out again.
    window_proc_hooks() = {};
    screen_layer_stop();
    set_exit_hook(nullptr);
    clear_input_script();
    reset_present_for_tests();
    reset_windows_for_tests();
    ::main_window = render_window = 0;
    sim_running = 1;
  }

  // Drops the pump's result; a test that expects the quit message calls pump_messages itself.
  static void pump() { (void)pump_messages(); }
  // Queues the events as one batch and handles them in a single pump, so their order within the
  // list matters.
  static void script(std::vector<InputEvent> events) {
    script_input(events);
    pump();
  }
  // A refused post fails the test and returns from this helper without pumping.
  static void post(std::uint32_t message, WPARAM wparam = 0, LPARAM lparam = 0) {
    ASSERT_TRUE(post_message(::main_window, message, wparam, lparam));
    pump();
  }
};

// The first two values are read together: stopped with bySystem set is a pause the procedure may
// undo, stopped with bySystem clear is the player's own pause, which has to stay.
struct PauseState {
  std::int16_t running;
  std::int32_t bySystem, minimised;
};

void expectState(const PauseState& want, const char* step) {
  EXPECT_EQ(sim_running, want.running) << step;
  EXPECT_EQ(paused_by_system, want.bySystem) << step;
  EXPECT_EQ(minimised, want.minimised) << step;
}

// A running simulation goes to {0, 1, 0} on focus loss and back to {1, 0, 0} on return. One the
// player had paused stays at {0, 0, 0} through both, since regaining focus must not start it.
TEST_F(WindowProcedure, FocusLossPausesOnlyARunningSimulation) {
  const struct {
    const char* name;
    std::int16_t runningBefore;
    PauseState afterLoss, afterReturn;
  } cases[] = {
      {"running", 1, {0, 1, 0}, {1, 0, 0}},
      {"paused by the player", 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    reset_window_proc_state();
    sim_running = c.runningBefore;
    // Blackening one entry makes sure that a green of 22 afterwards can only have come from
    // reinstalling the palette.
    screen_palette.entries[50] = GFXPaletteEntry{0, 0, 0, 0};
    script({{0, InputKind::focus_lost, 0, 0}});
    expectState(c.afterLoss, c.name);
    script({{0, InputKind::focus_gained, 0, 0}});
    expectState(c.afterReturn, c.name);
    EXPECT_EQ(palette_stale, 0) << c.name;
    // The program's palette is installed again on the way back.
    EXPECT_EQ(screen_palette.entries[50].green, 22) << c.name;
    // The colour table packs three bytes per entry, so green of entry 50 sits at 50 * 3 + 1 = 151.
    EXPECT_EQ(display_window_surface->getColourTable()[50 * 3 + 1], 22) << c.name;
  }
}

// While minimised is set, focus alone must not resume the simulation. The first paint clears both
// flags and starts it again.
TEST_F(WindowProcedure, MinimiseWaitsForTheFirstPaint) {
  script({{0, InputKind::minimised, 0, 0}, {0, InputKind::focus_lost, 0, 0}});
  expectState({0, 1, 1}, "minimised");
  EXPECT_EQ(palette_stale, 1);
  post(WM_SETFOCUS);  // focus while minimised resumes nothing
  expectState({0, 1, 1}, "focus while minimised");
  post(WM_PAINT);
  expectState({1, 0, 0}, "first paint");
}

// Suspend follows the focus rule: resuming restarts only what the suspend itself had stopped.
TEST_F(WindowProcedure, SuspendAndResumeUndoOnlyTheirOwnPause) {
  const struct {
    const char* name;
    std::int16_t runningBefore;
    PauseState suspended, resumed;
  } cases[] = {
      {"running", 1, {0, 1, 0}, {1, 0, 0}},
      {"paused by the player", 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    reset_window_proc_state();
    sim_running = c.runningBefore;
    post(WM_POWERBROADCAST, PBT_APMSUSPEND);
    expectState(c.suspended, c.name);
    post(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    expectState(c.resumed, c.name);
  }
}

TEST_F(WindowProcedure, ScreenSaverOnlyWhileSystemPaused) {
  // A result of 0 means the command was handled here, so the system does not go on to start its
  // screen saver.
  EXPECT_EQ(send_message(::main_window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  // The flag is set by hand to stand for a system pause. Restoring the window then clears it and
  // marks the palette for renewal.
  paused_by_system = 1;
  post(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_EQ(paused_by_system, 0);
  EXPECT_EQ(palette_stale, 1);
}

TEST_F(WindowProcedure, AltEnterTogglesFullScreen) {
  screen_clear(0);
  // A marked pixel drawn before the switch shows below that the picture is carried over to the new
  // surface.
  screen_draw_pixel(5, 6, 99);
  const std::vector<InputEvent> altEnter = {{0, InputKind::key_down, VK_MENU, 0},
                                            {0, InputKind::key_down, VK_RETURN, 0},
                                            {0, InputKind::key_up, VK_RETURN, 0},
                                            {0, InputKind::key_up, VK_MENU, 0}};
  script(altEnter);
  EXPECT_EQ(display_kind, DISPLAY_FULL_SCREEN);
  EXPECT_EQ(fullscreen, 1);
  EXPECT_EQ(fullscreen_wish, 1);
  EXPECT_TRUE(is_fullscreen());
  // Output and drawing target must both move to the new surface; a target left behind would draw
  // where nothing is shown.
  EXPECT_EQ(screen_output, display_output_surface());
  EXPECT_EQ(screen_target, screen_output);
  EXPECT_EQ(render_origin.x, 0);
  EXPECT_EQ(g_rebinds, 1);
  // Pixels are read only between lock and unlock. The offset is row times stride plus column, as
  // the stride need not equal the width.
  screen_target->lock();
  EXPECT_EQ(screen_target->pixels[6 * screen_target->stride + 5], 99);
  screen_target->unlock();

  script(altEnter);
  EXPECT_EQ(display_kind, DISPLAY_WINDOW);
  EXPECT_EQ(fullscreen, 0);
  EXPECT_EQ(fullscreen_wish, 0);
  EXPECT_FALSE(is_fullscreen());
  EXPECT_EQ(screen_output, static_cast<GFXSurface*>(display_window_surface));
  // The window comes back to the position it was created at, x = 100.
  EXPECT_EQ(window_rect(::main_window).x, 100);
  EXPECT_EQ(g_rebinds, 2);
  // The toggles leave VK_F12 behind as the pending key.
  EXPECT_EQ(pending_key, VK_F12);
}

// When the mode is refused, everything goes back: the wish and the changing flag return to 0, the
// same surface stays in use and nothing is rebound.
TEST_F(WindowProcedure, RefusedFullScreenLeavesTheWindow) {
  ExclusiveLimits limits;
  limits.refuse_mode = true;
  set_exclusive_limits(limits);
  GFXSurface* const before = screen_output;
  post(WM_KEYUP, VK_F11);
  EXPECT_EQ(display_kind, DISPLAY_WINDOW);
  EXPECT_EQ(fullscreen, 0);
  EXPECT_EQ(fullscreen_wish, 0);
  EXPECT_EQ(display_changing, 0);
  EXPECT_EQ(screen_output, before);
  EXPECT_EQ(g_rebinds, 0);
}

// The screen's width alone decides: 640 by 1024 is free although it is taller than 480. At 800 the
// window is held to frame_size, in maximum and tracking sizes alike.
TEST_F(WindowProcedure, WindowLimitsFollowTheScreen) {
  const struct {
    std::int32_t width, height;
    bool free;
  } cases[] = {{640, 480, true}, {800, 600, false}, {640, 1024, true}};
  for (const auto& c : cases) {
    screen_size = {c.width, c.height};
    MinMaxInfo info{};
    // Raised beforehand to show that this message also ends a display change in progress.
    display_changing = 1;
    (void)send_message(::main_window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(display_changing, 0);
    EXPECT_EQ(info.max_position.x, -200);
    if (c.free) {
      EXPECT_EQ(info.max_track_size.x, 4000) << c.width;
      EXPECT_EQ(info.max_size.y, 3000) << c.width;
    } else {
      EXPECT_EQ(info.max_size.x, frame_size.width) << c.width;
      EXPECT_EQ(info.min_track_size.y, frame_size.height) << c.width;
      EXPECT_EQ(info.max_track_size.x, frame_size.width) << c.width;
    }
  }
}

// The new size is taken over either way. The refit is posted only for changes from outside,
// because during its own switch the program places the window itself.
TEST_F(WindowProcedure, DisplayChangeRefitsUnlessOwnChange) {
  for (const std::int32_t own : {0, 1}) {
    display_changing = own;
    (void)send_message(::main_window, WM_DISPLAYCHANGE, 8, make_lparam(800, 600));
    EXPECT_EQ(screen_size.width, 800);
    EXPECT_EQ(screen_size.height, 600);
    Message m;
    // The loop empties the queue while it looks for the refit message, so nothing is left over for
    // the second pass.
    bool refit = false;
    while (peek_message(m)) refit = refit || m.message == WM_REFIT_WINDOW;
    EXPECT_EQ(refit, own == 0) << own;
  }
}

TEST_F(WindowProcedure, KeysReachTheUiOnlyWhileItIsActive) {
  for (const std::int16_t active : {0, 1}) {
    ui_active = active;
    // Starting from 77 separates the two outcomes: an active UI gets 'Q', while an inactive one
    // has the old key cleared to 0.
    pending_key = 77;
    post(WM_KEYUP, 'Q');
    EXPECT_EQ(pending_key, active != 0 ? 'Q' : 0);
  }
}

TEST_F(WindowProcedure, SessionAndGameQuestions) {
  // Answers are used up in order, one per box: OK yields 1 and lets the session end, Cancel yields
  // 0 and blocks it.
  box_script_answers({IDOK, IDCANCEL});
  EXPECT_EQ(send_message(::main_window, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(send_message(::main_window, WM_QUERYENDSESSION, 0, 0), 0);
  auto boxes = box_records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Q17-II");
  EXPECT_EQ(boxes[0].text, "Allow EndSession?");

  box_script_answers({IDCANCEL, IDOK});
  post(WM_COMMAND, COMMAND_END_GAME);
  EXPECT_TRUE(is_window(::main_window));
  // Posted without the helper because here the pump's result counts.
  ASSERT_TRUE(post_message(::main_window, WM_COMMAND, COMMAND_END_GAME, 0));
  EXPECT_FALSE(pump_messages());  // destroyed: the quit message ends the pump
  EXPECT_FALSE(is_window(::main_window));
  EXPECT_EQ(box_records().back().text, "Allow EndGame?");
  // The window is already destroyed, so the layer is stopped and the handle cleared here, ahead of
  // TearDown.
  screen_layer_stop();
  ::main_window = 0;
}

TEST_F(WindowProcedure, ExitQuestionNoReturnsToTheGame) {
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  // The display was switched directly, so the flag is set by hand to agree with it.
  fullscreen = 1;
  // The box may change the cursor count on its way, so the value is kept to compare after the
  // answer.
  const std::int16_t cursor = cursor_show_count;
  box_script_answers({IDNO});
  script({{0, InputKind::close, 0, 0}});
  const auto boxes = box_records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Exit Game");
  EXPECT_EQ(boxes[0].text, "       Exit to desktop?");
  // The mask picks out the button set; other bits, such as an icon, may be set as well.
  EXPECT_EQ(boxes[0].flags & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(cursor_show_count, cursor);
  EXPECT_EQ(pending_key, 0);
  // It left full screen for the box and came back afterwards.
  EXPECT_EQ(display_kind, DISPLAY_FULL_SCREEN);
  EXPECT_EQ(fullscreen, 1);
}

TEST_F(WindowProcedure, ExitQuestionYesEndsWithoutTheShell) {
  box_script_answers({IDYES});
  // A value that stays in place if nothing is thrown, which then fails the comparison with
  // EXIT_TO_DESKTOP.
  std::int32_t code = 12345;
  try {
    (void)send_message(::main_window, WM_CLOSE, 0, 0);
  } catch (std::int32_t c) {
    code = c;
  }
  EXPECT_EQ(code, EXIT_TO_DESKTOP);
  // No program was started, so leaving for the desktop does not bring up the shell.
  EXPECT_TRUE(start_records().empty());
}

}  // namespace
