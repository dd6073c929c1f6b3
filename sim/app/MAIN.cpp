/*
 * Runs the simulator process from the command line to the hand-off back to the shell. WinMain
 * applies stored preferences and then options, creates the two windows and enters main_run(),
 * which reads the launch block, opens the volumes, creates the App and runs the frame loop. Exits
 * from there on go through quit_simulator(), which releases the devices and ends the process.
 * Window messages reach the App through a hook, while pump_messages() gives it idle time to
 * update, draw and carry out a pending command. Most state is global, so the order of the start-up
 * steps matters.
 */
#include "MAIN.h"

#include "AA.h"
#include "ATTACK.h"
#include "ENHANCE.h"
#include "INPUT.h"
#include "KRNEW.h"
#include "LANG.h"
#include "SIM.h"
#include "STRINGS.h"
#include "STUBS.h"
#include "VIEW.h"
#include "SX_NEW.h"
#include "TIME.h"
#include "VOLUME.h"
#include "g_bitmap.h"
#include "g_surfac.h"
#include "ui_event.h"
#include "ui_view.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "v_assert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

platform::HWND main_window = 0;
platform::HWND render_window = 0;
std::int32_t program_instance = 0;
std::int16_t render_width = 640;
std::int16_t render_height = 480;
Size32 screen_size;
Size32 frame_size;
Point32 render_origin;
// Holds a single key, with 0 for none: a newer key replaces one that has not been taken yet.
std::int16_t pending_key = 0;
// The net sum of show and hide calls made through show_cursor(), kept so that
// restore_cursor_count() can undo them on leaving.
std::int16_t cursor_show_count = 0;
std::int16_t ui_active = 0;
std::uint8_t fullscreen_wish = 0;
// Set by any command line word; it lets main_defaults() go on without a launch block.
std::uint16_t test_flag = 0;
std::int32_t exit_code = 0;
// -1 means that no campaign was chosen, and the current campaign number is then left alone.
std::int16_t campaign = -1;
std::int16_t mission = -1;
std::int32_t music_override_track = 0;
SimMission sim_mission;
StoreLoadout store_loadout;
// main_run() points both names at the same App. It stays null until then, so the message code
// checks it first.
App* sim_app = nullptr;
App* ui_app = nullptr;

