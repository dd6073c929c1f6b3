/*
 * Drives the window layer on its headless backend and checks the messages, key and cursor state,
 * presented pixels and upload counts that come back. Most tests use a fixture with a captioned
 * main window and a visible child inside it, both served by a procedure that logs to g_seen. Input
 * enters through script_input, post_message or send_message; pump takes queued messages out and
 * dispatches them, and a test compares what was taken with what the procedure saw. The backend,
 * windows, input script, frame number and log are process-wide, so they are reset before the
 * windows are made. The last three tests need no window.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/present.h"

namespace {

using namespace platform;

// Every procedure call, in order, so a test can check what arrived when.
std::vector<Message> g_seen;

// Logs before it reacts, so a message whose handling sends another one stands before it in g_seen.
// Destroying a window posts quit code 7. WM_SYSCOMMAND and WM_CLOSE go on to the default
// procedure, which is what makes minimising and closing take effect; the rest is answered with 0.
LRESULT recording_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  g_seen.push_back({hwnd, message, wparam, lparam});
  if (message == WM_DESTROY) post_quit_message(7);
  if (message == WM_SYSCOMMAND || message == WM_CLOSE) return def_window_proc(hwnd, message, wparam, lparam);
  return 0;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_backend(Backend::headless);
    // Resets come before registration because a class name can be registered once only, and a
    // second top-level window is refused while one exists.
    reset_windows_for_tests();
    clear_input_script();
    clock_reset_frame_number();
    g_seen.clear();
    // CS_DBLCLKS makes the second press of a double click arrive as its own message; "Plain" lacks
    // it.
    ASSERT_TRUE(register_window_class("WrapperClass", recording_proc, CS_DBLCLKS));
    ASSERT_TRUE(register_window_class("Plain", recording_proc));
    main_ = create_window("WrapperClass", "Ironvale", WS_CAPTION, {10, 20, 648, 506});
    // Made after main_, which it names as its parent. Its rectangle counts from the parent's
    // client area and covers x 160 to 479 and y 120 to 359.
    render_ = create_window("WrapperClass", "", WS_CHILD | WS_VISIBLE, {160, 120, 320, 240}, main_);
    ASSERT_NE(main_, 0u);
    ASSERT_NE(render_, 0u);
  }
  void TearDown() override { reset_windows_for_tests(); }

  // Pumps until empty, dispatching; returns the messages taken (WM_QUIT included).
  std::vector<Message> pump() {
    std::vector<Message> taken;
    Message m;
    while (peek_message(m)) {
      taken.push_back(m);
      // WM_QUIT is kept in the result but not dispatched, as it belongs to no window.
      if (m.message == WM_QUIT) break;
      dispatch_message(m);
    }
    return taken;
  }
  std::vector<std::uint32_t> ids(const std::vector<Message>& messages) {
    std::vector<std::uint32_t> out;
    for (const Message& m : messages) out.push_back(m.message);
    return out;
  }

  HWND main_ = 0;
  HWND render_ = 0;
};

TEST_F(WindowTest, PostedMessagesComeOutInOrderAndQuitOnlyWhenTheQueueIsEmpty) {
  post_message(main_, WM_USER + 1, 1, 2);
  // Posted between two ordinary messages, yet taken last: quit is held back until the queue is
  // empty, and its code 3 arrives as wparam.
  post_quit_message(3);
  post_message(render_, WM_USER + 2, 0, 0);
  const std::vector<Message> taken = pump();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].message, WM_USER + 1);
  EXPECT_EQ(taken[0].wparam, 1u);
  EXPECT_EQ(taken[0].lparam, 2);
  EXPECT_EQ(taken[1].hwnd, render_);
  EXPECT_EQ(taken[2].message, WM_QUIT);
  EXPECT_EQ(taken[2].wparam, 3u);
  Message m;
  EXPECT_FALSE(peek_message(m)) << "WM_QUIT comes out once";
}

TEST_F(WindowTest, PeekWithoutRemoveLeavesTheMessage) {
  post_message(main_, WM_USER, 0, 0);
  Message m;
  // Passing false looks without taking, so the next peek gets the same message and the one after
  // that finds nothing.
  ASSERT_TRUE(peek_message(m, false));
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_FALSE(peek_message(m));
}

TEST_F(WindowTest, SendCallsTheProcedureAtOnceAndPostWaits) {
  post_message(main_, WM_USER + 5, 0, 0);
  // The posted message is still queued because nothing pumps here, so the log holds the sent key
  // alone.
  send_message(main_, WM_KEYUP, VK_F12, 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_KEYUP);
  EXPECT_EQ(g_seen[0].wparam, VK_F12);
  // 999 names no window: sending answers 0 and posting reports failure.
  EXPECT_EQ(send_message(999, WM_USER, 0, 0), 0);
  EXPECT_FALSE(post_message(999, WM_USER, 0, 0));
}

TEST_F(WindowTest, DestroySendsDestroyToParentThenChildAndDropsTheirMessages) {
  // Queued for the child before the destroy. It must not come out afterwards, which is why the
  // pump below finds WM_QUIT alone. Both windows' WM_DESTROY post a quit, and the two come out as
  // one message.
  post_message(render_, WM_USER, 0, 0);
  ASSERT_TRUE(destroy_window(main_));
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, main_);
  EXPECT_EQ(g_seen[1].hwnd, render_);
  EXPECT_EQ(g_seen[1].message, WM_DESTROY);
  EXPECT_FALSE(is_window(main_));
  EXPECT_FALSE(is_window(render_));
  EXPECT_EQ(ids(pump()), std::vector<std::uint32_t>{WM_QUIT});
}

TEST_F(WindowTest, CloseThroughDefaultProcedureDestroysTheWindow) {
  script_input({0, InputKind::close, 0, 0});
  const std::vector<Message> taken = pump();
  // WM_DESTROY is missing from this list because it is sent straight to the procedure and does not
  // pass through the queue.
  EXPECT_EQ(ids(taken), (std::vector<std::uint32_t>{WM_CLOSE, WM_QUIT}));
  EXPECT_FALSE(is_window(main_));
}

TEST_F(WindowTest, KeysBecomeKeyMessagesWithWindowsBits) {
  struct Case {
    const char* name;
    std::vector<InputEvent> events;
    std::uint32_t message;  // of the last key message
    WPARAM key;
    LPARAM bits;            // of lParam bits 29..31
  };
  // A release carries both bits: the key was down before, and it is now going up.
  const LPARAM up = KEY_PREVIOUS_DOWN | KEY_TRANSITION_UP;
  const std::vector<Case> cases = {
      {"plain down", {{0, InputKind::key_down, VK_F11, 0}}, WM_KEYDOWN, VK_F11, 0},
      {"plain up", {{0, InputKind::key_down, 'A', 0}, {0, InputKind::key_up, 'A', 0}}, WM_KEYUP, 'A', up},
      {"repeat", {{0, InputKind::key_down, VK_UP, 0}, {0, InputKind::key_down, VK_UP, 0}}, WM_KEYDOWN, VK_UP,
       KEY_PREVIOUS_DOWN},
      {"F10 is a system key", {{0, InputKind::key_down, VK_F10, 0}}, WM_SYSKEYDOWN, VK_F10, 0},
      {"Alt+Enter up",
       {{0, InputKind::key_down, VK_MENU, 0}, {0, InputKind::key_down, VK_RETURN, 0},
        {0, InputKind::key_up, VK_RETURN, 0}},
       WM_SYSKEYUP, VK_RETURN, KEY_ALT_CONTEXT | up},
      {"Esc without Alt", {{0, InputKind::key_up, VK_ESCAPE, 0}}, WM_KEYUP, VK_ESCAPE, up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a clean keyboard. The Alt+Enter row never releases VK_MENU, and the Esc row
    // after it expects WM_KEYUP without the Alt bit. The reset also forgets the classes, so the
    // name can be registered again.
    reset_windows_for_tests();
    ASSERT_TRUE(register_window_class("WrapperClass", recording_proc));
    const HWND main = create_window("WrapperClass", "Ironvale", 0, {0, 0, 640, 480});
    script_input(c.events);
    const Message* last = nullptr;
    const std::vector<Message> taken = pump();
    for (const Message& m : taken) {
      // Enter adds a WM_CHAR after its key down, which would otherwise hide the key message under
      // test. The pointer leads into taken, so that vector has to outlive it.
      if (m.message != WM_CHAR) last = &m;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->hwnd, main);
    EXPECT_EQ(last->message, c.message);
    EXPECT_EQ(last->wparam, c.key);
    // The mask keeps the three bits the table describes; the rest of lparam is not compared here.
    EXPECT_EQ(last->lparam & (KEY_ALT_CONTEXT | up), c.bits);
    // The low 16 bits hold 1 even in the "repeat" row, where the second key down is a message of
    // its own with the previous-down bit set.
    EXPECT_EQ(last->lparam & 0xFFFF, 1) << "repeat count";
  }
}

TEST_F(WindowTest, KeyStateFollowsTheTranslatedKeys) {
  // Button 1 is the right button, so it must show up as VK_RBUTTON. State is read after the pump,
  // since it changes as events are translated.
  script_input({{0, InputKind::key_down, VK_LEFT, 0}, {0, InputKind::button_down, 1, 1}});
  pump();
  EXPECT_NE(async_key_state(VK_LEFT) & 0x8000, 0);
  EXPECT_NE(async_key_state(VK_RBUTTON) & 0x8000, 0);
  EXPECT_EQ(async_key_state(VK_RIGHT), 0);
  script_input({{0, InputKind::key_up, VK_LEFT, 0}});
  pump();
  // The whole value must be 0 after the release, not just the 0x8000 bit that marks a held key.
  EXPECT_EQ(async_key_state(VK_LEFT), 0);
}

TEST_F(WindowTest, EnterGivesACharacterAndTextGivesCharacters) {
  // Enter yields a key message and then character 13, while a text event yields its character with
  // no key message.
  script_input({{0, InputKind::key_down, VK_RETURN, 0}, {0, InputKind::text, 0xE4, 0}});
  const std::vector<Message> taken = pump();
  EXPECT_EQ(ids(taken), (std::vector<std::uint32_t>{WM_KEYDOWN, WM_CHAR, WM_CHAR}));
  EXPECT_EQ(taken[1].wparam, 13u);
  EXPECT_EQ(taken[2].wparam, 0xE4u) << "CP1252 byte";
}

TEST_F(WindowTest, MinimiseCommandComesBeforeTheFocusLossItCaused) {
  // Focus loss is scripted first, yet the minimise command must be taken first, so translation
  // cannot simply turn events into messages one by one.
  script_input({{0, InputKind::focus_lost, 0, 0}, {0, InputKind::minimised, 0, 0}});
  const std::vector<Message> taken = pump();
  const std::vector<std::uint32_t> order = ids(taken);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], WM_SYSCOMMAND);
  EXPECT_EQ(taken[0].wparam, SC_MINIMIZE);
  const auto kill = std::find(order.begin(), order.end(), WM_KILLFOCUS);
  ASSERT_NE(kill, order.end());
  EXPECT_TRUE(is_minimised(main_));
  // The default procedure must not minimise (and resize) a second time.
  EXPECT_EQ(std::count(order.begin(), order.end(), WM_SIZE), 1);

  g_seen.clear();
  script_input({{0, InputKind::restored, 0, 0}});
  // Restoring ends with a WM_PAINT, so that the picture is drawn again.
  EXPECT_EQ(ids(pump()), (std::vector<std::uint32_t>{WM_SYSCOMMAND, WM_SIZE, WM_PAINT}));
  EXPECT_FALSE(is_minimised(main_));
}

TEST_F(WindowTest, PostedMinimiseMinimisesThroughTheDefaultProcedure) {
  post_message(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  pump();
  EXPECT_TRUE(is_minimised(main_));
  // The log holds the posted command and then the WM_SIZE that the default procedure caused while
  // handling it.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].message, WM_SIZE);
  EXPECT_EQ(g_seen[1].wparam, SIZE_MINIMIZED);
}

TEST_F(WindowTest, FocusGivesActivateThenFocusMessages) {
  script_input({{0, InputKind::focus_lost, 0, 0}, {0, InputKind::focus_gained, 0, 0}});
  const std::vector<Message> taken = pump();
  // Each focus event becomes two messages, activation first; wparam tells losing from gaining.
  EXPECT_EQ(ids(taken), (std::vector<std::uint32_t>{WM_ACTIVATE, WM_KILLFOCUS, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(taken[0].wparam, WA_INACTIVE);
  EXPECT_EQ(taken[2].wparam, WA_ACTIVE);
}

TEST_F(WindowTest, MouseMessagesGoToTheWindowUnderThePointerInItsCoordinates) {
  // Pointer positions count from the main window's client area. 200,130 lies in the child at
  // 160,120, so the message carries 40,10. The press has click count 2, hence the double click.
  // 5,6 is outside the child and goes to main_, with the left button still held.
  script_input({{0, InputKind::pointer, 200, 130},
                {0, InputKind::button_down, 0, 2},
                {0, InputKind::pointer, 5, 6}});
  const std::vector<Message> taken = pump();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].hwnd, render_);
  EXPECT_EQ(lparam_x(taken[0].lparam), 40);
  EXPECT_EQ(lparam_y(taken[0].lparam), 10);
  EXPECT_EQ(taken[1].message, WM_LBUTTONDBLCLK) << "the class asks for double clicks";
  EXPECT_EQ(taken[2].hwnd, main_);
  EXPECT_EQ(taken[2].wparam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(cursor_position(render_).x, 5 - 160) << "outside the render area stays unclamped";
  EXPECT_EQ(cursor_position(render_).y, 6 - 120);
  // Set in child coordinates and read in the parent's: 10 + 160 = 170 and 20 + 120 = 140.
  set_cursor_position(render_, 10, 20);
  EXPECT_EQ(cursor_position(main_).x, 170);
  EXPECT_EQ(cursor_position(main_).y, 140);
}

TEST_F(WindowTest, DoubleClickWithoutTheClassStyleIsASecondDown) {
  // The fixture's main window has to go first, because a second top-level window would be refused.
  reset_windows_for_tests();
  ASSERT_TRUE(register_window_class("Plain", recording_proc));
  create_window("Plain", "Ironvale", 0, {0, 0, 640, 480});
  script_input({{0, InputKind::button_down, 1, 2}});
  EXPECT_EQ(ids(pump()), std::vector<std::uint32_t>{WM_RBUTTONDOWN});
}

TEST_F(WindowTest, ScriptedEventsWaitForTheirFrame) {
  // At frame 0 'A' is due. At frame 1 'C' is due but stands behind 'B', so nothing comes out. At
  // frame 2 both do.
  script_input({{0, InputKind::key_down, 'A', 0}, {2, InputKind::key_down, 'B', 0}, {1, InputKind::key_down, 'C', 0}});
  EXPECT_EQ(pump().size(), 1u);
  clock_frame_hook();
  EXPECT_EQ(pump().size(), 0u) << "events keep their order: 'B' blocks 'C'";
  clock_frame_hook();
  EXPECT_EQ(pump().size(), 2u);
}

TEST_F(WindowTest, IdlePollingReachesTheNextScriptedFrame) {
  script_input({{3, InputKind::close, 0, 0}});
  Message m;
  bool closed = false;
  // Nothing calls the frame hook here: fruitless peeks must move the frame number on by
  // themselves, or a program that just polls would never see its script. The bound turns a failure
  // into an end instead of a hang, and m is read after a successful peek only.
  for (int i = 0; i < 100000 && !closed; ++i) closed = peek_message(m) && m.message == WM_CLOSE;
  EXPECT_TRUE(closed);
  EXPECT_EQ(clock_frame_number(), 3u);
}

TEST_F(WindowTest, ShowCursorKeepsTheCounter) {
  // The counter starts at 0 and each call returns its new value. It does not stop at -1, so two
  // hides need two shows.
  EXPECT_EQ(show_cursor(false), -1);
  EXPECT_EQ(show_cursor(false), -2);
  EXPECT_EQ(show_cursor(true), -1);
  EXPECT_EQ(show_cursor(true), 0);
}

TEST_F(WindowTest, OnlyOneTopLevelWindowAndUnknownClassesFail) {
  // The fixture's main window already exists, so a second one without WS_CHILD gets handle 0.
  EXPECT_EQ(create_window("WrapperClass", "second", 0, {0, 0, 1, 1}), 0u);
  EXPECT_EQ(create_window("NoSuchClass", "", WS_CHILD, {0, 0, 1, 1}, main_), 0u);
  EXPECT_FALSE(register_window_class("WrapperClass", recording_proc));
}

TEST_F(WindowTest, TitleAndFindWindowInThisProcess) {
  const std::string ironvale = "Ironvale";
  // The title is optional: given, it has to match; left out, the class alone decides. Renaming the
  // window therefore breaks the first search but not the second.
  const auto found = find_window("WrapperClass", &ironvale);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->hwnd, main_);
  set_window_text(main_, "Returning to shell...");
  EXPECT_EQ(window_text(main_), "Returning to shell...");
  EXPECT_FALSE(find_window("WrapperClass", &ironvale).has_value());
  EXPECT_TRUE(find_window("WrapperClass").has_value());
  EXPECT_FALSE(find_window("AppClass_Shell_Q17").has_value());
}

TEST_F(WindowTest, PresentCopiesTheClippedRectangleAndThePalette) {
  std::vector<std::uint8_t> picture(4 * 3);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i + 1);
  Palette palette{};
  palette[3 * 5] = 0xFF;
  // At 638,478 just two columns and two rows of the 4 by 3 picture fit. The source still steps by
  // its full pitch of 4, so the second row starts with value 5, not 3.
  ASSERT_TRUE(present(picture.data(), 4, palette, {638, 478, 4, 3}));
  const PresentedFrame& frame = presented_frame();
  ASSERT_EQ(frame.pixels.size(), 640u * 480u);
  EXPECT_EQ(frame.pixels[478 * 640 + 638], 1);
  EXPECT_EQ(frame.pixels[478 * 640 + 639], 2);
  EXPECT_EQ(frame.pixels[479 * 640 + 638], 5);
  EXPECT_EQ(frame.pixels[0], 0);
  // The palette has three bytes a colour, so byte 15 is the first of colour 5.
  EXPECT_EQ(frame.palette[15], 0xFF);
  EXPECT_EQ(frame.presents, 1u);
}

// The window is brought up to date once a pump turn: N presents upload once,
// the union of their rectangles (the whole area when the palette changed).
TEST_F(WindowTest, PresentsOfOneTurnUploadOnceTheirUnion) {
  const std::vector<std::uint8_t> picture(CLIENT_WIDTH * CLIENT_HEIGHT, 9);
  Palette palette{};
  ASSERT_TRUE(present(picture.data(), CLIENT_WIDTH, palette, {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}));
  // Uploads the first full picture, so that each row below starts with nothing pending and a known
  // palette.
  pump();
  ASSERT_EQ(presented_frame().uploads, 1u);
  // For "three small" the union runs from x 10 to 102 and from y 5 to 201, which gives {10, 5, 92,
  // 196}. A changed palette recolours every pixel, so it widens the upload to the whole area even
  // if the rectangle itself lies outside.
  const struct {
    const char* name;
    std::vector<WindowRect> rects;
    bool new_palette;
    WindowRect expected;
  } cases[] = {
      {"three small", {{10, 20, 4, 4}, {100, 5, 2, 3}, {50, 200, 8, 1}}, false, {10, 5, 92, 196}},
      {"one, clipped", {{630, 470, 40, 40}}, false, {630, 470, 10, 10}},
      {"same rectangle twice", {{7, 7, 1, 1}, {7, 7, 1, 1}}, false, {7, 7, 1, 1}},
      {"new palette", {{10, 10, 2, 2}}, true, {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}},
      {"outside only, new palette", {{700, 500, 5, 5}}, true, {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}},
  };
  for (const auto& c : cases) {
    if (c.new_palette) ++palette[0];
    const std::uint64_t before = presented_frame().uploads;
    for (const WindowRect& r : c.rects) ASSERT_TRUE(present(picture.data(), CLIENT_WIDTH, palette, r)) << c.name;
    // Presenting alone must not upload; the pump does. The second pump shows that the pending area
    // was cleared.
    EXPECT_EQ(presented_frame().uploads, before) << c.name;
    pump();
    pump();
    EXPECT_EQ(presented_frame().uploads, before + 1) << c.name;
    const WindowRect got = presented_frame().uploaded;
    EXPECT_EQ(std::vector<std::int32_t>({got.x, got.y, got.width, got.height}),
              std::vector<std::int32_t>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.name;
  }
  // Nothing on screen changed: nothing to upload.
  ASSERT_TRUE(present(picture.data(), CLIENT_WIDTH, palette, {900, 900, 5, 5}));
  pump();
  // One upload before the loop and one for each of the five rows make 6. The off-screen present
  // succeeded but added none.
  EXPECT_EQ(presented_frame().uploads, 1u + std::size(cases));
}

// Every way of waiting shows the frame presented before it, before it returns.
TEST_F(WindowTest, WaitsUploadThePresentedFrameFirst) {
  // The clock mode is process-wide, so it is remembered here and put back at the end.
  const bool was_virtual = clock_is_virtual();
  clock_use_virtual(true);
  const struct {
    const char* name;
    void (*wait)();
  } cases[] = {
      {"pacing wait", [] { wait_until_counter(perf_counter() + 1000); }},
      {"sleep", [] { sleep_ms(5); }},
      {"message wait", [] { wait_message(5); }},
      {"read back", [] {
         std::vector<std::uint32_t> rgb;
         std::int32_t w = 0, h = 0;
         ASSERT_TRUE(read_window_pixels(rgb, w, h));
         // Pixel x 2, y 3 is the one presented below. Blue sits in the lowest byte.
         EXPECT_EQ(rgb[3 * CLIENT_WIDTH + 2], 0x0000FFu);
       }},
  };
  const std::uint8_t blue = 4;
  Palette palette{};
  palette[blue * 3 + 2] = 0xFF;
  for (const auto& c : cases) {
    const std::uint64_t before = presented_frame().uploads;
    // A single pixel of colour 4, whose third palette byte is full. Presenting it again in each
    // row leaves something pending for the wait to upload.
    ASSERT_TRUE(present(&blue, 1, palette, {2, 3, 1, 1}));
    c.wait();
    EXPECT_EQ(presented_frame().uploads, before + 1) << c.name;
    c.wait();
    EXPECT_EQ(presented_frame().uploads, before + 1) << c.name << ": nothing new, no upload";
  }
  clock_use_virtual(was_virtual);
}

TEST(InputScript, ParsesEveryKindAndCountsBadLines) {
  const char* text =
      "# demo\n"
      "3 key F11 down\n"
      "3 key esc up  # comment\n"
      "4 char x\n"
      "5 move -3 470\n"
      "6 button left down double\n"
      "6 button right up\n"
      "7 focus off\n"
      "8 minimise\n"
      "9 key F13 down\n"
      "x key A down\n"
      "9 button left up double\n";
  std::int32_t bad = 0;
  const std::vector<InputEvent> events = parse_input_script(text, &bad);
  // The bad lines are the unknown key F13, the frame "x" and a double click on a release.
  // Comments, whole-line or trailing, are not counted, and a bad line does not stop the parsing.
  EXPECT_EQ(bad, 3);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].frame, 3u);
  EXPECT_EQ(events[0].a, VK_F11);
  EXPECT_EQ(events[1].kind, InputKind::key_up);
  EXPECT_EQ(events[1].a, VK_ESCAPE);
  EXPECT_EQ(events[2].a, 'x');
  EXPECT_EQ(events[3].a, -3);
  EXPECT_EQ(events[3].b, 470);
  // For a button, b is the click count and a the button: 0 left, 1 right.
  EXPECT_EQ(events[4].b, 2);
  EXPECT_EQ(events[5].kind, InputKind::button_up);
  EXPECT_EQ(events[5].a, 1);
  EXPECT_EQ(events[6].kind, InputKind::focus_lost);
  EXPECT_EQ(events[7].kind, InputKind::minimised);
}

TEST(Metrics, OuterRectangleAroundTheClientArea) {
  const WindowRect outer = outer_rect_for_client({0, 0, 640, 480}, WS_CAPTION | WS_THICKFRAME);
  EXPECT_EQ(outer.width, 640 + 2 * system_metric(SM_CXFRAME));
  // The frame counts at top and bottom, the caption once. The origin turns negative so that the
  // client area itself stays at 0,0.
  EXPECT_EQ(outer.height, 480 + 2 * system_metric(SM_CYFRAME) + system_metric(SM_CYCAPTION));
  EXPECT_EQ(outer.x, -system_metric(SM_CXFRAME));
}

TEST(Lparam, PacksSignedWords) {
  // -5 is packed as the 16-bit word 0xFFFB, so reading it back must extend the sign or it would
  // give 65531.
  const LPARAM l = make_lparam(-5, 470);
  EXPECT_EQ(lparam_x(l), -5);
  EXPECT_EQ(lparam_y(l), 470);
}

}  // namespace
