// Stand-ins for the areas the program frame calls that are not built yet.
// They do nothing visible beyond what is written here, so that the frame can
// start, run its paced frames and quit through its real paths.

#include "STUBS.h"

#include "INPUT.h"
#include "MAIN.h"
#include "platform/window.h"

namespace {
SimPreferences g_preferences;
SimSwitches g_switches;
bool g_preferences_read = false;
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

// Wait for the display kinds of the window procedure and the start palettes.
bool set_display_kind(std::int32_t, bool) { return true; }
void screen_palette_load(std::int32_t) {}

// Wait for the alert boxes, cockpit and messages.
void alert_halve_layouts() {}
void alertgfx_load_palette() {}
void cockpit_fonts_load() {}
void message_set_pilot_names() {}
void cockpit_set_buffer_count(std::int16_t) {}

// Waits for the in-flight menus' view manager (its draw sets the output
// target, switches clipping off and locks around the view's draw).
void view_manager_draw_sim(ViewManager*, bool) {}