namespace {

constexpr char kClassName[] = "WrapperClass";
constexpr char kWindowTitle[] = "Ironvale";
constexpr std::int32_t kLineRegistryMissing = 117;

constexpr std::uint32_t kString_Caption = 1000;
constexpr std::uint32_t kString_NoInstance = 1001;
constexpr std::uint32_t kString_ReturningToShell = 1004;
constexpr std::uint32_t kString_DirectSound = 1130;
constexpr std::uint32_t kString_SoundEnabled = 1131;
constexpr std::uint32_t kString_SoundDisabled = 1132;

// One row for each value of (campaign - 1) % 3, one column for each mission 0..8.
constexpr std::int32_t kMusic[3][9] = {
    {8, 11, 10, 4, 3, 12, 6, 13, 0},
    {11, 7, 2, 6, 4, 10, 12, 13, 0},
    {9, 12, 10, 5, 6, 5, 9, 7, 12},
};

constexpr const char* kFontFiles[6] = {"digital.zft", "push_dn.zft", "push_red.zft",
                                       "push_up.zft", "title_lg.zft", "title_sm.zft"};

// Harness switches (environment only, so the command line keeps its meaning).
std::int64_t g_frame_limit = -1;
// Turns on the report lines on stderr; read_harness_switches() sets it.
bool g_report = false;

// The side of the render area the pointer was last seen on, so that the cursor count changes only
// on a crossing.
bool g_cursor_outside = false;
GFXBitmap* g_cursor_bitmap = nullptr;

// The string serves as the load buffer of size bytes and is then cut to the length that
// load_local_string() returns.
[[nodiscard]] std::string local_text(std::uint32_t id, std::size_t size) {
  std::string text(size, '\0');
  text.resize(load_local_string(id, text.data(), text.size()));
  return text;
}

// The leading decimal number of text (0 when there is none), as the C run time reads it.
[[nodiscard]] std::int32_t leading_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    // The value is held at 2147483647 in 64 bits, so neither a long run of digits nor the later
    // negation can overflow: "3000000000" gives 2147483647.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 2147483647);
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Unset and empty variables give the fallback, but text without a leading number gives 0.
[[nodiscard]] std::int64_t env_number(const char* name, std::int64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return leading_decimal(value);
}

// -d / -D: the DirectSound switch, its box, the saved preferences, and the end.
[[noreturn]] void apply_direct_sound_option(char c) {
  SimSwitches& switches = current_switches();
  // Only a '0' turns it off: "-d0" disables, while "-d1" and a bare "-d" enable.
  switches.direct_sound = c != '0';
  const std::string caption = local_text(kString_DirectSound, 256);
  const std::string text = local_text(switches.direct_sound ? kString_SoundEnabled : kString_SoundDisabled, 256);
  platform::message_box(caption, text, platform::MB_OK);
  save_preferences(current_preferences(), switches, is_win32s());
  platform::exit_process(EXIT_ERROR);
}

// Words without a leading dash and unknown letters are passed over silently. Case matters: -S
// picks a mission, -s silences sound and speech.
void apply_option(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return;
  switch (word[1]) {
    case 'C': {
      const std::int32_t n = leading_decimal(std::string_view(word).substr(2));
      // "-C3" selects campaign 3; "-C0", a negative number or a missing one means no choice.
      campaign = n < 1 ? std::int16_t{-1} : static_cast<std::int16_t>(n);
      break;
    }
    case 'S':
      mission = static_cast<std::int16_t>(leading_decimal(std::string_view(word).substr(2)));
      break;
    case 'd':
    case 'D':
      apply_direct_sound_option(word.size() > 2 ? word[2] : '\0');  // ends the process
    case 'h':
      set_render_size(640, 480);
      break;
    case 'l':
      set_render_size(320, 240);
      break;
    case 's':
      // Changes the current switches only; this option itself stores nothing.
      current_switches().sound = false;
      current_switches().speech = false;
      break;
    default:
      break;
  }
}

// The quit path's hand-off when the shell cannot be started: the player is
// told in the log instead of being left with nothing.
void log_failed_shell_start(const char* program) {
  const std::string text = std::string("Cannot start ") + program;
  // Written to stderr directly and not through report_line(), so the message appears with
  // reporting off too.
  vantor_report(ASSERT_NOTE, "MAIN", text.c_str(), 0);
  std::fprintf(stderr, "%s\n", text.c_str());
}

// Needs the final render width and the campaign number, so it runs after the options and
// main_defaults().
void open_start_volumes() {
  (void)open_volume(render_width != 320 ? VOLUME_640 : VOLUME_320);
  (void)open_volume(VOLUME_SIM);
  // A test start without launch block leaves campaign at -1: the current
  // campaign number (1 at load) picks the volume, and only 1..20 exist.
  const std::int32_t number = current_campaign();
  if (number >= 1 && number <= 20) (void)open_volume(campaign_volume(number));
}

void report_start_state() {
  if (!g_report) return;
  const SimSwitches& s = current_switches();
  // Chosen by the same rule as in play_mission_music(), so the line names the track asked for, or
  // -1 for none.
  const std::int32_t track = music_override_track != 0 ? music_override_track
                                                       : mission_music_track(current_campaign(), mission);
  report_line("SIM render=" + std::to_string(render_width) + "x" + std::to_string(render_height) +
              " campaign=" + std::to_string(campaign) + " current=" + std::to_string(current_campaign()) +
              " mission=" + std::to_string(mission) + " sound=" + std::to_string(s.sound ? 1 : 0) +
              " speech=" + std::to_string(s.speech ? 1 : 0) + " track=" + std::to_string(track) +
              " fullscreen=" + std::to_string(fullscreen_wish));
}

[[nodiscard]] bool frame_limit_reached(std::int64_t frames_run) {
  // A negative limit never stops the run; a limit of 0 stops it before the first frame.
  return g_frame_limit >= 0 && frames_run >= g_frame_limit;
}

bool run_reported_frame(FrameInput& frame, std::int64_t number, bool force_no_key) {
  input_poll(frame);
  if (force_no_key) frame.key = 0;
  // The factor is read before the frame runs and the elapsed time after it, because the end of the
  // frame measures the time anew.
  const std::int16_t factor = time_factor();
  const bool goes_on = sim_run_frame(frame);
  report_line("FRAME " + std::to_string(number) + " factor=" + std::to_string(factor) +
              " elapsed=" + std::to_string(time_last_elapsed()));
  return goes_on;
}

// The box comes first because quit_simulator() ends the process.
[[noreturn]] void fail_guarded(const std::string& text, const char* caption) {
  platform::message_box(caption, text, platform::MB_OK);
  quit_simulator(EXIT_ERROR);
}

}  // namespace

