#pragma once
// Calls the program frame makes into areas that are not built yet. Each
// stand-in in STUBS.cpp names what it waits for; when the area lands, its
// header replaces the declaration here and the stand-in goes.

#include "INPUT.h"  // FrameInput
#include "REG.h"
#include "SX_NEW.h"  // the sound and CD music calls

#include <cstdint>

class ViewManager;
class GFXFont;
class GFXBitmapArray;
class GFXSurface;
class GFXBitmap;

// --- settings: apply_preferences -------------------------------------------------
// Reads "Preferences" and applies them: the switches, the frame's resolution
// and full-screen wish, joystick use and the joystick calibration.
void apply_preferences();
// The preferences as read and the switches as they stand now.
[[nodiscard]] SimPreferences& current_preferences();
[[nodiscard]] SimSwitches& current_switches();

// --- screen layer --------------------------------------------------------------------
[[nodiscard]] bool start_graphics();
void stop_graphics();
bool set_display_kind(std::int32_t kind, bool carry_picture);
// Targets the output surface, clipping off, fills the render area black, flips.
void screen_blank_output(std::int32_t width, std::int32_t height);
// Presents the frame (and moves the headless clock one frame on).
void screen_flip();
[[nodiscard]] GFXSurface* screen_output_surface();
[[nodiscard]] GFXFont* screen_load_font(const char* name);
[[nodiscard]] GFXBitmapArray* screen_load_bitmap_array(const char* name);
[[nodiscard]] GFXBitmap* screen_load_bitmap(const char* name);
void screen_fill_and_clip_on();
void screen_palette_load(std::int32_t index);

// --- the modules of the start-up ---------------------------------------------------------
void alert_halve_layouts();
void alertgfx_load_palette();
void cockpit_fonts_load();
void message_set_pilot_names();
void cockpit_set_buffer_count(std::int16_t buffers);

// --- the simulation ------------------------------------------------------------------------
// Until the simulation exists the player's aircraft flies alone over flat
// ground at height 0, from a ground start with the throttle at 0.
void sim_start();
// Runs one frame (keys 1-9 set the throttle, the stick and rudder buttons
// steer); false when the simulation ends.
bool sim_run_frame(const FrameInput& frame);
void sim_stop();
void opening_text();
void set_view_ready(bool ready);

// --- the simulator's view manager ---------------------------------------------------------
[[nodiscard]] ViewManager* view_manager_create_sim();
void view_manager_update(ViewManager* manager);
void view_manager_draw_sim(ViewManager* manager, bool force);
void view_manager_handle_command(ViewManager* manager, std::int32_t command);
bool view_manager_handle_event(ViewManager* manager, const void* event);
void view_manager_change_view(ViewManager* manager, std::int32_t id);
void view_manager_close_view(ViewManager* manager);

// --- the window procedure ----------------------------------------------------------------------
std::intptr_t MainWndProc(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam);
