/*
 * Runs a mission: sim_start sets up the modules, sim_run_frame runs one frame through the current
 * mode's callback, and sim_stop closes down. In flight the callback is sim_frame, which steps the
 * world unless the simulation is paused and then draws it; menus and full-screen pages are other
 * callbacks, switched by sim_set_mode. Input travels through sim_input and the latches
 * cannon_trigger and weapon_release. The player's state is shared as file-level variables, and
 * player_down with crash_countdown carries a crash from first contact to the end of the mission.
 */
#include "SIM.h"

#include "AMATH.h"
#include "COLOR.h"
#include "DOBJ.h"
#include "ENHANCE.h"
#include "INPUT.h"
#include "MAIN.h"
#include "ACTOR.h"
#include "ATTACK.h"
#include "NPC_NPC.h"
#include "KRNEW.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "SHADOW.h"
#include "SIMSTUBS.h"
#include "SKY.h"
#include "DAMAGE.h"
#include "DEGRADE.h"
#include "FLARE.h"
#include "GFORCE.h"
#include "GUN.h"
#include "LOS_TAD.h"
#include "PLAYERW.h"
#include "PWEAPONS.h"
#include "PYRO.h"
#include "TRACE.h"
#include "VIEW.h"
#include "SNARIO.h"
#include "STUBS.h"
#include "SX_NEW.h"
#include "TIME.h"
#include "VOLUME.h"
#include "kr_base.h"
#include "kr_tex.h"
#include "m_wrap.h"
#include "platform/files.h"
#include "volstrm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

SimInput sim_input;
std::int16_t sim_goes_on = 0;
std::int16_t throttle = 0;
std::int16_t gear_motion = -1;
std::int16_t player_down = 0;
std::int16_t rudder_input = 0;
std::int16_t crash_countdown = 0;
std::int16_t second_explosion_threshold = 8960;
std::int32_t end_countdown = END_COUNTDOWN_START;
std::uint8_t cannon_trigger = 0;
std::uint8_t weapon_release = 0;
std::int16_t selected_slot = 0;
std::uint8_t colour_cycling = 1;
std::uint8_t stall_flag = 0;
std::int16_t hit_shake = 0;
std::int16_t ground_warning_counter = 0;
std::uint16_t player_shape = 0;
std::uint32_t player_frame_count = 0;
std::string end_menu_lines[2];
EyeRecord player_eye;
Kr_CAM main_camera;

