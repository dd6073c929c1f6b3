/*
 * Chooses and runs the main view's camera and prepares the screen for it, with its state in one
 * ViewState. set_view_mode saves the camera's own eye, sets up the screen and a routine for the
 * mode, and points the camera at the view's eye; cockpit mode hands the saved eye back.
 * view_update then runs the routine each frame: in external views it sets seek targets, the seeks
 * give the angles, and the eye backs away from its centre. view_repaint_panels redraws the
 * surroundings and records the mode drawn, which set_view_mode checks.
 */
#include "VIEW.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "FINDVIEW.h"
#include "LANG.h"
#include "MAIN.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "SEEK.h"
#include "SIM.h"
#include "TIME.h"
#include "g_bitmap.h"
#include "g_surfac.h"
#include "m_wrap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

std::uint8_t view_ready = 0;
std::uint8_t view_masked = 0;

namespace {

enum class Routine : std::uint8_t { none, side, external, framing };
enum Kind : std::int16_t { KIND_COCKPIT = 0, KIND_SIDE = 1, KIND_EXTERNAL = 3 };

struct Preset {
  std::uint16_t pitch_rate, roll_rate, heading_rate;
  std::int16_t pitch_offset, roll_offset, heading_offset;
  std::int32_t distance;
};
// Entries 0 to 3 serve modes 3 to 6, and entry 4 serves the framing modes. Angles count 65536 to a
// turn, so 16000 is just under a quarter turn and 32000 just under a half.
constexpr std::array<Preset, 5> kPresets{{
    {500, 500, 500, -1000, 0, 32000, 4500},
    {500, 500, 5000, -1000, 0, -16000, 4500},
    {500, 500, 5000, -1000, 0, 16000, 4500},
    {4000, 4000, 4000, -1000, 0, 0, 4500},
    {4000, 4000, 4000, -1000, 0, 0, 50},
}};
constexpr std::int16_t kPanelRepaints = 3;
constexpr std::int32_t kClearance = 200;
constexpr std::int32_t kNoseDownStep = 32;
constexpr std::int32_t kNoseDownLimit = 16384 / kNoseDownStep;  // a quarter turn at most
constexpr std::uint32_t kTitleFirst = 1099, kTitleSuffix = 1109;
constexpr std::size_t kTitleLength = 56;

struct ViewState {
  std::int16_t mode = 0;
  // -1 matches no mode, so after a reset even mode 0 is accepted.
  std::int16_t last_drawn = -1;
  std::int16_t kind = KIND_COCKPIT;
  std::int16_t panel = 1;
  Routine routine = Routine::none;
  EyeRecord eye;
  Kr_CAM* camera = nullptr;
  // The eye the camera had before a view with its own eye took over. It is borrowed and must
  // outlive that view, which also takes its centre from it.
  EyeRecord* saved_eye = nullptr;
  DynamicObject* followed = nullptr;
  WorldObject* target = nullptr;
  bool reverse = false;
  SeekState pitch, roll, heading;
  std::int16_t pitch_offset = 0, roll_offset = 0, heading_offset = 0;
  std::int32_t distance = 4500;
  std::int32_t distance_target = 4500;
  std::int16_t repaint = 0;
  GFXBitmap* side = nullptr;
  std::string title;
};

ViewState& view() {
  static ViewState v;
  return v;
}

void clear_seeks() {
  ViewState& v = view();
  v.pitch = v.roll = v.heading = SeekState{};
}

// The rates must be in place before seek_value2_init runs. Offsets and distance are overwritten
// too, which drops what the mouse or view_crash_distance had set.
void load_preset(std::size_t n) {
  ViewState& v = view();
  const Preset& p = kPresets[n];
  const std::uint16_t rates[3] = {p.pitch_rate, p.roll_rate, p.heading_rate};
  SeekState* seeks[3] = {&v.pitch, &v.roll, &v.heading};
  for (std::size_t i = 0; i < 3; ++i) {
    seeks[i]->maxRate = rates[i];
    seeks[i]->shift = 2;
    seek_value2_init(*seeks[i]);
  }
  v.pitch_offset = p.pitch_offset;
  v.roll_offset = p.roll_offset;
  v.heading_offset = p.heading_offset;
  v.distance = p.distance;
}

// Puts each seek on its target with no rate left, so a new external view starts in place instead
// of swinging in. The targets must be set first, so enter_external calls run_routine before this.
void jump_seeks() {
  ViewState& v = view();
  for (SeekState* s : {&v.pitch, &v.roll, &v.heading}) {
    s->current = s->target;
    s->rate = 0;
  }
}

[[nodiscard]] std::int16_t angle16(std::int32_t a) { return wrap::low16(a); }

// Modes 3 and 6 add the followed object's pitch; the others hold a fixed pitch. Sums wrap at 16
// bits: heading 30000 plus offset 16000 is 46000, stored as -19536, the same direction.
void external_routine() {
  ViewState& v = view();
  const IntEulerAngles& f = v.followed != nullptr ? v.followed->angles : v.eye.angles;
  const bool relative_pitch = v.mode == 3 || v.mode == 6;
  v.pitch.target = relative_pitch ? static_cast<std::int16_t>(angle16(f.pitch) + v.pitch_offset) : v.pitch_offset;
  v.heading.target = static_cast<std::int16_t>(angle16(f.heading) + v.heading_offset);
  v.roll.target = 0;
  v.distance_target = v.distance;
}

// The eye takes the object's position and angles unchanged; the quarter turn to the side comes
// from view_set_heading.
void side_routine() {
  ViewState& v = view();
  if (v.followed == nullptr) return;
  v.eye.position = v.followed->position;
  v.eye.angles = v.followed->angles;
}

void framing_routine() {
  ViewState& v = view();
  if (v.target == nullptr || v.followed == nullptr) return;
  IntEulerAngles angles;
  std::int32_t distance = 0;
  (void)find_view_point(actor_position(*v.target), v.followed->position, distance, v.eye.position, angles,
                        v.reverse);
  v.pitch.target = angle16(angles.pitch);
  v.roll.target = angle16(angles.roll);
  v.heading.target = angle16(angles.heading);
  v.distance_target = distance;
  // A destroyed target alone does not end the view: the eye must also be more than 9000 from the
  // player.
  if (approx_dist(v.eye.position, player_object.position) > 9000 && v.target->destroyed())
    sim_request_cockpit_view();
}

void run_routine() {
  switch (view().routine) {
    case Routine::side: side_routine(); break;
    case Routine::external: external_routine(); break;
    case Routine::framing: framing_routine(); break;
    case Routine::none: break;
  }
}

void external_frame() {
  screen_fill_mode = 1;
  screen_fill_colour = screen_line_colour = 0;
  screen_draw_rect(0, 0, render_width, render_height);
  screen_build_mask(screen_output);
}

void draw_side_picture(bool mirrored) {
  const GFXBitmap* side = view().side;
  if (side == nullptr) return;
  screen_draw_bitmap(side, 0, static_cast<std::int16_t>(render_height - side->getHeight()), mirrored ? 1 : 0);
}

[[nodiscard]] std::int16_t side_height() { return view().side != nullptr ? static_cast<std::int16_t>(view().side->getHeight()) : 0; }

void enter_cockpit(Kr_CAM& camera) {
  ViewState& v = view();
  v.kind = KIND_COCKPIT;
  if (screen_memory != nullptr) screen_work = screen_memory;
  screen_target = screen_output;
  // Masking and clipping go off before the copy, and masking comes back only once the new mask is
  // built.
  screen_set_masked(false);
  screen_clip(false);
  screen_copy_from_work(0, 0, render_width, render_height);
  screen_build_mask(screen_memory);
  view_masked = 1;
  screen_set_masked(true);
  if (v.routine != Routine::none) {
    camera.eye = v.saved_eye;
    v.routine = Routine::none;
  }
  v.panel = 1;
}

void enter_side(std::int16_t mode) {
  ViewState& v = view();
  v.kind = KIND_SIDE;
  v.routine = Routine::side;
  side_routine();
  v.panel = 1;
  screen_fill_colour = screen_line_colour = 0;
  screen_clip(false);
  screen_fill_mode = 1;
  screen_target = screen_output;
  // With a render height of 200 and a picture 60 high, this fills 140 rows and the picture starts
  // at row 140. Both must be drawn before the mask is built from the output.
  screen_draw_rect(0, 0, render_width, static_cast<std::int16_t>(render_height - side_height()));
  draw_side_picture(mode == 1);
  screen_build_mask(screen_output);
  view_masked = 1;
}

void enter_external(std::int16_t mode, WorldObject* target) {
  ViewState& v = view();
  v.kind = KIND_EXTERNAL;
  const bool framing = mode >= VIEW_VICTIM;
  if (framing) {
    v.reverse = mode == 9;
    v.target = target;
    load_preset(4);
  } else {
    load_preset(static_cast<std::size_t>(mode - 3));
  }
  v.routine = framing ? Routine::framing : Routine::external;
  run_routine();
  screen_target = screen_output;
  external_frame();
  if (view_ready != 0) view_masked = 1;
  jump_seeks();
  v.panel = 0;
}

void mouse_adjustment() {
  ViewState& v = view();
  std::int32_t x = 0, y = 0;
  read_mouse_position(x, y);
  // Maps the mouse to -128..127 around the middle: at width 320, x 160 gives 0 and x 319 gives
  // 127. A width of 0 gives 0 and avoids the division.
  std::int32_t mx = render_width > 0 ? x * 256 / render_width - 128 : 0;
  std::int32_t my = render_height > 0 ? y * 256 / render_height - 128 : 0;
  if (mouse_button_down(1)) {
    v.distance = std::clamp(v.distance + frame_scale_trunc(wrap::low16(my * 4)), 4500, 18000);
    return;
  }
  mx /= 2;
  my /= 2;
  const auto increment = [](std::int32_t m) {
    return std::clamp<std::int32_t>(frame_scale_trunc(wrap::low16(m * 16)), -4000, 4000);
  };
  // Heading may go right round and wraps at 16 bits, while pitch stops at 16000, short of the
  // 16384 of a quarter turn.
  v.heading_offset = wrap::low16(v.heading_offset + increment(mx));
  v.pitch_offset = static_cast<std::int16_t>(std::clamp(v.pitch_offset + increment(my), -16000, 16000));
}

// The eye backs away from where it stands along its angles.
void back_off(const IntPoint3& from) {
  ViewState& v = view();
  v.eye.position = from;
  move_along_angles(v.eye.position, v.eye.angles, -v.distance_target);
}

// Without a name string the title is empty, so the suffix does not stand alone. Name and suffix
// together are cut to 56 characters.
[[nodiscard]] std::string title_of(std::int16_t mode) {
  char name[64] = {}, suffix[16] = {};
  if (load_local_string(kTitleFirst + static_cast<std::uint32_t>(mode), name, sizeof name) == 0) return {};
  (void)load_local_string(kTitleSuffix, suffix, sizeof suffix);
  std::string t = std::string(name) + suffix;
  if (t.size() > kTitleLength) t.resize(kTitleLength);
  return t;
}

}  // namespace

