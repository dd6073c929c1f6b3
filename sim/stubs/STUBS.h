#pragma once
// Calls the program frame makes into areas that are not built yet. Each
// stand-in in STUBS.cpp names what it waits for; when the area lands, its
// header replaces the declaration here and the stand-in goes.

#include "INPUT.h"
#include "REG.h"
#include "SCREEN.h"  // graphics start and stop, loading by name, presenting
#include "WNDPROC.h"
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

// --- display kinds and start palettes ---------------------------------------------------
bool set_display_kind(std::int32_t kind, bool carry_picture);
void screen_palette_load(std::int32_t index);

// --- the modules of the start-up ---------------------------------------------------------
void alert_halve_layouts();
void alertgfx_load_palette();
void cockpit_fonts_load();
void message_set_pilot_names();
void cockpit_set_buffer_count(std::int16_t buffers);

// --- the simulator's view manager: its draw onto the output surface ----------------------
void view_manager_draw_sim(ViewManager* manager, bool force);