namespace {

// Virtual-key codes of the command keys.
enum Key : std::uint8_t {
  KEY_BACKSPACE = 0x08, KEY_TAB = 0x09, KEY_ENTER = 0x0D, KEY_ESC = 0x1B,
  KEY_PAD_PLUS = 0x6B, KEY_PAD_MINUS = 0x6D, KEY_F1 = 0x70, KEY_F7 = 0x76, KEY_F8 = 0x77, KEY_F9 = 0x78,
  KEY_F11 = 0x7A, KEY_F12 = 0x7B, KEY_SEMICOLON = 0xBA, KEY_OPEN_BRACKET = 0xDB, KEY_CLOSE_BRACKET = 0xDD,
};

constexpr std::int32_t kLineShapeEntry = 2395;
constexpr std::int32_t kLineShapeList = 2390;  // a list whose names run outside the file
constexpr std::int16_t kThrottleStep = 30;
// Throttle settings for keys 1 to 9, from idle to the full 256.
constexpr std::int16_t kThrottleKeys[9] = {0, 43, 86, 128, 160, 184, 208, 232, 256};
// The position in this table is the slot number, so H selects slot 0 and the semicolon key slot 9.
constexpr char kSlotKeys[10] = {'H', 'J', 'E', 'R', 'U', 'T', 'L', 'Y', 'K', static_cast<char>(KEY_SEMICOLON)};

FrameCallback current_callback = nullptr;
// Takes the place of current_callback at the start of the next sim_run_frame; null means no change
// is pending.
FrameCallback requested_callback = nullptr;
bool view_changed = false;
bool box_opened = false;
bool skip_player_step = false;
bool cockpit_view_requested = false;
bool crash_started = false;
// Set while the wheels touch level ground, so the touchdown sound plays once per landing and not
// on each frame of rolling.
std::uint8_t touchdown_latch = 0;
std::uint8_t previous_buttons = 0;
std::int16_t panel_repaint = 0;
FlightObject flight_object;
FixedRotation player_rotation;

bool running() { return sim_running != 0; }

// The effects of the table, played through the simulator's effect manager,
// not positioned.
void sound_effect_play(std::uint32_t effect) { (void)sound_effects().play(effect); }

// The ground warning's effect at volume 0.7, started again whenever it has
// finished while the warning holds.
SoundHandle warning_playing = SOUND_NONE;
void warning_sound(bool on) {
  constexpr std::uint32_t kWarningEffect = 22;
  SFX& sfx = sound_effects();
  if (!on) {
    if (warning_playing != SOUND_NONE) sfx.stop(warning_playing);
    warning_playing = SOUND_NONE;
    return;
  }
  // A handle whose effect has finished falls through and is replaced by a new one, which needs its
  // volume set again.
  if (warning_playing != SOUND_NONE && !sfx.isDone(warning_playing)) return;
  warning_playing = sfx.play(kWarningEffect);
  sfx.setVolume(warning_playing, 0.7f);
}

std::int32_t surface_under(const IntPoint3& point, bool& on_object) {
  on_object = false;
  return ground_height(point);
}

void set_player_down() { player_down = 1; }

void copy_player_to_eye() {
  player_eye.position = player_object.position;
  player_eye.angles = player_object.angles;
}

// Grows the counters when the shape has too few sequences, so the reference is valid. Any later
// resize or reassignment of the counters can invalidate it, so callers use it at once.
std::uint8_t& gear_frame() {
  if (player_object.counters.size() <= GEAR_COUNTER) player_object.counters.resize(GEAR_COUNTER + 1, 0);
  return player_object.counters[GEAR_COUNTER];
}

void return_to_flight() {
  sim_refresh_screen();
  sim_set_mode(sim_frame, nullptr, 0);
}

// Both numbers must lie in 1210 to 1213, because they index the table directly after 1210 is
// subtracted.
void open_end_menu(std::int32_t first_string, std::int32_t second_string) {
  static const char* const kTexts[] = {"THE BATTLE IS OVER.", "DO YOU WISH TO:", "THE MISSION IS NOT COMPLETE!",
                                       "QUITTING NOW LEAVES ALLIES AT RISK!"};
  end_menu_lines[0] = kTexts[first_string - 1210];
  end_menu_lines[1] = kTexts[second_string - 1210];
  sim_refresh_screen();
  sim_set_mode(sim_mode_end_menu, nullptr, 0);
}

// The first sim_step after the page closes leaves out the player's step.
void enter_mode(FrameCallback mode) {
  skip_player_step = true;
  sim_set_mode(mode, nullptr, 0);
}

// Only the sign of delta counts; the step is 30. A step that would leave 0 to 256 is dropped
// rather than shortened: 226 rises to 256, but 240 stays at 240.
void change_throttle(std::int16_t delta) {
  if (delta < 0 && throttle >= kThrottleStep) throttle = static_cast<std::int16_t>(throttle - kThrottleStep);
  if (delta > 0 && throttle <= 256 - kThrottleStep) throttle = static_cast<std::int16_t>(throttle + kThrottleStep);
}

void select_slot(std::int16_t slot) {
  selected_slot = slot;
  (void)playerw_select(slot);
}

// Acts only at the two end frames, 1 (down) and 5 (up). While the gear is between them the key
// does nothing, so a movement under way can't be reversed.
void toggle_gear() {
  const std::uint8_t frame = gear_frame();
  if (frame == 1) {
    gear_motion = 1;
    sound_effect_play(3);
  } else if (frame == 5) {
    gear_motion = 0;
    sound_effect_play(4);
  }
}

// The key byte's command; true when the view changed.
bool dispatch_key(std::uint8_t key) {
  // Slot keys are tested before the other commands, so a letter in that table can't be used in the
  // switch below. Both sides are converted to char, so that the semicolon key's 0xBA matches even
  // where char is signed.
  const auto slot = std::find(std::begin(kSlotKeys), std::end(kSlotKeys), static_cast<char>(key));
  if (slot != std::end(kSlotKeys)) {
    select_slot(static_cast<std::int16_t>(slot - std::begin(kSlotKeys)));
    return false;
  }
  if (key >= '1' && key <= '9') {
    throttle = kThrottleKeys[key - '1'];
    return false;
  }
  // F1 to F7 select view modes 0 to 6.
  if (key >= KEY_F1 && key <= KEY_F7) {
    (void)sim_set_view_mode(static_cast<std::int16_t>(key - KEY_F1));
    return true;
  }
  switch (key) {
    case 'P': input_toggle_pause(); return false;
    case 'Q':
    case KEY_ESC: {
      std::int16_t points = 0;
      // The wording depends on the objectives at this moment; points is needed for the call but
      // not used.
      if (objectives_update(points)) open_end_menu(1210, 1211);
      else open_end_menu(1212, 1213);
      return true;
    }
    case 'G': if (running()) toggle_gear(); return false;
    case 'F': if (running()) (void)flare_release(); return false;
    case 'C': if (running()) (void)chaff_release(); return false;
    case KEY_BACKSPACE: if (running()) weapon_release = 1; return false;
    case KEY_TAB: tad_next_target(); return false;
    // Adding 9 modulo 10 steps back without going negative: slot 0 wraps to slot 9.
    case KEY_OPEN_BRACKET: if (running()) select_slot(static_cast<std::int16_t>((selected_slot + 9) % 10)); return false;
    case KEY_CLOSE_BRACKET: if (running()) select_slot(static_cast<std::int16_t>((selected_slot + 1) % 10)); return false;
    case KEY_F8: playerw_weapon_view(); return true;
    case KEY_F9:
      if (WorldObject* target = tad_current_target()) (void)set_view_mode(VIEW_ENGAGEMENT, main_camera, &player_object, target);
      return true;
    case KEY_PAD_MINUS: if (running()) change_throttle(-1); return false;
    case KEY_PAD_PLUS: if (running()) change_throttle(1); return false;
    case KEY_F11:
    case KEY_F12: (void)save_preferences(current_preferences(), current_switches(), false); return false;
    case 'S': enter_mode(sim_mode_status); return true;
    case 'M': enter_mode(sim_mode_map); return true;
    case 'D': enter_mode(sim_mode_log); return true;
    default: return false;
  }
}

// The cannon follows its button while it is held, but a weapon goes on the release of the second
// button. The previous state is recorded even when paused, so a button let go during a pause does
// not fire a weapon afterwards.
void update_button_latches() {
  const std::uint8_t b = sim_input.buttons;
  cannon_trigger = (running() && (b & INPUT_FIRE) != 0) ? 1 : 0;
  if (running() && (previous_buttons & INPUT_SECOND) != 0 && (b & INPUT_SECOND) == 0) weapon_release = 1;
  previous_buttons = b;
}

// The player's state after its step, for whole-run traces (Q17_REPORT).
void report_player_step() {
  const FlightState& state = player_flight();
  const IntPoint3& at = player_object.position;
  const IntEulerAngles& angles = player_object.angles;
  report_line("FLIGHT " + std::to_string(player_frame_count) + " x=" + std::to_string(at.x) + " y=" +
              std::to_string(at.y) + " z=" + std::to_string(at.z) + " pitch=" + std::to_string(angles.pitch) +
              " roll=" + std::to_string(angles.roll) + " heading=" + std::to_string(angles.heading) +
              " speed=" + std::to_string(state.velocity.y) + " throttle=" + std::to_string(throttle) +
              " flags=" + std::to_string(state.flags) + " down=" + std::to_string(player_down));
}

// The combat events of the step, for whole-run traces (Q17_REPORT).
std::size_t combat_events_reported = 0;
// Reports only the entries added since the last call. The counter is an index into the log, so
// clearing the log requires resetting it too, as sim_start does.
void report_combat_events() {
  const std::vector<CombatEvent>& log = combat_log();
  for (; combat_events_reported < log.size(); ++combat_events_reported) {
    const CombatEvent& e = log[combat_events_reported];
    report_line("COMBAT " + std::to_string(player_frame_count) + " " + e.what + " " + std::to_string(e.a) + " " +
                std::to_string(e.b) + " x=" + std::to_string(e.at.x) + " y=" + std::to_string(e.at.y) +
                " z=" + std::to_string(e.at.z));
  }
}

// The shape list's words at a checked offset.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  // Low byte first; the caller must have checked that at + 1 lies inside the span.
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

// ---- start and stop ---------------------------------------------------------------------

void sim_start() {
  warning_playing = SOUND_NONE;
  time_init();
  time_set_base(NOMINAL_FRAME_TICKS);
  world_reset();
  combat_log().clear();
  combat_events_reported = 0;
  scenario_load();
  actor_init();
  message_init();
  hud_load();
  kr_register_classes();
  krnew_sun_setup();
  scene_setup(mission);
  // Sets both shape_set and player_shape, so it has to come before the shadow's radius lookup
  // below and before sim_player_init.
  load_shape_set(0, numbered_file_name("shape", mission, "dat"));
  kr_set_search_path(".");
  kr_set_resource_volume(nullptr);
  player_shadow_create(shape_radius(player_shape));
  sky_setup(mission);
  // Every object is put on the ground at its x and y; the height it had before is discarded.
  for (std::size_t i = 0; i < world_objects.size(); ++i) {
    WorldObject& o = world_objects[i];
    o.position.z = ground_height(o.position);
    o.cruise_speed = static_cast<std::int16_t>(object_type(o.type).cruise_speed);
  }
  tad_init();
  krnew_set_render_hooks([](DrawRecord* const*, std::int32_t) { tad_render_begin(); },
                         [](DrawRecord* const*, std::int32_t) { tad_render_end(); });
  gforce_init();
  damage_reset();
  degrade_reset();
  pyro_init();
  gun_init();
  decoys_init();
  pweapons_init();
  playerw_init();
  // Read back after playerw_init so that the slot shown here agrees with the weapon module.
  selected_slot = static_cast<std::int16_t>(playerw_selected());
  screen_start_cockpit();
  view_reset();
  view_load();
  engine_set_view_query(view_is_interior);
  world_load("s", mission);
  rwr_init();
  weapon_init();
  mouse_reset();
  // Needs the loaded shape set for the player's radius and animation counters, and overwrites
  // main_camera, so the view mode is chosen after it.
  sim_player_init();
  (void)sim_set_view_mode(VIEW_COCKPIT);
  view_changed = true;
  // Entering flight as a request, with no current callback, makes the first sim_run_frame go
  // through the normal switch and turn the menu input mode off.
  requested_callback = sim_frame;
  current_callback = nullptr;
  sim_goes_on = 1;
  end_countdown = END_COUNTDOWN_START;
  screen_start_palette();
  set_software_cursor(true);
  input_hooks().preference_menu = [] { sim_set_mode(sim_mode_preferences, nullptr, 0); };
  input_hooks().chaff_release = [] { (void)chaff_release(); };
  input_hooks().flare_release = [] { (void)flare_release(); };
}

void sim_stop() {
  hud_free();
  view_free();
  mission_end();
  sound_close();
}

void opening_text() { text_box_show(scenario.opening_texts); }

bool sim_run_frame(const FrameInput& frame) {
  return sim_run_frame(frame.key, frame.buttons, frame.stick_x, frame.stick_y) != 0;
}

// The layout for n shapes is: count at 0, player shape at 2, n four-byte kind entries from 4, n
// 32-bit name offsets, a 16-bit block size, then the name block. With n = 2 the kinds are at 4 and
// 8, the offsets at 12 and 16, the size at 20 and the block at 22. On failure out is left empty,
// never half filled.
bool shape_list_decode(std::span<const std::uint8_t> file, ShapeList& out) {
  out = ShapeList{};
  if (file.size() < 4) return false;
  const std::size_t n = le16(file, 0);
  const std::size_t block_at = 6 + 8 * n;
  // This one test covers the header, both tables and the size word, so the le16 reads below stay
  // inside the file.
  if (file.size() < block_at) return false;
  const std::size_t s = le16(file, 4 + 8 * n);
  if (file.size() < block_at + s) return false;
  const std::span<const std::uint8_t> block = file.subspan(block_at, s);
  ShapeList list;
  list.player = le16(file, 2);
  for (std::size_t i = 0; i < n; ++i) {
    list.kinds.push_back(static_cast<std::int16_t>(le16(file, 4 + 4 * i)));
    const std::size_t at = le16(file, 4 + 4 * n + 4 * i) | (std::size_t{le16(file, 6 + 4 * n + 4 * i)} << 16);
    // Offsets count from the start of the name block, and a name must also find its terminating
    // zero before the block ends.
    if (at >= s) return false;
    const auto end = std::find(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), 0);
    if (end == block.end()) return false;
    list.names.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at), end);
  }
  // Decoding goes into a local list, so that a bad entry late in the file can't leave earlier ones
  // in out.
  out = std::move(list);
  return true;
}