std::int16_t set_view_mode(std::int16_t mode, Kr_CAM& camera, DynamicObject* followed, WorldObject* target) {
  ViewState& v = view();
  screen_repaint_buffers();
  if (mode < 0 || mode >= VIEW_MODES || mode == v.last_drawn) return 0;
  v.mode = mode;
  v.followed = followed;
  // Saves the eye only while the camera still has its own. Between two external views camera.eye
  // already points at v.eye, and saving that would lose the eye the cockpit needs back.
  if (v.routine == Routine::none) {
    v.camera = &camera;
    v.saved_eye = camera.eye;
    clear_seeks();
  }
  if (mode == VIEW_COCKPIT) {
    enter_cockpit(camera);
    return 1;
  }
  if (mode <= 2) enter_side(mode);
  else enter_external(mode, target);
  camera.eye = &v.eye;
  return 1;
}

void view_update() {
  ViewState& v = view();
  if (v.routine == Routine::none) return;
  if (v.routine != Routine::side && (mouse_button_down(0) || mouse_button_down(1))) mouse_adjustment();
  // Each frame starts from the saved eye, because back_off moved v.eye away last frame and the
  // distance would otherwise add up.
  const IntPoint3 from = v.saved_eye != nullptr ? v.saved_eye->position : v.eye.position;
  v.eye.position = from;
  run_routine();
  if (v.routine == Routine::side) return;
  v.eye.angles = {seek_value2_scaled(v.pitch) & 0xFFFF, seek_value2_scaled(v.roll) & 0xFFFF,
                  seek_value2_scaled(v.heading) & 0xFFFF};
  const IntPoint3 centre = v.eye.position;
  back_off(centre);
  // While the eye is less than 200 above the ground, the pitch drops by 32 and the eye is placed
  // again from centre, so its distance is kept. The loop gives up after 512 steps, even if the eye
  // is still too low.
  for (std::int32_t i = 0; i < kNoseDownLimit && ground_height(v.eye.position) + kClearance > v.eye.position.z; ++i) {
    v.eye.angles.pitch = (v.eye.angles.pitch - kNoseDownStep) & 0xFFFF;
    back_off(centre);
  }
}

