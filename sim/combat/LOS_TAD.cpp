/*
 * Chooses the target for the display from the world objects the player can see on the head-up
 * glass. Drawing and updating work in turn: the render pass stores screen positions and, at its
 * end, tests the line of sight to what was drawn; the next tad_update builds its candidates from
 * those marks. The selection is an index into world_objects, kept with the request for the next
 * target in one state object. The seen mark lives in the draw record itself, not here.
 */
#include "LOS_TAD.h"

#include "ACTOR.h"
#include "MAIN.h"
#include "SIM.h"
#include "SCENE.h"

#include <array>
#include <cstdio>

namespace {

// The glass of the head-up display at 640x480, inset by 4.
constexpr std::int16_t kGlassX = 199, kGlassY = 88, kGlassW = 240, kGlassH = 185;
constexpr std::int16_t kInset = 4;
constexpr std::int16_t kPanelRepaints = 3;

struct TadState {
  // Indices into world_objects, with -1 for none. next_after is the first candidate above the
  // current target, next_before the first of the others.
  std::int16_t current = -1;
  std::int16_t next_after = -1;
  std::int16_t next_before = -1;
  bool request = false;
  std::int16_t redraw = 0;
  bool drawn = false;
  // By world-object index: the screen position of its last drawing.
  std::array<std::int16_t, RANGE_LIST_LIMIT> screen_x{};
  std::array<std::int16_t, RANGE_LIST_LIMIT> screen_y{};
};

TadState& state() {
  static TadState s;
  return s;
}

// Coordinates are halved at a width of 320 but the inset is not. The open area is x 203..434 and y
// 92..268 at 640, and x 103..214 and y 48..131 at 320.
[[nodiscard]] bool inside_glass(std::int16_t x, std::int16_t y) {
  const std::int16_t shift = render_width == 320 ? 1 : 0;
  const std::int16_t left = static_cast<std::int16_t>((kGlassX >> shift) + kInset);
  const std::int16_t top = static_cast<std::int16_t>((kGlassY >> shift) + kInset);
  const std::int16_t right = static_cast<std::int16_t>(((kGlassX + kGlassW) >> shift) - kInset);
  const std::int16_t bottom = static_cast<std::int16_t>(((kGlassY + kGlassH) >> shift) - kInset);
  return x >= left && x < right && y >= top && y < bottom;
}

[[nodiscard]] bool drawn(const DrawRecord& r) { return (r.flags2 & DO2_ON_SCREEN) != 0; }
[[nodiscard]] bool seen(const DrawRecord& r) { return (r.flags & DO_TRACKED) != 0; }
void set_seen(DrawRecord& r, bool on) {
  r.flags = static_cast<std::uint8_t>(on ? (r.flags | DO_TRACKED) : (r.flags & ~DO_TRACKED));
}

[[nodiscard]] bool radar_kind(const WorldObject& o) {
  if (!o.side1()) return false;
  const std::uint8_t k = o.kindClass();
  return k == 4 || k == 5 || k == 6 || k == 9 || k == 10;
}

[[nodiscard]] bool on_glass(std::size_t index) {
  // Objects beyond the limit have no slot in the position arrays, so they can never become
  // targets.
  if (index >= RANGE_LIST_LIMIT) return false;
  return inside_glass(state().screen_x[index], state().screen_y[index]);
}

[[nodiscard]] bool candidate(std::size_t index, const DrawRecord& r, bool cockpit) {
  // The drawn flag is tested first because the stored screen position may date from an earlier
  // drawing.
  return drawn(r) && seen(r) && cockpit && on_glass(index);
}

// Relies on being called in rising index order. With 12 current and candidates 5, 12 and 20, 5
// goes to next_before and 20 to next_after. With 20 current, next_after stays empty and the choice
// wraps to 5. A sole candidate that is already current lands in next_before and so stays selected.
void note_candidate(std::int16_t index) {
  TadState& s = state();
  if (s.current >= 0 && index > s.current) {
    if (s.next_after < 0) s.next_after = index;
  } else if (s.next_before < 0) {
    s.next_before = index;
  }
}

[[nodiscard]] std::int16_t next_choice() {
  const TadState& s = state();
  return s.next_after >= 0 ? s.next_after : s.next_before;
}

[[nodiscard]] bool still_good(std::int16_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= world_objects.size()) return false;
  const WorldObject& o = world_objects[static_cast<std::size_t>(index)];
  const DrawRecord* r = tad_object_record(o);
  // The view can be passed as true because selection runs in the cockpit view alone.
  return r != nullptr && !o.destroyed() && tad_in_range(*r) && candidate(static_cast<std::size_t>(index), *r, true);
}