void load_shape_set(std::int32_t, const char* list_file) {
  std::vector<std::uint8_t> bytes;
  ShapeList list;
  const std::string path = campaign_file_path(list_file, 0);
  // A nonzero result from the read means failure, and decoding is then not attempted.
  if (platform::read_whole_file(path, bytes) != 0 || !shape_list_decode(bytes, list))
    assertvm_fail("SIM", kLineShapeList, list_file);
  VolumeRStream volume;
  if (!volume.openVolume("shapes.vol")) {
    // The volume is looked for on the product disc only when it can't be opened by its plain name.
    const char* drive = find_product_cd(true);
    if (drive == nullptr || !volume.openVolume(std::string(drive) + "\\Q17_II\\shapes.vol"))
      assertvm_fail("SIM", kLineShapeEntry, "shapes.vol");
  }
  // The shape library reads its files from the volume while the set loads.
  struct ResourceScope {
    explicit ResourceScope(VolumeRStream& v) { kr_set_resource_volume(&v); }
    // The library holds a pointer to a local volume, which must be withdrawn before this function
    // returns.
    ~ResourceScope() { kr_set_resource_volume(nullptr); }
  } const resources(volume);
  // Campaign and mission are joined as text: campaign 1, mission 3 gives 13.txl.
  const std::string txl = std::to_string(current_campaign()) + std::to_string(mission) + ".txl";
  (void)KrTextureManager::loadList(txl);  // a mission without its own list has none
  // Replaces the whole set with empty entries, releasing its hold on the earlier shapes. The size
  // is fixed here, so an entry's index equals its position in the list file.
  shape_set.assign(list.names.size(), ShapeInfo{});
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    const std::string entry = list.names[i] + ".hk2";
    // A corrupt or wrong-class shape is reported like a missing one.
    if (!volume.openByName(entry) || !shape_entry_load(list.names[i].c_str(), shape_set[i]))
      assertvm_fail("SIM", kLineShapeEntry, entry.c_str());
    shape_set[i].kind = list.kinds[i];
  }
  player_shape = list.player;
  volume.close();
}

