// Stand-ins for the areas the mission code calls that are not built yet.
// Each says what it waits for; none pretends to do that area's work.

#include "SIMSTUBS.h"

// Waits for the scene renderer: no collisions, the scene's full view distance.
bool scene_collision_flag() { return false; }
std::int32_t scene_view_distance() { return 64000; }

// Waits for the target display and the effects.
void tad_init() {}
void pyro_update() {}
void pyro_explosion(std::int32_t, std::uint16_t, const IntPoint3&) {}

// Waits for the player's weapons, cannon and countermeasures.
void gun_shells_update() {}
void playerw_update() {}
void decoy_update() {}
void flare_release() {}
void chaff_release() {}
void cannon_fire() {}
void cannon_cool() {}
void store_release(std::int32_t) {}

// Waits for the message layer, cockpit, radar warning, g-force, view and sky.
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
void gforce_init() {}
void gforce_update() {}
void view_load() {}
void view_free() {}
void view_update() {}
void set_view_mode(std::int32_t) {}
void sky_setup() {}
void damage_states_compute() {}

// Waits for the shadows: scenery gets none.
void box_shadows_make(SceneryRecord&) {}

// Waits for the screen layer: nothing is shown.
void loading_picture_show(const char*) {}


// Waits for the alert boxes.
void alert_open(const void*, std::int32_t) {}
void alert_close() {}

// Waits for the status screen, strategic map and message log: each is done at once.
bool fullscreen_mode_step(std::int32_t) { return true; }

// Waits for the screen layer.
void end_menu_draw(const std::string&, const std::string&) {}

// Wait for the scene's sun and the shadows.
void sun_setup() {}
void player_shadow_create(std::int32_t) {}
void player_shadow_place(const IntPoint3&, const IntEulerAngles&) {}

// Wait for the screen layer's start of the cockpit picture and palette.
void screen_start_cockpit() {}
void screen_start_palette() {}

// Wait for the view, the world render, the cockpit, the target display, the
// radar warning and the message layer: nothing is drawn.
void view_repaint_panels(std::int16_t) {}
void view_apply_mask() {}
void sim_draw_3d_view(std::int16_t) {}
void hud_draw(std::int16_t) {}
void tad_update(std::int16_t) {}
void rwr_draw(std::int16_t) {}
void message_draw(std::int16_t) {}

// Waits for the damage model: the controls pass unchanged.
void damage_degrade_controls(std::int16_t&, std::int16_t&, std::int16_t&, std::int16_t&) {}

// Wait for the cockpit.
void cockpit_warning_lamp(std::int32_t) {}
void cockpit_set_terrain_timer(std::int32_t) {}
