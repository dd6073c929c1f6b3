#pragma once
// The simulation's conductor: the mission start (load order, the player's
// aircraft, the shape set), the frame (world step, drawing, pacing), the
// command keys, the full-screen modes, the player's step with ground contact
// and crash, and the mission score.

#include "DUMMY.h"
#include "WORLD.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The frame's input record.
struct SimInput {
  std::uint8_t key = 0;
  std::uint8_t buttons = 0;  // 16 button 1, 32 button 2, 64/128 rudder left/right
  std::int16_t x = 0, y = 0;  // stick, -127..127
};

using FrameCallback = void (*)();
struct FrameInput;

// ---- module state (for the modules that read it and for tests) ----
extern SimInput sim_input;
extern std::int16_t sim_goes_on;  // 0 ends the frame loop
extern std::int16_t throttle;     // 0..256
extern std::int16_t gear_motion;  // -1 none, 1 raising, 0 lowering
extern std::int16_t player_down;
extern std::int16_t rudder_input;
extern std::int16_t crash_countdown;
extern std::int16_t second_explosion_threshold;
extern std::int32_t end_countdown;
extern std::uint8_t cannon_trigger;
extern std::uint8_t weapon_release;
extern std::int16_t selected_slot;  // 0..9
extern std::uint8_t colour_cycling;
extern std::uint8_t stall_flag;
extern std::int16_t hit_shake;
extern std::int16_t ground_warning_counter;
extern std::uint16_t player_shape;  // the shape list's player aircraft index
extern std::uint32_t player_frame_count;  // player steps since the mission start
extern std::string end_menu_lines[2];
extern EyeRecord player_eye;
extern Kr_CAM main_camera;

inline constexpr std::int16_t CRASH_COUNTDOWN_START = 10240;
inline constexpr std::int32_t END_COUNTDOWN_START = 13000;
inline constexpr std::int32_t WHEEL_HEIGHT = 154;
inline constexpr std::int32_t GROUND_START_HEIGHT = 67;
inline constexpr std::int32_t CRASH_HEIGHT = 354;
inline constexpr std::size_t GEAR_COUNTER = 7;  // the player's gear frame counter

// The mission start in its load order.
void sim_start();
// The mission end: cockpit and view released, results stored, sound closed.
void sim_stop();
// Stores the input, switches to a requested callback, runs it; the goes-on word.
std::int16_t sim_run_frame(std::uint8_t key, std::uint8_t buttons, std::int16_t x, std::int16_t y);
// The program frame's call: one frame of the polled input; false when the mission ends.
bool sim_run_frame(const FrameInput& frame);
// Shows the scenario's opening text pages.
void opening_text();
// One simulation frame, the flight callback.
void sim_frame();
// Requests a frame callback; with items opens that modal box.
void sim_set_mode(FrameCallback callback, const void* box_items, std::int32_t item_count);
[[nodiscard]] FrameCallback sim_current_callback();
// The command keys of the frame's key byte; true when the view changed.
bool sim_key_command(std::uint32_t flags);
// The world step; true when the view changed since the last one.
bool sim_step();
// The player's aircraft: time, ground contact, controls, crash, bounds.
void sim_player_step();
void sim_player_init();
void sim_crash();
void sim_crash_countdown();
void sim_ground_warning();
void sim_render_frame(std::int16_t repaint_count, bool present);
void sim_refresh_screen();
// The score of a mission (points already moved by the threat step).
[[nodiscard]] std::int32_t mission_score(std::int32_t points, std::int32_t destroyed_value, std::int32_t total_value,
                                         bool crashed, bool one_loss, bool several_losses);
// 1 when the gear frame is 1 or below, 0 when 5 or above, else the gear motion word.
[[nodiscard]] std::int16_t sim_gear_position();
void sim_set_gear_motion(std::int16_t w);
[[nodiscard]] std::int16_t shape_kind(std::int32_t index);
void sim_request_cockpit_view();
void sim_start_hit_shake();
// True unless the launch block's Q17 word switches damage off.
[[nodiscard]] bool sim_damage_on();
// The current view: the cockpit is mode 0; a change goes to the view module.
[[nodiscard]] bool sim_view_is_cockpit();
[[nodiscard]] std::int16_t sim_view_mode();
bool sim_set_view_mode(std::int16_t mode);
// A point in the player aircraft's axes (x right, y forward, z up) turned
// into world axes by its attitude.
[[nodiscard]] IntPoint3 player_body_to_world(const IntPoint3& body);

// ---- the shape list ----
struct ShapeList {
  std::uint16_t player = 0;
  std::vector<std::int16_t> kinds;
  std::vector<std::string> names;
};
// Decodes a shape list file; false (out empty) when a count, offset or
// name runs outside the file.
bool shape_list_decode(std::span<const std::uint8_t> file, ShapeList& out);
// Reads the list and loads each named shape from "shapes.vol" into shape
// set 0. A missing or unreadable entry ends in "System Assert" (SIM 2395).
void load_shape_set(std::int32_t set, const char* list_file);

// The frame callbacks of the full-screen modes.
void sim_mode_status();
void sim_mode_map();
void sim_mode_log();
void sim_mode_preferences();
void sim_mode_end_menu();