// Returns 0 for an index outside the set, which can't be told apart from a shape whose kind is 0.
std::int16_t shape_kind(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= shape_set.size()) return 0;
  return shape_set[static_cast<std::size_t>(index)].kind;
}

// ---- the player's aircraft --------------------------------------------------------------------

bool sim_damage_on() { return sim_mission.Q17 != 1; }

// Puts the aircraft at its start, in the air or on the ground, and resets the flight model, camera
// and crash state. The scenario's position and the shape set must be in place first.
void sim_player_init() {
  player_object.flags |= DO_IN_USE;
  dobj_set_shape(player_object, player_shape);
  damage_visual_states();
  main_camera = Kr_CAM{};
  main_camera.eye = &player_eye;
  main_camera.setScale(9);
  // The start height is the z of the start route point.
  const std::int32_t start_height = player_object.position.z;
  // The start z is a height above ground, and 0 means a start on the ground. With ground at 500, a
  // z of 3000 places the aircraft at 3500, at full throttle and with speed 200.
  const std::int32_t ground = ground_height(player_object.position);
  std::int16_t speed = 0;
  if (start_height != 0) {
    player_object.position.z = wrap::add(ground, start_height);
    throttle = 256;
    speed = 200;
    gear_motion = 1;
  } else {
    player_object.position.z = ground + GROUND_START_HEIGHT;
    throttle = 0;
    gear_motion = -1;
  }
  flight_object.position = player_object.position;
  flight_object.angles = player_object.angles;
  fm_set_surface_height(&surface_under);
  model_bind_player(&flight_object, &player_rotation);
  model_reset(throttle);
  // Written after model_reset so that the reset can't wipe out the starting speed.
  if (speed != 0) player_flight().velocity.y = speed;
  copy_player_to_eye();
  mission_clock = 0;
  player_frame_count = 0;
  player_down = 0;
  crash_countdown = 0;
  crash_started = false;
  second_explosion_threshold = 8960;
  // Linking reassigns the counters to zero, so the gear frame must be set after it. The call also
  // enters the player in both active lists, so it belongs here once and not in each step.
  dobj_link(player_object);
  gear_frame() = ground + GROUND_START_HEIGHT >= player_object.position.z ? 1 : 5;
}

