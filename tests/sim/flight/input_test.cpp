/*
 * Feeds scripted keys, pending keys and a fake joystick into input_poll and checks the key, button
 * bits and stick values that come out for one frame. Poll results depend on what earlier polls
 * left behind, such as the last lever position, held buttons and repeat times, so many tests poll
 * once just to use up a first reaction. The fixture resets the input, windows, device and sound
 * around each of its tests, and turns a process exit into an exception. Commands are observed
 * through hooks that count their calls.
 */
#include "INPUT.h"

#include "MAIN.h"
#include "MOUSE.h"
#include "STUBS.h"
#include "SX_NEW.h"
#include "TIME.h"
#include "UTIL.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/process.h"
#include "platform/window.h"
#include "sim_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::InputEvent;
using platform::InputKind;

struct Ended : std::runtime_error {
  explicit Ended(std::int32_t c) : std::runtime_error("ended"), code(c) {}
  std::int32_t code;
};

// Zeroed before each poll, so a field that input_poll leaves alone reads as 0.
struct Frame {
  std::uint8_t key = 0;
  std::uint8_t buttons = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

int g_calls = 0;
void count_call() { ++g_calls; }

// Raw lever positions that map to a throttle of 100 and of 160.
constexpr std::uint32_t kLever100 = 39936;
// Both values fit (65536 - raw) / 256: 25600 / 256 is 100 and 40960 / 256 is 160. The lever runs
// backwards, with raw 0 as full throttle.
constexpr std::uint32_t kLever160 = 24576;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("input_test_" + std::to_string(platform::current_process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    ASSERT_TRUE(open_headless_sim_windows());
    platform::set_exit_hook([](std::int32_t code) { throw Ended(code); });
    platform::joystick_fake_disconnect();
    input_reset_for_tests();
    // Pausing the input also silences the shared sound effects, so a test that failed while paused
    // must not leave them off for the next one.
    sound_effects().resume();
    (void)take_pending_key();
    ui_active = 0;
    util_delay = 0;
    g_calls = 0;
  }
  void TearDown() override {
    platform::joystick_fake_disconnect();
    input_reset_for_tests();
    platform::set_exit_hook(nullptr);
    platform::reset_windows_for_tests();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  static void key(std::uint16_t vk, bool down) {
    // Frame 0 has already been reached, so the event is due at the very next poll.
    platform::script_input(InputEvent{0, down ? InputKind::key_down : InputKind::key_up, vk, 0});
  }
  static Frame poll() {
    Frame f;
    input_poll(f.key, f.buttons, f.x, f.y);
    return f;
  }
  // A joystick with throttle, rudder and a hat, opened as the input's device.
  static void plug_joystick(platform::JoystickPosition at = {}) {
    platform::joystick_fake_connect({.buttons = 8,
                                     .caps = platform::JOY_CAPS_HAS_Z | platform::JOY_CAPS_HAS_R |
                                             platform::JOY_CAPS_HAS_POV});
    // The device is connected and positioned before input_start, because that call looks for a
    // joystick and settles whether one is in use.
    platform::joystick_fake_set(at);
    input_start();
  }

  fs::path old_cwd_;
  fs::path dir_;
};

TEST(StickTest, DeadZoneAndCurve) {
  struct Case {
    std::int16_t in, out;
  };
  // Up to 40 either way counts as centred. Beyond that the curve starts gently, with 83 giving
  // only 30, and -128 is limited to -127 so that both ends are equal.
  const Case cases[] = {{0, 0}, {39, 0}, {-39, 0}, {40, 0}, {83, 30}, {-83, -30}, {127, 127}, {-128, -127}};
  for (const Case& c : cases) EXPECT_EQ(stick_dead_zone(c.in), c.out) << c.in;
}

TEST_F(InputTest, ArrowKeysDriveTheStickWithoutAJoystick) {
  input_start();
  EXPECT_EQ(joystick_in_use, 0);  // no device found
  struct Case {
    const char* name;
    std::vector<std::uint16_t> held;
    std::int16_t x, y;
    std::uint8_t buttons;
  };
  const Case cases[] = {
      {"none", {}, 0, 0, 0},
      {"up", {platform::VK_UP}, 0, -127, 1},
      {"down", {platform::VK_DOWN}, 0, 127, 2},
      {"left", {platform::VK_LEFT}, -127, 0, 4},
      {"right", {platform::VK_RIGHT}, 127, 0, 8},
      {"up and left: the first found", {platform::VK_LEFT, platform::VK_UP}, 0, -127, 1},
  };
  for (const Case& c : cases) {
    // In the last case Left goes down before Up, yet Up wins: the order of the key table decides,
    // not the order of pressing.
    for (const std::uint16_t vk : c.held) key(vk, true);
    const Frame f = poll();
    EXPECT_EQ(f.x, c.x) << c.name;
    EXPECT_EQ(f.y, c.y) << c.name;
    EXPECT_EQ(f.buttons, c.buttons) << c.name;
    EXPECT_EQ(input_polled, 1);
    // Keys are released and polled once more, so the next case starts with none held.
    for (const std::uint16_t vk : c.held) key(vk, false);
    (void)poll();
  }
}

TEST_F(InputTest, ShiftSendsTheKeyToTheCommandsAndHidesItFromTheFrame) {
  input_hooks().toggle_hud = &count_call;
  key(platform::VK_SHIFT, true);
  set_pending_key('H');
  // 255 is what the frame gets in place of a key that went to the commands.
  EXPECT_EQ(poll().key, 255);
  EXPECT_EQ(g_calls, 1);

  const bool sky = current_switches().sky;
  set_pending_key('C');
  EXPECT_EQ(poll().key, 255);
  EXPECT_NE(current_switches().sky, sky);
  EXPECT_TRUE(fs::exists("local.reg"));  // the switch was saved

  EXPECT_EQ(poll().key, 255);  // Shift alone still takes the frame's key
  key(platform::VK_SHIFT, false);
  set_pending_key('H');
  EXPECT_EQ(poll().key, 'H');
  EXPECT_EQ(g_calls, 1);
}

TEST_F(InputTest, HiddenCommandsNeedTheArmingKeyFirst) {
  input_hooks().set_no_damage = &count_call;
  key(platform::VK_SHIFT, true);
  set_pending_key('D');
  (void)poll();
  EXPECT_EQ(g_calls, 0);
  key(platform::VK_CONTROL, true);
  set_pending_key('I');
  (void)poll();
  key(platform::VK_CONTROL, false);
  set_pending_key('D');
  (void)poll();
  EXPECT_EQ(g_calls, 1);
}

TEST_F(InputTest, ThrottleLeverBecomesDigitKeysOnlyWhenMoved) {
  plug_joystick({.z = kLever100});
  ASSERT_EQ(joystick_in_use, 1);
  EXPECT_TRUE(joystick_has_throttle());
  EXPECT_EQ(poll().key, '4');  // 49 + 100 / 32
  EXPECT_EQ(poll().key, 0);
  platform::joystick_fake_set({.z = kLever160});
  // 49 + 160 / 32 is 54, the digit 6. A lever at rest yields 0 on the next poll, which leaves the
  // key free for other input.
  EXPECT_EQ(poll().key, '6');
  EXPECT_EQ(poll().key, 0);
}

TEST_F(InputTest, HatPicksTheViewKeys) {
  struct Case {
    std::uint32_t pov;
    std::uint8_t key;
  };
  // Angles are in hundredths of a degree, clockwise from straight ahead. A diagonal such as 4500
  // selects no view, just like the centred hat.
  const Case cases[] = {{0, platform::VK_F1}, {9000, platform::VK_F3}, {18000, platform::VK_F4},
                        {27000, platform::VK_F2}, {4500, 0}, {platform::JOY_POV_CENTERED, 0}};
  plug_joystick({.z = kLever100});
  (void)poll();  // takes the throttle key
  for (const Case& c : cases) {
    // The lever keeps its position, as a move would put a digit key into the same frame.
    platform::joystick_fake_set({.z = kLever100, .pov = c.pov});
    EXPECT_EQ(poll().key, c.key) << c.pov;
  }
}

TEST_F(InputTest, JoystickButtonsAndRudderSetFrameBitsAndLatch) {
  input_hooks().chaff_release = &count_call;
  plug_joystick({.z = kLever100});
  (void)poll();
  platform::joystick_fake_set({.z = kLever100, .buttons = 0x01 | 0x02 | 0x10});
  const Frame held = poll();
  EXPECT_EQ(held.buttons & 0x30, 0x30);
  EXPECT_EQ(g_calls, 1);
  (void)poll();
  EXPECT_EQ(g_calls, 1);  // still held: no second bundle
  // Letting go clears the latch, so the next press of 0x10 counts as a new one and releases a
  // second bundle.
  platform::joystick_fake_set({.z = kLever100});
  (void)poll();
  platform::joystick_fake_set({.z = kLever100, .buttons = 0x10});
  (void)poll();
  EXPECT_EQ(g_calls, 2);

  platform::joystick_fake_set({.z = kLever100, .buttons = 0x04});
  EXPECT_EQ(poll().key, 219);
  EXPECT_EQ(poll().key, 0);

  // The two ends of the rudder axis set different bits of the mask 0xC0, 64 for one and 128 for
  // the other.
  platform::joystick_fake_set({.z = kLever100, .r = 0});
  EXPECT_EQ(poll().buttons & 0xC0, 64);
  platform::joystick_fake_set({.z = kLever100, .r = 65535});
  EXPECT_EQ(poll().buttons & 0xC0, 128);
}

TEST_F(InputTest, StickDeflectionIsMappedThroughTheDeadZone) {
  plug_joystick({.x = 0, .y = 65535, .z = kLever100});
  const Frame f = poll();
  EXPECT_EQ(f.x, -127);
  EXPECT_EQ(f.y, 127);
  EXPECT_EQ(f.buttons & 0x0F, 0);  // the stick, not the arrow table
  // 2000 raw units are about 8 steps of 256, well inside the dead zone of 40.
  platform::joystick_fake_set({.x = 32768 + 2000, .y = 32768 - 2000, .z = kLever100});
  const Frame centred = poll();
  EXPECT_EQ(centred.x, 0);
  EXPECT_EQ(centred.y, 0);
}

TEST_F(InputTest, CalibrationDropsUntrustedPairsAndMapsTheRange) {
  // Pairs are judged one by one. The first is kept; the others have a low end at the centre, a
  // negative end and an end above 65535, and each is replaced by -1 on both sides.
  joystick_set_calibration(1000, 60000, 32768, 50000, -5, 40000, 100, 70000);
  std::int32_t v[8];
  joystick_get_calibration(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  const std::int32_t expected[8] = {1000, 60000, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], expected[i]) << i;

  struct Case {
    std::int32_t raw, axis, mapped;
  };
  // Axis 0 uses the range just stored, so raw values outside 1000 to 60000 stop at -128 and 128.
  // Axis 1 lost its pair and maps the full range, axis 2 runs backwards from 256 to 0, and the
  // unknown axis 7 hands the raw value back.
  const Case cases[] = {
      {32768, 0, 0},  {1000, 0, -128}, {0, 0, -128},  {60000, 0, 128}, {65535, 0, 128},
      {0, 1, -128},   {32768, 1, 0},   {0, 2, 256},   {65535, 2, 0},   {1234, 7, 1234},
  };
  for (const Case& c : cases) EXPECT_EQ(joystick_axis_map(c.raw, c.axis), c.mapped) << c.raw << " " << c.axis;
}

TEST_F(InputTest, KeepAwakePulseEvery30SecondsOnlyWhileRunning) {
  plug_joystick({.z = kLever100});
  const std::uint32_t pulses = platform::keep_awake_pulses();
  // One millisecond more than the interval. The poll right after the pulse must not send another,
  // and while paused even a full interval brings none.
  platform::sleep_ms(30001);
  (void)poll();
  EXPECT_EQ(platform::keep_awake_pulses(), pulses + 1);
  (void)poll();
  EXPECT_EQ(platform::keep_awake_pulses(), pulses + 1);
  input_toggle_pause();
  EXPECT_FALSE(sound_effects().isActive());
  platform::sleep_ms(30001);
  (void)poll();
  EXPECT_EQ(platform::keep_awake_pulses(), pulses + 1);
  input_toggle_pause();
  EXPECT_TRUE(sound_effects().isActive());
}

TEST_F(InputTest, MenuModeRepeatsArrowsAsTabAndBackspace) {
  input_menu_mode_on();
  (void)coarse_elapsed();
  key(platform::VK_DOWN, true);
  EXPECT_EQ(poll().key, platform::VK_TAB);
  EXPECT_EQ(poll().key, 0);
  // A held arrow gives its key at once and then 0 until enough time has passed; advancing the
  // clock allows the repeat.
  platform::clock_advance_counts(46u * 8192u);
  EXPECT_EQ(poll().key, platform::VK_TAB);
  key(platform::VK_DOWN, false);
  key(platform::VK_UP, true);
  platform::clock_advance_counts(46u * 8192u);
  EXPECT_EQ(poll().key, platform::VK_BACK);
  input_menu_mode_off();
}

bool slider_box(std::int16_t& left, std::int16_t& right) {
  left = 100;
  right = 200;
  return true;
}

TEST_F(InputTest, PointerStepsInsideASliderBoxAndStaysOnScreen) {
  mouse_is_present = 0;
  input_hooks().slider_box = &slider_box;
  input_menu_mode_on();
  // The box runs from 100 to 200. One step left leads from 102 to 101, and the next would land on
  // the edge, so the pointer stays.
  pointer_state[0] = 102;
  key(platform::VK_LEFT, true);
  (void)poll();
  input_pointer_update(0, 0);
  EXPECT_EQ(pointer_state[0], 101);
  EXPECT_EQ(pointer_state[2], 1);  // dragging
  input_pointer_update(0, 0);
  EXPECT_EQ(pointer_state[0], 101);  // not onto the edge
  input_pointer_update(0, platform::VK_TAB);
  EXPECT_EQ(pointer_state[2], 0);
  input_menu_mode_off();

  pointer_state[0] = 900;
  pointer_state[1] = -5;
  // Positions outside the screen are pulled back to its limits: 900 becomes 640 and -5 becomes 0.
  input_pointer_update(32, 0);
  EXPECT_EQ(pointer_state[0], 640);
  EXPECT_EQ(pointer_state[1], 0);
  EXPECT_EQ(pointer_state[2], 1);
  EXPECT_EQ(pointer_state[3], 1);
}

TEST_F(InputTest, QuitMessageEndsTheSimulatorWithOne) {
  // The message carries 0, but the exit code must be 1, so the code in the message is not passed
  // on.
  platform::post_quit_message(0);
  try {
    (void)poll();
    FAIL() << "the poll went on";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 1);
  }
}

}  // namespace
