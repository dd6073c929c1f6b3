/*
 * Turns the joystick, keyboard and mouse into one key, a button byte and a stick pair per poll,
 * and into a pointer for the menus. input_poll pumps the messages, reads the stick outside menu
 * mode, falls back on the arrow keys, and sends keys typed with Shift to key_command, which acts
 * through hooks and the current switches. input_pointer_update then merges the mouse with those
 * buttons and the keyboard. The joystick calls share one binding made by joystick_open, and
 * joystick_button reports the last position read, not a fresh one.
 */
#include "INPUT.h"

#include "LANG.h"
#include "MAIN.h"
#include "MOUSE.h"
#include "REG.h"
#include "STUBS.h"
#include "SX_NEW.h"
#include "UTIL.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>

std::int16_t sim_running = 1;
std::int16_t joystick_in_use = 1;
std::int16_t menu_input_mode = 0;
std::int16_t input_polled = 0;
std::int16_t mouse_is_present = 1;
std::int16_t pointer_state[4] = {};

namespace {

constexpr std::int32_t kNotCalibrated = -1;
constexpr std::int32_t kNeverMoved = 32768;
constexpr std::uint32_t kKeepAwakeMs = 30000;
constexpr std::int32_t kDeadZone = 40;
constexpr std::int16_t kRudderKeys = 40;
constexpr std::int32_t kMenuRepeat = 45;

// Indexed by the arrow bits 1 up, 2 down, 4 left, 8 right: index 5, up and left, gives -127, -127.
// The last valid index is 10.
constexpr std::int16_t kStickX[11] = {0, 0, 0, 0, -127, -127, -127, 0, 127, 127, 127};
constexpr std::int16_t kStickY[11] = {0, -127, 127, 0, 0, -127, 127, 0, 0, -127, 127};

struct Joystick {
  bool bound = false;
  bool extended = false;
  std::int32_t device = -1;
  // minX, minY, minT, minR, maxX, maxY, maxT, maxR
  std::int32_t calibration[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  platform::JoystickPosition position;
  platform::JoystickCaps caps;
  std::uint32_t awake_clock = 0;
};

Joystick g_joy;
InputHooks g_hooks;
std::int16_t g_last_throttle = 0;
std::uint8_t g_latches[8] = {};
bool g_hidden_armed = false;

[[nodiscard]] bool held(std::uint16_t vk) {
  return (static_cast<std::uint16_t>(platform::async_key_state(vk)) & 0x8000u) != 0;
}

void call(void (*hook)()) {
  if (hook != nullptr) hook();
}

void release_binding() {
  if (g_joy.bound) platform::joystick_unbind();
  g_joy.bound = false;
  g_joy.extended = false;
}

// The unsigned difference stays right when the millisecond counter wraps to 0. While the
// simulation is paused no pulse is sent and the clock is left alone.
void keep_awake() {
  const std::uint32_t now = platform::tick_count_ms();
  if (now - g_joy.awake_clock > kKeepAwakeMs && sim_running != 0) {
    platform::keep_awake_pulse();
    g_joy.awake_clock = now;
  }
}

// Reads the bound device into the last position; a device that stops
// answering reads centred with no buttons.
void read_position() {
  g_joy.position = platform::JoystickPosition{};
  if (g_joy.device < 0) return;
  platform::JoystickPosition read;
  if (platform::joystick_position(static_cast<std::uint32_t>(g_joy.device), read)) g_joy.position = read;
  if (!g_joy.extended) {
    g_joy.position.r = 32768;
    g_joy.position.pov = platform::JOY_POV_CENTERED;
    g_joy.position.buttons &= 0x0Fu;
  }
}

// The angle is in hundredths of a degree clockwise from forward. Only the four exact directions
// count; a diagonal such as 4500 and the centred value both give 0.
[[nodiscard]] std::int16_t hat_of_pov(std::uint32_t pov) {
  if (pov < 1) return 1;
  if (pov == 9000) return 3;
  if (pov == 18000) return 4;
  if (pov == 27000) return 2;
  return 0;
}

// An axis counts as calibrated unless both its limits are -1; without calibration the limits
// reported by the device are used. Axes are 0 x, 1 y, 2 throttle, 3 rudder.
void axis_range(std::int32_t axis, std::int64_t& low, std::int64_t& high, bool& calibrated) {
  low = g_joy.calibration[axis];
  high = g_joy.calibration[axis + 4];
  calibrated = !(low == kNotCalibrated && high == kNotCalibrated);
  if (calibrated) return;
  const platform::JoystickCaps& c = g_joy.caps;
  const std::uint32_t lows[4] = {c.x_min, c.y_min, c.z_min, c.r_min};
  const std::uint32_t highs[4] = {c.x_max, c.y_max, c.z_max, c.r_max};
  low = lows[axis];
  high = highs[axis];
}

void hidden_command(std::uint16_t key) {
  if (held(platform::VK_CONTROL) && key == 'I') {
    g_hidden_armed = true;
    return;
  }
  if (!g_hidden_armed) return;
  if (key == 'D') call(g_hooks.set_no_damage);
  if (key == 'A') call(g_hooks.set_unlimited_ammo);
}

}  // namespace

InputHooks& input_hooks() { return g_hooks; }

void input_init() {
  input_start();
  (void)mouse_init();
}

void input_poll(FrameInput& frame) {
  input_poll(frame.key, frame.buttons, frame.stick_x, frame.stick_y);
}

void joystick_close() { release_binding(); }

void input_start() {
  (void)joystick_open();
  // Probes only when the joystick is switched on, so a player who turned it off keeps it off even
  // with a device attached.
  if (joystick_in_use != 0) joystick_in_use = joystick_present() ? 1 : 0;
}

void input_poll(std::uint8_t& key_out, std::uint8_t& buttons_out, std::int16_t& x_out, std::int16_t& y_out) {
  std::int32_t key = 0;
  std::uint8_t buttons = 0;
  std::uint8_t arrows = 0;
  std::int16_t x = 0, y = 0, throttle = 0, hat = 0, rudder = 0;
  const bool quit = !pump_messages();

  if (joystick_in_use != 0 && menu_input_mode == 0) {
    // Must come before the button tests below, because they look at the position this read stores.
    stick_read(x, y, throttle, hat, rudder);
    if (joystick_button(0)) buttons |= INPUT_FIRE;
    if (joystick_button(1)) buttons |= INPUT_SECOND;
    if (joystick_button_pressed(4)) call(g_hooks.chaff_release);
    if (joystick_button_pressed(7)) call(g_hooks.flare_release);
    // A hat direction becomes F1 to F4 and leaves the pending key untaken for a later poll; hat 3,
    // right, gives F3.
    if (hat == 0) key = take_pending_key();
    else key = platform::VK_F1 + (hat - 1);
    if (rudder < -kRudderKeys) buttons |= INPUT_RUDDER_LEFT;
    if (rudder > kRudderKeys) buttons |= INPUT_RUDDER_RIGHT;
  }
  if (key == 0) key = take_pending_key();
  input_polled = 1;

  // The arrow keys steer only when both stick axes are inside the dead zone, so a deflected stick
  // wins over them.
  if (x == 0 && y == 0) {
    arrows = keyboard_arrows();
    x = kStickX[arrows];
    y = kStickY[arrows];
  }
  if (ui_active != 0) {
    if (held(platform::VK_SPACE)) buttons |= INPUT_FIRE;
    if (held(platform::VK_RETURN)) buttons |= menu_input_mode != 0 ? INPUT_FIRE : INPUT_SECOND;
  }
  if (menu_input_mode == 0) {
    if (held(platform::VK_OEM_COMMA)) buttons |= INPUT_RUDDER_LEFT;
    if (held(platform::VK_OEM_PERIOD)) buttons |= INPUT_RUDDER_RIGHT;
  }
  // The caller gets 255 even when no key was pending. Being non-zero, it also keeps the menu
  // repeat, throttle digits and joystick button keys below from replacing it.
  if (held(platform::VK_SHIFT)) {
    key_command(static_cast<std::uint16_t>(key & 0xFFFF));
    key = 255;
  }
  if (quit) quit_simulator(1);

  if (menu_input_mode != 0) {
    // The delay is set only when a key is produced, so a held arrow repeats each time the delay
    // runs out.
    if (key == 0 && util_delay_remaining() == 0) {
      if (held(platform::VK_DOWN)) key = platform::VK_TAB;
      else if (held(platform::VK_UP)) key = platform::VK_BACK;
      if (key != 0) util_delay = kMenuRepeat;
    }
  } else if (joystick_in_use != 0) {
    // Within the axis limits the throttle runs 0 to 256, giving the digits '1' to '9': 128 / 32 =
    // 4, and 49 + 4 is '5'. The value is remembered only when its key is sent, so a change that
    // meets another key waits for a later poll.
    if (key == 0 && throttle != g_last_throttle) {
      key = 49 + throttle / 32;
      g_last_throttle = throttle;
    }
    constexpr std::int32_t kButtons[4] = {2, 3, 5, 6};
    constexpr std::int32_t kKeys[4] = {219, platform::VK_TAB, 'S', 'M'};
    // Stops at the first press. The buttons after it are not tested, so their latches are
    // untouched and a press still held is reported on a later poll.
    for (std::size_t i = 0; i < 4 && key == 0; ++i)
      if (joystick_button_pressed(kButtons[i])) key = kKeys[i];
  }
  buttons_out = static_cast<std::uint8_t>(buttons | arrows);
  key_out = static_cast<std::uint8_t>(key & 0xFF);
  x_out = x;
  y_out = y;
}

void key_command(std::uint16_t key) {
  SimSwitches& s = current_switches();
  switch (key) {
    case 'C':
      call(g_hooks.toggle_colour_cycling);
      call(g_hooks.toggle_sky_layer);
      s.sky = !s.sky;
      input_save_preferences();
      break;
    case 'H': call(g_hooks.toggle_hud); break;
    case 'J':
      input_toggle_joystick();
      input_save_preferences();
      break;
    case 'M':
      s.cd_music = !s.cd_music;
      if (s.cd_music) play_mission_music();
      input_save_preferences();
      break;
    case 'P':
      if (menu_input_mode == 0) call(g_hooks.preference_menu);
      break;
    case 'S':
      s.sound = !s.sound;
      sound_apply_settings();
      input_save_preferences();
      break;
    case 'V':
      s.speech = !s.speech;
      sound_apply_settings();
      input_save_preferences();
      break;
    default: hidden_command(key); break;
  }
}

void input_pointer_update(std::uint8_t buttons, std::uint16_t key) {
  std::int16_t& x = pointer_state[0];
  std::int16_t& y = pointer_state[1];
  std::int16_t left = 0, right = 0;
  if (mouse_present()) {
    std::int32_t mx = 0, my = 0;
    (void)mouse_position(mx, my);
    if (mx != x || my != y) {
      x = static_cast<std::int16_t>(std::clamp(mx, -32768, 32767));
      y = static_cast<std::int16_t>(std::clamp(my, -32768, 32767));
    }
    left = mouse_button_state(0) ? 1 : 0;
    right = mouse_button_state(1) ? 1 : 0;
  }
  if ((buttons & (INPUT_FIRE | INPUT_SECOND)) != 0) left = 1;
  if ((buttons & INPUT_SECOND) != 0) right = 1;
  if (ui_active != 0) {
    if (held(platform::VK_RETURN)) left = 1;
    if (held(platform::VK_SPACE)) right = 1;
  }
  std::int16_t box_left = 0, box_right = 0;
  // Moves the pointer one pixel per call, strictly inside the box: with edges 100 and 200 it stops
  // at 101 and 199. Tab and Backspace, which input_poll makes from Down and Up, don't count as a
  // press.
  if (menu_input_mode != 0 && g_hooks.slider_box != nullptr && g_hooks.slider_box(box_left, box_right)) {
    const bool leftward = held(platform::VK_LEFT);
    const bool rightward = held(platform::VK_RIGHT);
    if (leftward && x - 1 > box_left) --x;
    if (rightward && x + 1 <= box_right - 1) ++x;
    if (key != platform::VK_TAB && key != platform::VK_BACK && (leftward || rightward)) left = 1;
  }
  x = std::clamp<std::int16_t>(x, 0, 640);
  y = std::clamp<std::int16_t>(y, 0, 480);
  pointer_state[2] = left;
  pointer_state[3] = right;
  // Without writing the position back, the next call would read the old mouse position and undo a
  // move made with the slider keys.
  if (mouse_present()) platform::set_cursor_position(render_window, x, y);
}

void input_menu_mode_on() { menu_input_mode = 1; }
void input_menu_mode_off() { menu_input_mode = 0; }

void mouse_reset() {
  pointer_state[0] = 160;
  pointer_state[1] = 100;
  if (mouse_present()) platform::set_cursor_position(render_window, 160, 100);
}

void input_toggle_pause() {
  sim_running = sim_running != 0 ? 0 : 1;
  if (sim_running == 0) sound_effects().pause();
  else sound_effects().resume();
}

bool sound_set_enabled(bool on) {
  SimSwitches& s = current_switches();
  if (s.sound == on) return false;
  s.sound = on;
  sound_apply_settings();
  if (on) platform::sleep_ms(100);
  return true;
}

bool input_joystick_enabled() { return joystick_in_use != 0; }

// joystick_present reopens the binding, so this also finds a newly attached device. With none
// found the flag stays as it was, whereas input_joystick_detect clears it.
void input_toggle_joystick() {
  if (joystick_present()) joystick_in_use = joystick_in_use != 0 ? 0 : 1;
}

void input_joystick_off() { joystick_in_use = 0; }

void input_joystick_detect() { joystick_in_use = joystick_present() ? 1 : 0; }

std::uint8_t keyboard_arrows() {
  if (held(platform::VK_UP)) return 1;
  if (held(platform::VK_DOWN)) return 2;
  if (held(platform::VK_LEFT)) return 4;
  if (held(platform::VK_RIGHT)) return 8;
  return 0;
}

// Reports each press once: the latch blocks further reports until a call finds the button up, so a
// release between two calls goes unnoticed.
bool joystick_button_pressed(std::int32_t i) {
  if (i < 0 || i > 7) return false;
  if (!joystick_button(i)) {
    g_latches[i] = 0;
    return false;
  }
  if (g_latches[i] != 0) return false;
  g_latches[i] = 1;
  return true;
}

// Drops any earlier binding first, so it can be called repeatedly, and takes the first device that
// answers. The calibration survives. If none answers, the binding stays held although the result
// is false.
bool joystick_open() {
  g_joy.device = -1;
  release_binding();
  if (!platform::joystick_bind()) return false;
  g_joy.bound = true;
  g_joy.extended = !is_win32s();
  const std::uint32_t count = platform::joystick_device_count();
  for (std::uint32_t d = 0; d < count && g_joy.device < 0; ++d) {
    platform::JoystickPosition probe;
    if (platform::joystick_position(d, probe)) g_joy.device = static_cast<std::int32_t>(d);
  }
  g_joy.caps = platform::JoystickCaps{};
  if (g_joy.device >= 0) (void)platform::joystick_capabilities(static_cast<std::uint32_t>(g_joy.device), g_joy.caps);
  g_joy.awake_clock = platform::tick_count_ms();
  return g_joy.device >= 0;
}

bool joystick_present() { return joystick_open() && g_joy.device != -1; }

bool joystick_has_rudder() { return g_joy.extended && (g_joy.caps.caps & platform::JOY_CAPS_HAS_R) != 0; }
bool joystick_has_throttle() { return (g_joy.caps.caps & platform::JOY_CAPS_HAS_Z) != 0; }

void joystick_set_calibration(std::int32_t min_x, std::int32_t max_x, std::int32_t min_y, std::int32_t max_y,
                              std::int32_t min_t, std::int32_t max_t, std::int32_t min_r, std::int32_t max_r) {
  const std::int32_t mins[4] = {min_x, min_y, min_t, min_r};
  const std::int32_t maxs[4] = {max_x, max_y, max_t, max_r};
  for (int a = 0; a < 4; ++a) {
    // Words from the settings file are untrusted: outside 0..65535 the
    // mapping's shift would overflow.
    const auto trusted = [](std::int32_t v) { return v >= 0 && v <= 65535 && v != kNeverMoved; };
    // One bad limit discards both, because axis_range would still treat a lone -1 as calibrated. A
    // limit of 32768, the raw centre, is discarded too.
    const bool keep = trusted(mins[a]) && trusted(maxs[a]);
    g_joy.calibration[a] = keep ? mins[a] : kNotCalibrated;
    g_joy.calibration[a + 4] = keep ? maxs[a] : kNotCalibrated;
  }
}

// An uncalibrated axis comes back as -1 and -1, which joystick_set_calibration rejects, so the
// state survives saving and loading.
void joystick_get_calibration(std::int32_t& min_x, std::int32_t& max_x, std::int32_t& min_y, std::int32_t& max_y,
                              std::int32_t& min_t, std::int32_t& max_t, std::int32_t& min_r, std::int32_t& max_r) {
  const std::int32_t* c = g_joy.calibration;
  min_x = c[0];
  min_y = c[1];
  min_t = c[2];
  min_r = c[3];
  max_x = c[4];
  max_y = c[5];
  max_t = c[6];
  max_r = c[7];
}

void joystick_read_axes(std::int32_t& x, std::int32_t& y, std::int32_t& rudder, std::int32_t& throttle) {
  if (g_joy.device < 0) {
    x = y = rudder = throttle = 32768;
    return;
  }
  read_position();
  x = static_cast<std::int32_t>(g_joy.position.x);
  y = static_cast<std::int32_t>(g_joy.position.y);
  throttle = static_cast<std::int32_t>(g_joy.position.z);
  rudder = joystick_has_rudder() ? static_cast<std::int32_t>(g_joy.position.r) : 0;
}

void joystick_read(std::int16_t& x, std::int16_t& y, std::int16_t& throttle, std::int16_t& hat,
                   std::int16_t& rudder) {
  x = y = throttle = hat = rudder = 0;
  if (g_joy.device < 0) return;
  read_position();
  const platform::JoystickPosition& p = g_joy.position;
  x = static_cast<std::int16_t>(joystick_axis_map(static_cast<std::int32_t>(p.x), 0));
  y = static_cast<std::int16_t>(joystick_axis_map(static_cast<std::int32_t>(p.y), 1));
  throttle = static_cast<std::int16_t>(joystick_axis_map(static_cast<std::int32_t>(p.z), 2));
  if (g_joy.extended) {
    if (joystick_has_rudder()) rudder = static_cast<std::int16_t>(joystick_axis_map(static_cast<std::int32_t>(p.r), 3));
    hat = hat_of_pov(p.pov);
  }
  keep_awake();
}

// Removes 40 around the centre, stretches the remaining 87 steps to 127, then squares for finer
// control at small deflections. For -72: 32 * 127 / 87 = 46, 46 * 46 / 127 = 16, result -16. An
// input of 128 works out at 129, hence the clamp.
std::int16_t stick_dead_zone(std::int16_t v) {
  if (v > -kDeadZone && v < kDeadZone) return 0;
  std::int32_t w = (std::abs(std::int32_t{v}) - kDeadZone) * 127 / 87;
  w = w * w / 127;
  if (v < 0) w = -w;
  return static_cast<std::int16_t>(std::clamp(w, -127, 127));
}

void stick_read(std::int16_t& x, std::int16_t& y, std::int16_t& throttle, std::int16_t& hat, std::int16_t& rudder) {
  joystick_read(x, y, throttle, hat, rudder);
  x = stick_dead_zone(x);
  y = stick_dead_zone(y);
}

bool joystick_button(std::int32_t i) {
  keep_awake();
  if (g_joy.device < 0 || i < 0) return false;
  const std::int32_t buttons = g_joy.extended ? 8 : 4;
  if (i >= buttons) return false;
  return (g_joy.position.buttons & (1u << i)) != 0;
}

// Each half of the travel is scaled separately, so raw 32768 gives 0 even with uneven limits. With
// limits 10000 and 60000, raw 20000 on x gives 10000 * 32768 / 22768 = 14392, then 14392 * 256 /
// 65535 = 56, and 56 - 128 = -72. The throttle is reversed: its low limit gives 256, its high
// limit 0.
std::int32_t joystick_axis_map(std::int32_t raw, std::int32_t axis) {
  if (axis < 0 || axis > 3) return raw;
  std::int64_t low = 0, high = 0;
  bool calibrated = false;
  axis_range(axis, low, high, calibrated);
  if (!calibrated && high <= low) return raw;
  std::int64_t r = raw;
  if (calibrated) r = std::min(std::max(r, low), high);
  // A range ending at the centre would divide by zero; its half maps to the centre.
  std::int64_t n = 32768;
  if (r >= 32768) {
    if (high != 32768) n = (r - 32768) * 32768 / (high - 32768) + 32768;
  } else if (low != 32768) {
    n = (r - low) * 32768 / (32768 - low);
  }
  const std::int64_t scaled = n * 256 / 65535;
  return static_cast<std::int32_t>(axis == 2 ? 256 - scaled : scaled - 128);
}

// Copies the live calibration and joystick flag in first, so the saved values match those in use.
// A failed save is not reported.
void input_save_preferences() {
  SimPreferences& p = current_preferences();
  joystick_get_calibration(p.JoyMinX, p.JoyMaxX, p.JoyMinY, p.JoyMaxY, p.JoyMinT, p.JoyMaxT, p.JoyMinR, p.JoyMaxR);
  SimSwitches& s = current_switches();
  s.joystick = joystick_in_use != 0;
  (void)save_preferences(p, s, is_win32s());
}

void input_reset_for_tests() {
  // Must run before g_joy is replaced, since the fresh value no longer records that a binding is
  // held.
  release_binding();
  g_joy = Joystick{};
  g_hooks = InputHooks{};
  g_last_throttle = 0;
  std::fill(std::begin(g_latches), std::end(g_latches), std::uint8_t{0});
  g_hidden_armed = false;
  sim_running = 1;
  joystick_in_use = 1;
  menu_input_mode = 0;
  input_polled = 0;
  mouse_is_present = 1;
  std::fill(std::begin(pointer_state), std::end(pointer_state), std::int16_t{0});
}