// Nonzero means the gear counts as down. In transit gear_motion decides: gear being raised counts
// as down until frame 5, and gear being lowered does not count until frame 1.
std::int16_t sim_gear_position() {
  const std::uint8_t frame = gear_frame();
  if (frame <= 1) return 1;
  if (frame >= 5) return 0;
  return gear_motion;
}

void sim_set_gear_motion(std::int16_t w) { gear_motion = w; }

void sim_crash() {
  const std::int32_t surface = ground_height(player_object.position);
  // With damage off there is no crash: the aircraft is set CRASH_HEIGHT above the surface and
  // flies on.
  if (!sim_damage_on()) {
    player_object.position.z = surface + CRASH_HEIGHT;
    player_down = 0;
    return;
  }
  // Further calls during the countdown return here, so the explosion and the mission result happen
  // once per crash.
  if (crash_countdown != 0) return;
  pyro_explosion(player_object.position, 5, player_object.shape);
  view_crash_distance();
  set_player_down();
  mission_result.status = MISSION_STATUS_CRASHED;
  crash_countdown = CRASH_COUNTDOWN_START;
  crash_started = true;
}

void sim_crash_countdown() {
  player_object.flags |= DO_IN_USE;
  player_object.flags2 = static_cast<std::uint8_t>(player_object.flags2 & ~DO2_ATTACHED);
  // The mission ends when the countdown runs out; sim_run_frame passes the cleared sim_goes_on to
  // its caller.
  if (frame_countdown(crash_countdown) == 0) sim_goes_on = 0;
  // One more explosion as the countdown drops below the threshold. Setting the threshold to 0
  // keeps it from repeating while the countdown is not negative.
  if (crash_countdown < second_explosion_threshold) {
    pyro_explosion(player_object.position, 5, player_object.shape);
    second_explosion_threshold = 0;
  }
}

