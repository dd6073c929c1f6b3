// Stand-ins for the areas the program frame calls that are not built yet.
// They do nothing visible beyond what is written here, so that the frame can
// start, run empty paced frames and quit through its real paths.

#include "STUBS.h"

#include "MAIN.h"
#include "TIME.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {
SimPreferences g_preferences;
SimSwitches g_switches;
bool g_preferences_read = false;
}  // namespace

// Waits for the settings engineer's apply_preferences (sound switches, CD
// music, joystick, latency and calibration are only kept here).
void apply_preferences() {
  SimPreferences read;
  g_preferences_read = read_preferences(read);
  if (g_preferences_read) g_preferences = read;
  g_switches = preference_switches(g_preferences.Flags);
  if (g_switches.low_res) set_render_size(320, 240);
  fullscreen_wish = g_switches.full_screen ? 1 : 0;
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

// Waits for the input devices: the poll only pumps messages; a quit message
// ends the program with 1 as the real poll does.
void input_init() {}
void input_poll(FrameInput& frame) {
  frame = FrameInput{};
  if (!pump_messages()) quit_simulator(1);
}
void joystick_close() {}

// Waits for the sound layer and its CD music.
void cd_play_track(std::int32_t) {}
void cd_stop() {}
void sound_exit() {}
void sound_apply_settings() {}
void sound_service() {}

// Wait for the alert boxes, cockpit, messages, aircraft model, attack
// logic and anti-aircraft fire.
void alert_halve_layouts() {}
void alertgfx_load_palette() {}
void cockpit_fonts_load() {}
void message_set_pilot_names() {}
void model_load() {}
void cockpit_set_buffer_count(std::int16_t) {}
void attack_init() {}
void aa_load() {}

// Waits for the simulation start, frame and mission end: each frame only
// flips and keeps the pacing; the frame never ends the run by itself.
void sim_start() {
  time_init();
  time_set_base(NOMINAL_FRAME_TICKS);
}
bool sim_run_frame(const FrameInput&) {
  const std::uint32_t start = time_ticks();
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

// Waits for the window procedure: only the default handling, and the quit
// message when the main window goes, so that closing the window still ends
// the run. The close dialogue is not here.
std::intptr_t MainWndProc(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) {
  if (message == platform::WM_DESTROY && window == main_window) {
    platform::post_quit_message(0);
    return 0;
  }
  return platform::def_window_proc(window, message, wparam, lparam);
}
