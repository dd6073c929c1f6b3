#pragma once
// The radar's line of sight to enemy units (the seen flag of their vehicle
// records) and the target display: the designated target among the units
// drawn and seen inside the head-up display's glass, cycled by the player.

#include "WORLD.h"

#include <cstdint>
#include <string>

inline constexpr std::int32_t TAD_RANGE = 24599;

// Mission start: no target, nothing drawn.
void tad_init();
// Once per simulation step; frames: the panel repaints still owed.
void tad_update(std::int16_t frames);
// The player's next-target key.
void tad_next_target();
// The designated world object, or null.
[[nodiscard]] WorldObject* tad_current_target();
// The object's vehicle record, its static record (kind 7), or null.
[[nodiscard]] DrawRecord* tad_object_record(const WorldObject& object);
[[nodiscard]] DrawRecord* tad_object_record_by_index(std::int32_t index);
// True when the record lies nearer the player than TAD_RANGE.
[[nodiscard]] bool tad_in_range(const DrawRecord& record);
// The designated target's distance as "<n>M", empty when there is none.
[[nodiscard]] std::string tad_distance_text();

// The world render's callbacks: before a render; for each attached record
// drawn (its routine), with the screen position; after the render.
void tad_render_begin();
void tad_object_drawn(std::int32_t index, std::int16_t screen_x, std::int16_t screen_y);
void tad_los_routine(DrawRecord& record);
void tad_render_end();