void sim_ground_warning() {
  const IntPoint3& at = player_object.position;
  IntPoint3 probe = at;
  // The probe point lies 32000 ahead along the aircraft's angles, and the line to it is tested
  // against the terrain.
  move_along_angles(probe, player_object.angles, 32000);
  IntPoint3 hit{0, 0, 0};
  // Far above the limits tested below, so an unblocked line counts as no danger.
  std::int64_t distance = 100000;
  if (terrain_line_blocked(at, probe, hit)) {
    // The squares need 64 bits: 32000 on each of three axes adds up to 3072000000, more than a
    // signed 32-bit integer holds.
    const std::int64_t dx = std::int64_t{hit.x} - at.x, dy = std::int64_t{hit.y} - at.y, dz = std::int64_t{hit.z} - at.z;
    distance = static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
    cockpit_set_terrain_timer(16000);
  }
  // The counter is held at 3 while terrain is nearer than 3500 and then falls by one a frame. The
  // sound stops on the first clear frame, while lamp 7 stays lit for two frames, at 2 and 1.
  if (distance < 3500) ground_warning_counter = 3;
  else if (ground_warning_counter > 0) --ground_warning_counter;
  const bool cockpit = view_mode() == VIEW_COCKPIT;
  if (ground_warning_counter == 3) {
    warning_sound(true);
    // Alternates between two lamps on odd and even frames.
    if (cockpit) cockpit_warning_lamp((player_frame_count & 1) != 0 ? 8 : 7);
    if (distance < 200) set_player_down();
  } else {
    warning_sound(false);
    if (cockpit && ground_warning_counter > 0) cockpit_warning_lamp(7);
  }
}

// One step of the player: input, ground contact, flight model, map limits, then the ground
// warning. Once the player is down with damage on, the model is no longer stepped and the crash
// sequence runs instead.
void sim_player_step() {
  mission_clock = wrap::add(mission_clock, frame_scale(150));
  IntPoint3& p = player_object.position;
  // Object 1 follows the player; it gets the position from before this step's movement.
  if (world_objects.size() > 1) {
    // The AA shells lead the player by this speed.
    world_objects[1].position = p;
    world_objects[1].speed = wrap::low16(player_flight().velocity.y);
  }
  copy_player_to_eye();
  ++player_frame_count;
  const std::uint8_t b = sim_input.buttons;
  // Holding both rudder buttons cancels to 0.
  rudder_input = static_cast<std::int16_t>(((b & INPUT_RUDDER_RIGHT) != 0 ? 1 : 0) - ((b & INPUT_RUDDER_LEFT) != 0 ? 1 : 0));
  const std::int32_t surface = ground_height(p);
  const bool damage = sim_damage_on();
  if (player_down != 0 && damage) {
    // The explosion waits until the aircraft comes down to CRASH_HEIGHT above the surface or is
    // hit. The countdown then begins in the same step, because sim_crash sets crash_started.
    if (surface + CRASH_HEIGHT >= p.z || scene_player_hit()) sim_crash();
    if (crash_started) sim_crash_countdown();
  } else {
    if (surface + WHEEL_HEIGHT >= p.z) {
      // Touching the ground counts as a landing only with the gear down on level ground; otherwise
      // the player is marked down.
      if (sim_gear_position() != 0 && ground_is_level(p)) {
        if (touchdown_latch == 0) sound_effect_play(5);
        touchdown_latch = 1;
        p.z = surface + WHEEL_HEIGHT;
        copy_player_to_eye();
      } else {
        set_player_down();
      }
    } else {
      touchdown_latch = 0;
    }
    const bool down_hard = player_down != 0 && damage;
    FlightControls controls;
    // The control word is 16-bit: the limit 65280 arrives as -256.
    const std::int32_t limit = 65280;
    controls.pitch = wrap::low16(down_hard ? limit : std::clamp<std::int32_t>(sim_input.y * 2, -limit, limit));
    controls.roll = wrap::low16(down_hard ? limit : std::clamp<std::int32_t>(sim_input.x * 2, -limit, limit));
    controls.rudder = static_cast<std::int16_t>(down_hard ? 256 : rudder_input);
    // Lowered gear costs 30 units of throttle above 43: 256 acts as 226, while 43 is passed on
    // unchanged. The throttle setting itself is not altered.
    controls.throttle = down_hard ? 0 : (sim_gear_position() != 0 && throttle > 43 ? throttle - 30 : throttle);
    controls.responseScale = 256;
    if (player_down == 0) {
      // The flight model works on flight_object, bound to it in sim_player_init, so position and
      // angles are copied in before the step and back out after it.
      flight_object.position = p;
      flight_object.angles = player_object.angles;
      if (damage) (void)degrade_step(player_flight(), controls);
      else fm_step(player_flight(), controls);
      p = flight_object.position;
      player_object.angles = flight_object.angles;
      const std::int32_t under = ground_height(p);
      // The ground is looked up again because the step has moved the aircraft to a new x and y,
      // where the terrain may be higher.
      if (under + WHEEL_HEIGHT >= p.z) p.z = under + WHEEL_HEIGHT;
      stall_flag = (player_flight().flags & FM_STALL_WARNING) != 0 ? 1 : 0;
      if (player_flight().landingSeverity >= 3 && damage) {
        sim_crash();
        set_player_down();
      }
      engine_sound_update(throttle);
    }
  }
  // Keeps the aircraft inside the map's bounds. The eye is copied once more afterwards, so that
  // the view matches the final position.
  p.x = std::clamp(p.x, -200000, 400000);
  p.y = std::clamp(p.y, -200000, 400000);
  copy_player_to_eye();
  sim_ground_warning();
  report_player_step();
}