void select_target() {
  TadState& s = state();
  const std::int16_t before = s.current;
  if (s.current < 0) {
    // With no current target every candidate went to next_before, so the lowest index wins.
    s.current = next_choice();
  } else if (still_good(s.current)) {
    if (s.request && next_choice() >= 0) s.current = next_choice();
  } else {
    s.current = next_choice();
  }
  if (s.current != before) s.redraw = kPanelRepaints;
  // A request is spent even if there was nothing to move on to.
  s.request = false;
}

}  // namespace

void tad_init() { state() = TadState{}; }

void tad_update(std::int16_t frames) {
  TadState& s = state();
  if (frames > s.redraw) s.redraw = frames;
  // Must be cleared before the scan, as note_candidate keeps the first index it is given.
  s.next_after = s.next_before = -1;
  const bool cockpit = sim_view_is_cockpit();
  for (std::size_t i = ACTOR_FIRST_OBJECT; i < world_objects.size(); ++i) {
    WorldObject& o = world_objects[i];
    DrawRecord* r = tad_object_record(o);
    if (r == nullptr || o.destroyed() || !tad_in_range(*r)) continue;
    if (!drawn(*r)) {
      const bool vehicle = o.kindClass() != WO_KIND_STATIC;
      // Vehicles off the screen get their line of sight tested in one frame out of 8, chosen by
      // index: object 13 in frames 5, 13, 21. This spreads the cost of the terrain tests.
      if (vehicle && radar_kind(o) && (i % 8) == (player_frame_count % 8)) {
        set_seen(*r, terrain_line_clear(player_object.position, r->position));
      }
    } else if (candidate(i, *r, cockpit)) {
      note_candidate(static_cast<std::int16_t>(i));
    }
  }
  // In other views the target and a pending request are kept until the cockpit view returns.
  if (!cockpit) return;
  select_target();
  if (s.current < 0 && s.redraw > 0) --s.redraw;
}

void tad_next_target() { state().request = true; }

WorldObject* tad_current_target() {
  const std::int16_t c = state().current;
  // The stored index is checked against the present list. The object may have been destroyed since
  // the last update, so callers test that themselves.
  if (c < 0 || static_cast<std::size_t>(c) >= world_objects.size()) return nullptr;
  return &world_objects[static_cast<std::size_t>(c)];
}

// Static objects carry their own record, the others use their actor's vehicle. Callers must expect
// null.
DrawRecord* tad_object_record(const WorldObject& object) {
  if (object.kindClass() == WO_KIND_STATIC) return object.static_record;
  return actor_vehicle(object);
}

DrawRecord* tad_object_record_by_index(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= world_objects.size()) return nullptr;
  return tad_object_record(world_objects[static_cast<std::size_t>(index)]);
}

bool tad_in_range(const DrawRecord& record) { return approx_dist(player_object.position, record.position) < TAD_RANGE; }

std::string tad_distance_text() {
  const WorldObject* target = tad_current_target();
  const DrawRecord* r = target != nullptr ? tad_object_record(*target) : nullptr;
  if (r == nullptr || target->destroyed() || !tad_in_range(*r)) return {};
  // A distance of 2100 units reads 100M.
  return std::to_string(approx_dist(player_object.position, r->position) / 21) + "M";
}

// Opens a render pass; the drawing calls follow, then tad_render_end. The flag lets the end skip
// its terrain tests when nothing was drawn.
void tad_render_begin() { state().drawn = false; }

void tad_object_drawn(std::int32_t index, std::int16_t screen_x, std::int16_t screen_y) {
  if (index < 0 || index >= RANGE_LIST_LIMIT) return;
  TadState& s = state();
  s.screen_x[static_cast<std::size_t>(index)] = screen_x;
  s.screen_y[static_cast<std::size_t>(index)] = screen_y;
  s.drawn = true;
}

void tad_los_routine(DrawRecord& record) {
  if ((record.flags2 & DO2_ATTACHED) != 0 && drawn(record)) state().drawn = true;
}

void tad_render_end() {
  if (!state().drawn) return;
  for (std::size_t i = ACTOR_FIRST_OBJECT; i < world_objects.size(); ++i) {
    DrawRecord* r = tad_object_record(world_objects[i]);
    if (r == nullptr || (r->flags2 & DO2_ATTACHED) == 0 || !drawn(*r)) continue;
    IntPoint3 top = r->position;
    // Aims at the top of the object, its position raised by its radius, so a low rise that covers
    // its foot does not hide it.
    top.z += r->radius;
    set_seen(*r, terrain_line_clear(player_object.position, top));
  }
}
