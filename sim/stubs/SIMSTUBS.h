#pragma once
// Calls the mission code makes into areas that are not built yet. Each
// stand-in in SIMSTUBS.cpp names what it waits for; when the area lands its
// header replaces the declaration here.

#include "DUMMY.h"
#include "WORLD.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- cockpit, messages, radar warning, view ----
void message_init();
void message_tick();
// Posts an important message with its line count and extra code.
void message_post(const char* text, std::int32_t lines, std::int32_t extra);
// Adds a text line to the message history.
void message_history_add(const char* line);
// Shows one text page (lines already expanded) and, after the last, waits for a key.
void text_box_page(const std::vector<std::string>& lines);
void text_box_wait();
void hud_load();
void hud_free();
void rwr_init();
void rwr_clear();
// A contact of a kind for the radar-warning display (recorded in the trace).
bool rwr_add_contact(const DrawRecord& object, std::int32_t kind);
// Posts the string of that id, not important (recorded in the trace).
void message_post_string(std::int32_t string_id);
// One of count strings from first, picked with a 12-bit random value.
void context_message(std::int32_t first, std::int32_t count);


// ---- screen (waits for the screen layer's picture loader) ----
// Shows a full-screen picture ("splash1") as the loading picture.
void loading_picture_show(const char* name);

// ---- modal boxes ----
void alert_open(const void* items, std::int32_t count);
void alert_close();
// One step of a full-screen mode (status, map, log); true when it is done.
bool fullscreen_mode_step(std::int32_t mode);
// The screen layer's frame pieces.
void end_menu_draw(const std::string& first, const std::string& second);

// ---- mission start pieces of later areas ----
// Output target, clear, flip, masked and clipping off, back buffer, "cp.bmp".
void screen_start_cockpit();
// The start palette with translucency 0, and the software cursor.
void screen_start_palette();

// ---- frame pieces of later areas ----
void hud_draw(std::int16_t repaint_count);
void rwr_draw(std::int16_t repaint_count);
void message_draw(std::int16_t repaint_count);
// The cockpit's ground-warning lamp (bitmap 7 or 8 of the cockpit art at 162, 368).
void cockpit_warning_lamp(std::int32_t bitmap);
void cockpit_set_terrain_timer(std::int32_t value);
