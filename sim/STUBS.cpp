// Stand-ins for the areas the program frame calls that are not built yet.
// They do nothing visible beyond what is written here, so that the frame can
// start, run empty paced frames and quit through its real paths.

#include "STUBS.h"

#include "ENHANCE.h"
#include "FM.h"
#include "INPUT.h"
#include "MAIN.h"
#include "TIME.h"
#include "platform/clock.h"
#include "platform/window.h"

#include <algorithm>
#include <string>

namespace {
SimPreferences g_preferences;
SimSwitches g_switches;
bool g_preferences_read = false;

// The stand-in simulation's player (see sim_start below).
FlightObject g_player;
FixedRotation g_player_rotation{};
std::int16_t g_throttle = 0;
std::int64_t g_player_steps = 0;

constexpr std::int16_t kThrottleKeys[9] = {0, 43, 86, 128, 160, 184, 208, 232, 256};

std::int32_t flat_ground(const IntPoint3&, bool& on_object) {
  on_object = false;
  return 0;
}

[[nodiscard]] std::int16_t stick_input(std::int16_t stick) {
  return static_cast<std::int16_t>(std::clamp(std::int32_t{stick} * 2, -32767, 32767));
}

[[nodiscard]] std::int16_t rudder_input(std::uint8_t buttons) {
  const bool left = (buttons & INPUT_RUDDER_LEFT) != 0;
  const bool right = (buttons & INPUT_RUDDER_RIGHT) != 0;
  return static_cast<std::int16_t>((right ? 1 : 0) - (left ? 1 : 0));
}

void report_player_step() {
  const FlightState& state = player_flight();
  const FlightObject& o = g_player;
  report_line("FLIGHT " + std::to_string(g_player_steps) + " x=" + std::to_string(o.position.x) +
              " y=" + std::to_string(o.position.y) + " z=" + std::to_string(o.position.z) +
              " pitch=" + std::to_string(o.angles.pitch) + " roll=" + std::to_string(o.angles.roll) +
              " heading=" + std::to_string(o.angles.heading) + " speed=" + std::to_string(state.velocity.y) +
              " throttle=" + std::to_string(g_throttle) + " flags=" + std::to_string(state.flags));
}

// The player's flight of one frame: throttle keys, stick and rudder buttons
// become the flight model's controls; the engine follows the throttle.
void fly_player(const FrameInput& frame) {
  if (frame.key >= '1' && frame.key <= '9') g_throttle = kThrottleKeys[frame.key - '1'];
  FlightControls controls;
  controls.roll = stick_input(frame.stick_x);
  controls.pitch = stick_input(frame.stick_y);
  controls.rudder = rudder_input(frame.buttons);
  controls.throttle = g_throttle;
  fm_step(player_flight(), controls);
  engine_sound_update(g_throttle);
  ++g_player_steps;
  report_player_step();
}
}  // namespace

// Waits for the settings engineer's apply_preferences (sound switches, CD
// music, latency and the scene's levels are only kept here).
void apply_preferences() {
  SimPreferences read;
  g_preferences_read = read_preferences(read);
  if (g_preferences_read) g_preferences = read;
  g_switches = preference_switches(g_preferences.Flags);
  if (g_switches.low_res) set_render_size(320, 240);
  fullscreen_wish = g_switches.full_screen ? 1 : 0;
  joystick_in_use = g_switches.joystick ? 1 : 0;
  // Without a stored record the words are zeros, not "not calibrated".
  if (!g_preferences_read) return;
  const SimPreferences& p = g_preferences;
  joystick_set_calibration(p.JoyMinX, p.JoyMaxX, p.JoyMinY, p.JoyMaxY, p.JoyMinT, p.JoyMaxT, p.JoyMinR, p.JoyMaxR);
}
SimPreferences& current_preferences() { return g_preferences; }
SimSwitches& current_switches() { return g_switches; }

// Waits for the screen layer: no surfaces exist, nothing is drawn.
bool start_graphics() { return true; }
void stop_graphics() {}
bool set_display_kind(std::int32_t, bool) { return true; }
void screen_blank_output(std::int32_t, std::int32_t) {}
void screen_flip() { platform::clock_frame_hook(); }
GFXSurface* screen_output_surface() { return nullptr; }
GFXFont* screen_load_font(const char*) { return nullptr; }
GFXBitmapArray* screen_load_bitmap_array(const char*) { return nullptr; }
GFXBitmap* screen_load_bitmap(const char*) { return nullptr; }
void screen_fill_and_clip_on() {}
void screen_palette_load(std::int32_t) {}

// Wait for the alert boxes, cockpit and messages.
void alert_halve_layouts() {}
void alertgfx_load_palette() {}
void cockpit_fonts_load() {}
void message_set_pilot_names() {}
void cockpit_set_buffer_count(std::int16_t) {}

// STAND-IN until the simulation start, frame and mission end exist: the
// player's aircraft flies alone over flat ground, each frame flips and keeps
// the pacing, and the frame never ends the run by itself.
void sim_start() {
  time_init();
  time_set_base(NOMINAL_FRAME_TICKS);
  fm_set_surface_height(&flat_ground);
  g_player = FlightObject{};
  g_player.position.z = model_loaded().gearHeight;
  g_throttle = 0;
  g_player_steps = 0;
  model_bind_player(&g_player, &g_player_rotation);
  model_reset(g_throttle);
}
bool sim_run_frame(const FrameInput& frame) {
  const std::uint32_t start = time_ticks();
  if (sim_running != 0) fly_player(frame);
  screen_flip();
  (void)time_end_frame(start);
  return true;
}
void sim_stop() {}
void opening_text() {}
void set_view_ready(bool) {}

// Waits for the in-flight menus' view manager.
ViewManager* view_manager_create_sim() { return nullptr; }
void view_manager_update(ViewManager*) {}
void view_manager_draw_sim(ViewManager*, bool) {}
void view_manager_handle_command(ViewManager*, std::int32_t) {}
bool view_manager_handle_event(ViewManager*, const void*) { return false; }
void view_manager_change_view(ViewManager*, std::int32_t) {}
void view_manager_close_view(ViewManager*) {}

// Waits for the window procedure: only the default handling, a released key
// as the pending key while the UI is active, and the quit message when the
// main window goes, so that closing the window still ends the run. The close
// dialogue is not here.
std::intptr_t MainWndProc(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) {
  if (message == platform::WM_KEYUP) set_pending_key(ui_active != 0 ? static_cast<std::int16_t>(wparam) : 0);
  if (message == platform::WM_DESTROY && window == main_window) {
    platform::post_quit_message(0);
    return 0;
  }
  return platform::def_window_proc(window, message, wparam, lparam);
}