// ---- entry ------------------------------------------------------------------------------

void report_line(const std::string& line) {
  if (g_report) std::fprintf(stderr, "%s\n", line.c_str());
}

// Splits at spaces only; quotes have no special meaning. "-C3  -l" gives "rqsim", "-C3", "-l" and
// returns 3. The program name takes slot 0, so options start at 1.
std::int32_t split_command_line(const char* text, std::vector<std::string>& argv) {
  argv.clear();
  argv.emplace_back("rqsim");
  const std::string_view line = text != nullptr ? text : "";
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Trailing spaces leave an empty stretch at the end, which must not become a word.
    if (i > start) argv.emplace_back(line.substr(start, i - start));
  }
  return static_cast<std::int32_t>(argv.size());
}

void main_command_line(std::int32_t argc, const std::vector<std::string>& argv) {
  if (!local_campaign_installed()) (void)find_product_cd(true);
  // The stored preferences come first so that options such as -h, -l and -s override them.
  apply_preferences();
  if (argc > 1) test_flag = 1;
  for (std::int32_t i = 1; i < argc; ++i) apply_option(argv[static_cast<std::size_t>(i)]);
}

std::int32_t WinMain(std::int32_t instance, std::int32_t previous_instance, const char* command_line,
                     std::int32_t show_command) {
  // The options can already show text boxes, so the strings must be registered before the command
  // line is handled.
  register_sim_strings();
  read_harness_switches();
  std::vector<std::string> argv;
  const std::int32_t argc = split_command_line(command_line, argv);
  main_command_line(argc, argv);
  // Checked after the options, so -d still does its work while another instance exists.
  if (previous_instance != 0) return EXIT_ERROR;
  if (!register_window_class(instance)) return EXIT_ERROR;
  if (!create_main_windows(instance, show_command)) {
    platform::message_box(local_text(kString_Caption, 256), local_text(kString_NoInstance, 256),
                          platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return EXIT_ERROR;
  }
  try {
    if (!start_graphics()) {
      stop_graphics();
      return EXIT_NO_GRAPHICS;
    }
    // Does not come back: it ends in quit_simulator(), as do the handlers below, so no return
    // value follows the try block.
    main_run();
  } catch (const std::bad_alloc&) {
    fail_guarded("Please consult the readme.txt for additional information.", "ERROR: Out of Memory");
  } catch (const std::exception& e) {
    fail_guarded(e.what(), "UNKNOWN ERROR");
  } catch (...) {
    fail_guarded("", "UNKNOWN ERROR");
  }
}

void read_harness_switches() {
  const std::int64_t ticks = env_number("Q17_TICKS_PER_FRAME", -1);
  // A value of 2 makes each step two ticks' worth of counts. When the variable is unset the clock
  // is left as it is.
  if (ticks >= 0) platform::clock_set_frame_step(static_cast<std::uint64_t>(ticks) * platform::PERF_COUNTS_PER_TICK);
  g_frame_limit = env_number("Q17_FRAMES", -1);
  g_report = env_number("Q17_REPORT", 0) != 0;
}

// ---- start-up -----------------------------------------------------------------------------

void set_render_size(std::int16_t width, std::int16_t height) {
  render_width = width;
  render_height = height;
  // Centres the render area in a 640x480 client area: 320x240 starts at (160, 120), 640x480 at (0,
  // 0).
  render_origin = {320 - (render_width >> 1), 240 - (render_height >> 1)};
}

void main_defaults() {
  store_loadout = StoreLoadout{};
  MissionChoice choice;
  // The command line's choice goes in and the resolved one comes back through the same structure.
  choice.campaign = campaign;
  choice.mission = mission;
  const LaunchBlock block = read_sim_mission(sim_mission, store_loadout, choice);
  // A missing block is fatal for a plain start, but a start with any command line word goes on
  // without it.
  if (block != LaunchBlock::present && test_flag == 0) {
    assertvm_fail("MAIN", kLineRegistryMissing, "Registry values not set!");
  }
  campaign = choice.campaign;
  mission = choice.mission;
  // These three counts are set after the read, so they replace whatever it put there.
  store_loadout.counts[11] = 1350;
  store_loadout.counts[12] = 30;
  store_loadout.counts[13] = 30;
  if (campaign != -1) set_current_campaign(campaign & 0xFF);
}

void main_run() {
  // Must come first: it settles the campaign number that open_start_volumes() uses to pick the
  // campaign's volume.
  main_defaults();
  open_start_volumes();
  sim_app = new App;
  ui_app = sim_app;
  if (fullscreen_wish != 0) {
    // The wish is posted as a released F11 and pumped at once, so the window procedure sees it
    // before the modules start.
    post_key_up(platform::VK_F11);
    (void)pump_messages();
  }
  module_init();
  frame_loop();
  quit_simulator(EXIT_MISSION_END);
}

void module_init() {
  alert_halve_layouts();
  input_init();
  alertgfx_load_palette();
  cockpit_fonts_load();
  message_set_pilot_names();
  // sim_start() takes the gear height from the loaded model to place the aircraft, so the model
  // must be loaded before the frame loop.
  model_load();
  screen_fill_and_clip_on();
  cockpit_set_buffer_count(1);
  attack_init();
  aa_load();
  screen_palette_load(1);
}

void frame_loop() {
  if (!is_win32s()) play_mission_music();
  sound_apply_settings();
  sim_start();
  report_start_state();
  // Drops a key left over from the start-up. Taking a key clears it, so the loop ends at the first
  // empty read.
  while (take_pending_key() != 0) {
  }
  FrameInput frame;
  std::int64_t frames_run = 0;
  // The first frame runs apart from the rest, with its key forced to 0 and before the view and the
  // UI are marked active. With a limit of 0 it is skipped and the loop below never starts.
  bool goes_on = frame_limit_reached(frames_run) ? false : run_reported_frame(frame, ++frames_run, true);
  view_ready = 1;  // the scene draws through the clipper from now on
  // From here on the window procedure keeps released keys as pending; before this it stores 0.
  ui_active = 1;
  if (goes_on) opening_text();
  while (goes_on && !frame_limit_reached(frames_run)) goes_on = run_reported_frame(frame, ++frames_run, false);
  sim_stop();
  report_line("END frames=" + std::to_string(frames_run));
}

// ---- windows and messages ----------------------------------------------------------------------

namespace {
// The sound manager sees every window message before the procedure does.
bool offer_message_to_sound(platform::HWND window, std::uint32_t message, platform::WPARAM wparam,
                            platform::LPARAM lparam) {
  return sound_effects().windowMessage(window, message, wparam, lparam) != 0;
}
}  // namespace

bool register_window_class(std::int32_t) {
  // The hooks are in place before the class is registered, so messages sent while a window is
  // being created already find them.
  window_proc_hooks().sound_message = &offer_message_to_sound;
  window_proc_hooks().rebind_render_interface = &krnew_rebind_render_interface;
  window_proc_hooks().ui_event = &app_ui_event;
  return platform::register_window_class(
      kClassName, &MainWndProc, platform::CS_DBLCLKS | platform::CS_OWNDC | platform::CS_BYTEALIGNWINDOW);
}

bool create_main_windows(std::int32_t instance, std::int32_t show_command) {
  program_instance = instance;
  screen_size = {platform::system_metric(platform::SM_CXSCREEN), platform::system_metric(platform::SM_CYSCREEN)};
  const std::int32_t caption = platform::system_metric(platform::SM_CYCAPTION);
  // The outer size adds the borders and caption to the client area. With 4 pixel borders and a 19
  // pixel caption it is 648x506, which a 1024x768 screen places at (188, 131).
  frame_size = {640 + 2 * platform::system_metric(platform::SM_CXFRAME),
                479 + 2 * platform::system_metric(platform::SM_CYFRAME) + caption};
  const std::int32_t x = (screen_size.width - frame_size.width) / 2;
  std::int32_t y = (screen_size.height - frame_size.height) / 2;
  // On a 640x480 screen the frame is taller than the screen, so the window moves up by about half
  // a caption more: with the same sizes y goes from -13 to -21.
  if (screen_size.width == 640 && screen_size.height == 480) y += -caption / 2 + 1;
  constexpr std::uint32_t kMainStyle =
      platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX;
  main_window = platform::create_window(kClassName, kWindowTitle, kMainStyle,
                                        {x, y, frame_size.width, frame_size.height}, 0);
  if (main_window == 0) return false;
  // A child of the main window, so it is created second and takes the render size and origin as
  // they stand now.
  render_window = platform::create_window(kClassName, "", platform::WS_CHILD | platform::WS_VISIBLE,
                                          {render_origin.x, render_origin.y, render_width, render_height},
                                          main_window);
  if (render_window == 0) return false;
  // Shown last, when the render window already exists inside it.
  platform::show_window(main_window, show_command);
  return true;
}

void center_window(platform::HWND window, std::uint32_t flags) {
  const platform::WindowRect rect = platform::window_rect(window);
  const platform::HWND parent = platform::window_parent(window);
  // Bit 0 of flags centres on the parent, if there is one, instead of the screen; bit 1 keeps the
  // present vertical position.
  const bool on_parent = parent != 0 && (flags & 1u) != 0;
  const platform::WindowRect area = on_parent ? platform::window_rect(parent)
                                              : platform::WindowRect{0, 0, screen_size.width, screen_size.height};
  std::int32_t x = area.x + (area.width - rect.width) / 2;
  std::int32_t y = (flags & 2u) != 0 ? rect.y : area.y + (area.height - rect.height) / 2;
  if (parent != 0) {
    // A window with a parent is pulled back so that its right and bottom edges do not pass those
    // of the screen.
    x = std::min(x, screen_size.width - rect.width);
    y = std::min(y, screen_size.height - rect.height);
  }
  platform::set_window_rect(window, {x, y, rect.width, rect.height},
                            platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
}

bool pump_messages() {
  platform::Message message;
  while (platform::peek_message(message, true)) {
    // A quit message ends the pump at once with its code kept in exit_code; idle work and sound
    // service are skipped for that call.
    if (message.message == platform::WM_QUIT) {
      exit_code = static_cast<std::int32_t>(message.wparam);
      return false;
    }
    (void)platform::translate_message(message);
    (void)platform::dispatch_message(message);
  }
  // Runs once per call after the queue is empty, not once per message. There may be no App yet.
  if (sim_app != nullptr) sim_app->idle();
  sound_service();
  return true;
}

// Reading also clears, so a key is handed out once.
std::int16_t take_pending_key() {
  const std::int16_t key = pending_key;
  pending_key = 0;
  return key;
}

void set_pending_key(std::int16_t key) { pending_key = key; }

// The message is queued, not handled here; it takes effect at the next pump_messages().
void post_key_up(std::uint16_t key) {
  (void)platform::post_message(main_window, platform::WM_KEYUP, key, 0);
}

// ---- leaving ----------------------------------------------------------------------------------

void quit_simulator(std::int32_t code) {
  screen_blank_output(render_width, render_height);
  (void)set_display_kind(1, true);
  (void)set_display_kind(3, true);
  // Codes of 0 and above go back to the shell; negative ones only release the devices. Both
  // branches make the same four release calls, so a new resource needs adding to both.
  if (code >= 0) {
    restart_shell();
  } else {
    cd_stop();
    sound_exit();
    close_all_volumes();
    joystick_close();
  }
  // Undoes the show and hide calls made so far, so the cursor is balanced before the process ends.
  restore_cursor_count();
  report_line("STORE replacements=" + std::to_string(platform::profile_replacement_count()));
  report_line("QUIT " + std::to_string(code));
  platform::exit_process(code);
}

void restart_shell() {
  if (main_window != 0) platform::set_window_text(main_window, local_text(kString_ReturningToShell, 256));
  // The CD, sound, volumes and joystick are let go before the shell starts, since the shell opens
  // the CD device for its own music.
  cd_stop();
  sound_exit();
  close_all_volumes();
  joystick_close();
  // shell.exe is preferred; the other name is used without a check, and a failed start then shows
  // up below.
  const char* program = platform::program_exists("shell.exe") ? "shell.exe" : "q17shell.exe";
  const bool started = platform::start_program(program) != 0;
  const char* mode = std::getenv("IRONVALE_START");
  const bool record_only = mode != nullptr && std::string_view(mode) == "record";
  // A failed start goes unlogged only when IRONVALE_START is "record" and the program exists. A
  // missing program is logged in either mode.
  if (!started && (!platform::program_exists(program) || !record_only)) log_failed_shell_start(program);
}

void assertvm_fail(const char* module, std::int32_t line, const char* text) {
  // Reduces a path to an upper-case name: "sim\aa.cpp" becomes "AA". The folder goes first, so a
  // dot in a folder name does not cut the result short.
  std::string stem = module != nullptr ? module : "";
  const std::size_t slash = stem.find_last_of("\\/");
  if (slash != std::string::npos) stem.erase(0, slash + 1);
  const std::size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.erase(dot);
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char box_text[128];
  // Long text is cut to fit the buffer, with the end mark kept.
  std::snprintf(box_text, sizeof box_text, "File = %s\nLine = %d\n%s", stem.c_str(), static_cast<int>(line),
                text != nullptr ? text : "");
  (void)platform::show_cursor(true);
  platform::message_box("System Assert", box_text, platform::MB_OK);
  quit_simulator(EXIT_ERROR);
}

// ---- music, cursor, pointer -------------------------------------------------------------------

std::int32_t mission_music_track(std::int32_t campaign_number, std::int32_t mission_number) {
  // -1 tells callers that there is no track, which covers an unset mission as well as one beyond
  // the table.
  if (campaign_number < 1 || mission_number < 0 || mission_number > 8) return -1;
  // Campaigns share the rows in turn: campaign 5 with mission 2 uses row 1 and gives track 2, and
  // campaign 4 uses row 0 again.
  return kMusic[(campaign_number - 1) % 3][mission_number];
}

void play_mission_music() {
  // An override of 0 means none is set; otherwise it wins over the mission's own track.
  if (music_override_track != 0) {
    cd_play_track(music_override_track);
    return;
  }
  const std::int32_t track = mission_music_track(current_campaign(), mission);
  if (track >= 0) cd_play_track(track);
}

void show_cursor(bool on) {
  (void)platform::show_cursor(on);
  // Goes along with the platform call, so code that calls the platform directly is not counted
  // here.
  cursor_show_count = static_cast<std::int16_t>(cursor_show_count + (on ? 1 : -1));
}

// Each pass moves the count one step towards 0: a count of 2 leads to two hide calls.
void restore_cursor_count() {
  while (cursor_show_count > 0) show_cursor(false);
  while (cursor_show_count < 0) show_cursor(true);
}

void read_mouse_position(std::int32_t& x, std::int32_t& y) {
  const platform::Point p = platform::cursor_position(render_window);
  x = p.x;
  y = p.y;
  // The clamped values only serve to find out whether the pointer is outside; the caller gets the
  // position unclamped.
  const std::int32_t cx = std::clamp<std::int32_t>(p.x, 0, render_width);
  const std::int32_t cy = std::clamp<std::int32_t>(p.y, 0, render_height);
  const bool outside = cx != p.x || cy != p.y;
  // Each show_cursor() call moves a counter, so repeating it on every read would build up a count
  // instead of setting a state.
  if (outside != g_cursor_outside) {
    g_cursor_outside = outside;
    show_cursor(outside);
  }
}

void set_software_cursor(bool on) {
  if (!on) {
    gfx_cursor_set_image(nullptr, IntPoint2{0, 0});
    return;
  }
  // Loaded on first use and kept for later calls. After a failed load the next call tries again.
  if (g_cursor_bitmap == nullptr) g_cursor_bitmap = screen_load_bitmap("cursor.bmp");
  if (g_cursor_bitmap == nullptr) return;
  g_cursor_bitmap->attributes = 1;
  (void)gfx_cursor_create(g_cursor_bitmap->getWidth() + 1, g_cursor_bitmap->getHeight() + 1);
  gfx_cursor_set_image(g_cursor_bitmap, IntPoint2{0, 0});
}

void move_software_cursor(std::int32_t x, std::int32_t y) { gfx_cursor_move(IntPoint2{x, y}); }

bool mouse_button_down(std::int32_t which) {
  const std::uint16_t key = which == 0 ? platform::VK_LBUTTON : platform::VK_RBUTTON;
  // The top bit tells whether the button is down at this moment; the other bits are ignored.
  return (static_cast<std::uint16_t>(platform::async_key_state(key)) & 0x8000u) != 0;
}

// ---- App -------------------------------------------------------------------------------------------

App::App()
    : surface(screen_output_surface()), viewManager(new ViewManager), startTime(platform::tick_count_ms()) {
  // The font order here is the index order of getFont(), which repeats the limit of 6.
  for (std::size_t i = 0; i < 6; ++i) fonts[i] = screen_load_font(kFontFiles[i]);
  pieces = screen_load_bitmap_array("pieces.zba");
  set_ui_host(this);
}

App::~App() {
  // Another object may have become the UI host since, and its registration must stay.
  if (ui_host() == this) set_ui_host(nullptr);
  delete viewManager;
}

void App::openView(std::int32_t id) { viewManager->ChangeView(id); }
void App::closeView() { viewManager->closeView(); }
// Leaves pendingCommand set, whereas idle() clears it before handing it over.
void App::deliverCommand() { viewManager->handleCommand(pendingCommand); }
bool App::handleEvent(const UIEvent& event) { return viewManager->handleEvent(event); }

void App::idle() {
  viewManager->update();
  drawView(false);
  if (pendingCommand != 0) {
    const std::int32_t command = pendingCommand;
    // Cleared before the handler runs, so a command that the handler itself leaves pending
    // survives until the next idle call.
    pendingCommand = 0;
    viewManager->handleCommand(command);
  }
}

void App::drawView(bool force) {
  // Fetched anew for each draw, so the App does not hold on to an earlier output surface.
  surface = screen_output_surface();
  view_manager_draw_sim(viewManager, force);
}

GFXFont* App::getFont(std::int32_t index) {
  // An index out of range gives null, as a failed font load may, so callers have to check.
  return index >= 0 && index < 6 ? fonts[index] : nullptr;
}

GFXPalette* App::getPalette() { return &screen_palette; }

GFXBitmap* App::getPiece(std::int32_t index) {
  return pieces != nullptr && index >= 0 && index < pieces->count ? pieces->getBitmap(index) : nullptr;
}

// Unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x100 gives 512 ms.
std::uint32_t App::elapsedTime() { return platform::tick_count_ms() - startTime; }

bool app_ui_event(platform::HWND, std::uint32_t message, platform::WPARAM wparam, platform::LPARAM lparam) {
  UIEvent event;
  // The checks run in order: without an App, or for a message that is no UI event, the result is
  // false. Otherwise the view manager decides.
  return sim_app != nullptr && event.translate(message, wparam, lparam) && sim_app->handleEvent(event);
}