std::int16_t view_mode() { return view().mode; }
bool view_is_interior() { return view().mode <= 2; }
bool view_is_cockpit() { return view().routine == Routine::none; }
std::int16_t view_panel_flag() { return view().panel; }
std::int16_t view_distance() { return static_cast<std::int16_t>(std::min(view().distance, 32767)); }
const EyeRecord& view_eye() { return view().eye; }
std::int16_t view_pitch_offset() { return view().pitch_offset; }
std::int16_t view_heading_offset() { return view().heading_offset; }

// The first call after a mode change sets three repaints, whatever count says. Later calls can
// raise the number left but not lower it: with 1 left, count 3 gives 3 and count 0 keeps 1. Each
// call that paints uses one up.
void view_repaint_panels(std::int16_t count) {
  ViewState& v = view();
  if (v.mode != v.last_drawn) {
    v.last_drawn = v.mode;
    v.title = title_of(v.mode);
    v.repaint = kPanelRepaints;
  } else {
    v.repaint = std::max(v.repaint, count);
  }
  if (v.repaint <= 0) return;
  --v.repaint;
  switch (v.mode) {
    case VIEW_COCKPIT:
      screen_set_masked(false);
      if (screen_memory != nullptr) screen_work = screen_memory;
      screen_work = screen_output;
      screen_target = screen_output;
      view_masked = 1;
      break;
    case 1: draw_side_picture(true); break;
    case 2: draw_side_picture(false); break;
    default:
      if (view_ready == 0) view_masked = 0;
      screen_fill_colour = screen_line_colour = 0;
      screen_clip(false);
      screen_fill_mode = 1;
      screen_target = screen_output;
      // The band under the external view's menu bar, given upside down in
      // the stored layout: from 200 down to 421.
      screen_draw_rect(0, 200, 320, 221);
      break;
  }
}

void view_set_heading(Kr_CAM& camera) {
  const std::int16_t m = view().mode;
  // -16384 masked to 16 bits is 49152, a quarter turn the other way from 16384.
  camera.view_angles.heading = m == 1 ? 16384 : (m == 2 ? -16384 & 0xFFFF : 0);
}

void view_apply_mask() { screen_set_masked(view_masked != 0); }

const char* view_title() { return view().title.c_str(); }

void view_crash_distance() { view().distance = 10000; }

void view_load() {
  if (view().side == nullptr) view().side = screen_load_bitmap("side.dib");
}

void view_free() {
  screen_free_bitmap(view().side);
  view().side = nullptr;
}

// The side picture is carried over the reset; without its pointer view_free could not free it.
void view_reset() {
  GFXBitmap* side = view().side;
  view() = ViewState{};
  view().side = side;
  view_masked = 0;
}
