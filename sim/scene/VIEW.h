#pragma once
// What the main 3-D view shows: the cockpit, two side views with the side
// panel picture, four external views that follow the player with smooth
// seeks, and three views framing the player with another object; the
// screen set-up and repaint of each kind, and the mouse's hold on the
// external camera.

#include "DUMMY.h"
#include "WORLD.h"

#include <cstdint>

inline constexpr std::int16_t VIEW_COCKPIT = 0;
inline constexpr std::int16_t VIEW_REAR = 6;
inline constexpr std::int16_t VIEW_VICTIM = 7;
inline constexpr std::int16_t VIEW_ENGAGEMENT = 8;
inline constexpr std::int16_t VIEW_MODES = 10;

// Set by the frame loop once the first frame has run.
extern std::uint8_t view_ready;
// The 3-D view is drawn through the screen mask.
extern std::uint8_t view_masked;

// Switches to a mode (0..9) with the camera record, the followed record and,
// for the framing modes, the target. 0 when the mode is the one whose frame
// was drawn last (nothing happens), else 1.
std::int16_t set_view_mode(std::int16_t mode, Kr_CAM& camera, DynamicObject* followed, WorldObject* target);
// Once a frame: the external camera follows its object.
void view_update();
[[nodiscard]] std::int16_t view_mode();
[[nodiscard]] bool view_is_interior();
[[nodiscard]] bool view_is_cockpit();
// 1 in the cockpit and side views (the head-up display reads it).
[[nodiscard]] std::int16_t view_panel_flag();
// Redraws the frame of the view's kind for count frames (at least).
void view_repaint_panels(std::int16_t count);
// The camera's view heading: a quarter turn in the side views, else 0.
void view_set_heading(Kr_CAM& camera);
void view_apply_mask();
// The title of the mode drawn last ("FRONT VIEW"), empty for the cockpit and side views.
[[nodiscard]] const char* view_title();
// At the player's crash: the external camera backs off to 10000.
void view_crash_distance();
[[nodiscard]] std::int16_t view_distance();
// The external camera's pitch and heading offsets, as the mouse turned them.
[[nodiscard]] std::int16_t view_pitch_offset();
[[nodiscard]] std::int16_t view_heading_offset();
// The view's own eye (what external views look from).
[[nodiscard]] const EyeRecord& view_eye();
// The mission's side panel picture.
void view_load();
void view_free();
// A new mission: cockpit, no routine, seeks cleared.
void view_reset();
