// Stand-ins for the areas the mission code calls that are not built yet.
// Each says what it waits for; none pretends to do that area's work.

#include "SIMSTUBS.h"

#include "AMATH.h"
#include "SCREEN.h"
#include "TRACE.h"

// Wait for the message layer, cockpit, radar warning and view; messages
// and radar contacts are recorded in the combat trace.
void message_init() {}
void message_tick() {}
void message_post(const char*, std::int32_t, std::int32_t) {}
void message_history_add(const char*) {}
void text_box_page(const std::vector<std::string>&) {}
void text_box_wait() {}
void hud_load() {}
void hud_free() {}
void rwr_init() {}
void rwr_clear() {}
bool rwr_add_contact(const DrawRecord& object, std::int32_t kind) {
  combat_record("rwr", kind, 0, object.position);
  return true;
}
void message_post_string(std::int32_t string_id) { combat_record("message", string_id); }
void context_message(std::int32_t first, std::int32_t count) {
  combat_record("message", first + (count > 0 ? random12() % count : 0), count);
}

// Waits for the screen layer: nothing is shown.
void loading_picture_show(const char*) {}


// Waits for the alert boxes.
void alert_open(const void*, std::int32_t) {}
void alert_close() {}

// Waits for the status screen, strategic map and message log: each is done at once.
bool fullscreen_mode_step(std::int32_t) { return true; }

// Waits for the screen layer.
void end_menu_draw(const std::string&, const std::string&) {}

// Waits for the screen layer's start of the cockpit picture.
void screen_start_cockpit() {}
// The start palette ("ecp.zpl") with translucency 0, for the world's shading;
// the software cursor waits for the screen layer.
void screen_start_palette() {
  GFXPalette* const palette = screen_load_palette("ecp.zpl");
  if (palette == nullptr) return;
  screen_set_palette(palette);
  screen_free_palette(palette);
  (void)screen_palette_object().setTranslucencyLevel(0);
}

// Wait for the view, the world render, the cockpit, the
// radar warning and the message layer: nothing is drawn.
void hud_draw(std::int16_t) {}
void rwr_draw(std::int16_t) {}
void message_draw(std::int16_t) {}

// Wait for the cockpit.
void cockpit_warning_lamp(std::int32_t) {}
void cockpit_set_terrain_timer(std::int32_t) {}