// ---- the frame --------------------------------------------------------------------------------

std::int16_t sim_run_frame(std::uint8_t key, std::uint8_t buttons, std::int16_t x, std::int16_t y) {
  sim_input = SimInput{key, buttons, x, y};
  // A requested mode takes over only here, so a callback that asks for a change still finishes its
  // own frame.
  if (requested_callback != nullptr) {
    current_callback = requested_callback;
    requested_callback = nullptr;
    if (current_callback == sim_frame) input_menu_mode_off();
    else input_menu_mode_on();
  }
  if (current_callback != nullptr) current_callback();
  return sim_goes_on;
}

// A pending request counts as the current mode, so callers see a change as soon as it is asked
// for.
FrameCallback sim_current_callback() { return requested_callback != nullptr ? requested_callback : current_callback; }

void sim_set_mode(FrameCallback callback, const void* box_items, std::int32_t item_count) {
  requested_callback = callback;
  // With box items an alert is opened at once, and box_opened holds back the next screen_flip in
  // sim_render_frame.
  if (box_items != nullptr) {
    alert_open(box_items, item_count);
    box_opened = true;
  }
  view_changed = true;
}

void sim_frame() {
  const std::uint32_t start = time_ticks();
  if (running()) {
    // A changed view is repainted with the counts 3, 2 and 1 over three frames, because the count
    // drops by one after each drawing.
    if (sim_step()) panel_repaint = 3;
  } else {
    // While paused the world stands still, but view and menu keys still work; commands that affect
    // the flight test running() themselves.
    update_button_latches();
    view_update();
    (void)sim_key_command(0);
    panel_repaint = 1;
  }
  sim_render_frame(panel_repaint, true);
  (void)time_end_frame(start);
  if (panel_repaint > 0) --panel_repaint;
}

bool sim_key_command(std::uint32_t) {
  // The request is turned into an F1 key press, which replaces whatever key arrived this frame.
  if (cockpit_view_requested) {
    cockpit_view_requested = false;
    sim_input.key = KEY_F1;
  }
  if (running()) {
    // The tests run left to right, so the jam check happens only with the trigger held, and a
    // round is used only when the gun fires. Each running frame without a shot cools the gun.
    if (cannon_trigger != 0 && !gun_jam_check() && store_count(STORE_CANNON) > 0) {
      (void)store_consume(STORE_CANNON);
      gun_fire();
    } else {
      gun_cool();
    }
  }
  const bool changed = dispatch_key(sim_input.key);
  // Checked after the key, so that Backspace releases a weapon in the same frame as it is pressed.
  if (weapon_release != 0) {
    (void)playerw_fire();
    weapon_release = 0;
  }
  sim_input.key = 0;
  return changed;
}

