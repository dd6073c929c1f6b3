#pragma once
// Calls the program frame makes into areas that are not built yet. Each
// stand-in in STUBS.cpp names what it waits for; when the area lands, its
// header replaces the declaration here and the stand-in goes.

#include "REG.h"

#include <cstdint>

class ViewManager;
class GFXFont;
class GFXBitmapArray;
class GFXSurface;
class GFXBitmap;

// The frame record the input poll fills.
struct FrameInput {
  std::uint8_t key = 0;
  std::uint8_t buttons = 0;
  std::int16_t stick_x = 0;
  std::int16_t stick_y = 0;
};

// --- settings: apply_preferences -------------------------------------------------
// Reads "Preferences" and applies them; the frame's resolution and full-screen
// wish follow the flags.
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

// --- input -----------------------------------------------------------------------------
void input_init();
void input_poll(FrameInput& frame);
void joystick_close();

// --- sound and CD music -------------------------------------------------------------------
void cd_play_track(std::int32_t track);
void cd_stop();
void sound_exit();
void sound_apply_settings();
void sound_service();

// --- the modules of the start-up ---------------------------------------------------------
void alert_halve_layouts();
void alertgfx_load_palette();
void cockpit_fonts_load();
void message_set_pilot_names();
void model_load();
void cockpit_set_buffer_count(std::int16_t buffers);
void attack_init();
void aa_load();

// --- the simulation ------------------------------------------------------------------------
void sim_start();
// Runs one frame; false when the simulation ends.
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