bool sim_step() {
  // The flag is taken before the step, so a change requested during the step sets it again for the
  // following one.
  bool result = view_changed;
  view_changed = false;
  rwr_clear();
  pyro_update();
  if (skip_player_step) skip_player_step = false;
  else sim_player_step();
  gun_shells_update();
  playerw_update();
  // Comes before the key command, which reads the latches set here.
  update_button_latches();
  // A downed player sees the rear view, and key commands are not carried out, so the menus can't
  // be opened from the wreck.
  if (player_down != 0 && sim_damage_on()) {
    if (view_mode() != VIEW_REAR) (void)sim_set_view_mode(VIEW_REAR);
  } else {
    result = sim_key_command(0) || result;
  }
  scenario_events();
  weapon_update_all();
  attack_shots_update();
  decoy_update();
  message_tick();
  gforce_update();
  view_update();
  report_combat_events();
  std::int16_t points = 0;
  // The end countdown runs only on steps where the objectives are met, since the first condition
  // guards the second.
  if (objectives_update(points) && frame_countdown_long(end_countdown)) {
    // The menu is withheld while a fire button is held, with the countdown left at 0. When the
    // menu does open, the countdown is restarted, so a player who chooses to fly on is asked again
    // later.
    if ((sim_input.buttons & (INPUT_FIRE | INPUT_SECOND)) == 0) {
      end_countdown = 6500000;
      open_end_menu(1210, 1211);
    } else {
      end_countdown = 0;
    }
  }
  return result;
}

void sim_render_frame(std::int16_t repaint_count, bool present) {
  if (colour_cycling != 0) {
    if (current_campaign() == 1) screen_rotate_palette(240, 4);
    else if (current_campaign() == 2) screen_rotate_palette(240, 5);
  }
  // Drawing goes from back to front: panels and mask first, then the 3-D view, then the
  // instruments and messages that lie over it.
  view_repaint_panels(repaint_count);
  view_apply_mask();
  sim_draw_3d_view(repaint_count);
  hud_draw(repaint_count);
  tad_update(repaint_count);
  rwr_draw(repaint_count);
  message_draw(repaint_count);
  if (present && !box_opened) screen_flip();
  box_opened = false;
}

void sim_refresh_screen() {}

bool sim_view_is_cockpit() { return view_is_cockpit(); }
std::int16_t sim_view_mode() { return view_mode(); }
bool sim_set_view_mode(std::int16_t mode) { return set_view_mode(mode, main_camera, &player_object, nullptr) != 0; }

// Builds the rotation from the player's angles at the time of the call, so the result is good only
// until the aircraft turns.
IntPoint3 player_body_to_world(const IntPoint3& body) {
  FixedRotation rotation;
  rotation.setAngles(player_object.angles);
  return fm_body_to_world(rotation, body);
}

// ---- modes ------------------------------------------------------------------------------------

namespace {
void fullscreen_mode(std::int32_t which) {
  input_pointer_update(sim_input.buttons, sim_input.key);
  // Returning to flight is only a request, so this page is still shown once more by the flip
  // below.
  if (fullscreen_mode_step(which)) return_to_flight();
  screen_flip();
}
}  // namespace

void sim_mode_status() { fullscreen_mode(0); }
void sim_mode_map() { fullscreen_mode(1); }
void sim_mode_log() { fullscreen_mode(2); }

void sim_mode_preferences() {
  // Enter saves and applies the preferences, while Escape applies them without saving here.
  if (sim_input.key == KEY_ENTER) {
    (void)save_preferences(current_preferences(), current_switches(), false);
    apply_preferences();
    return_to_flight();
  } else if (sim_input.key == KEY_ESC) {
    apply_preferences();
    return_to_flight();
  }
  screen_flip();
}

void sim_mode_end_menu() {
  end_menu_draw(end_menu_lines[0], end_menu_lines[1]);
  screen_flip();
  // Enter ends the mission within this same frame, since sim_run_frame returns sim_goes_on after
  // the callback; Escape resumes the flight.
  if (sim_input.key == KEY_ENTER) {
    (void)save_preferences(current_preferences(), current_switches(), false);
    sim_goes_on = 0;
  } else if (sim_input.key == KEY_ESC) {
    return_to_flight();
  }
}

// ---- score and small services --------------------------------------------------------------------

std::int32_t mission_score(std::int32_t points, std::int32_t destroyed_value, std::int32_t total_value, bool crashed,
                           bool one_loss, bool several_losses) {
  // Points are capped at 5000 before the penalties, which add up when several apply, and a
  // negative result becomes 0.
  std::int64_t s = std::min(points, 5000);
  if (crashed) s -= 1000;
  if (one_loss) s -= 500;
  if (several_losses) s -= 1500;
  if (s < 1) s = 0;
  // With no side-1 objects there is nothing to multiply by.
  if (s > 2499 && total_value != 0) s *= (std::int64_t{destroyed_value} * 19) / total_value + 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(s, 99990));
}

// Takes effect at the next sim_key_command.
void sim_request_cockpit_view() { cockpit_view_requested = true; }
void sim_start_hit_shake() { hit_shake = 20; }
