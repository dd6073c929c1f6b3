#pragma once
// The simulator's program frame: the entry, the command line, the main and
// render windows, the message pump, the module start-up and frame loop, the
// quit path with its exit codes and the restart of the shell, the mission's
// CD music, the "System Assert" box, and the application object.

#include "REG.h"
#include "platform/window.h"
#include "ui_host.h"

#include <cstdint>
#include <string>
#include <vector>

class ViewManager;
class GFXFont;
class GFXBitmapArray;
class GFXSurface;
class UIEvent;

// ---- program-frame state --------------------------------------------------------

struct Size32 {
  std::int32_t width = 0, height = 0;
};
struct Point32 {
  std::int32_t x = 0, y = 0;
};

extern platform::HWND main_window;
extern platform::HWND render_window;
extern std::int32_t program_instance;
extern std::int16_t render_width;   // 640 or 320
extern std::int16_t render_height;  // 480 or 240
extern Size32 screen_size;
extern Size32 frame_size;
extern Point32 render_origin;
extern std::int16_t pending_key;
extern std::int16_t cursor_show_count;
extern std::int16_t ui_active;
extern std::uint8_t fullscreen_wish;
extern std::uint16_t test_flag;
extern std::int32_t exit_code;
extern std::int16_t campaign;  // -1 until the command line or launch block sets it
extern std::int16_t mission;
extern std::int32_t music_override_track;  // 0 = none

// The mission as the launch block gave it, and the player's stores.
extern SimMission sim_mission;
extern StoreLoadout store_loadout;

// Exit codes of the process.
inline constexpr std::int32_t EXIT_MISSION_END = 1;
inline constexpr std::int32_t EXIT_ERROR = 0;
inline constexpr std::int32_t EXIT_TO_DESKTOP = -1;
inline constexpr std::int32_t EXIT_NO_GRAPHICS = 18;

// ---- entry and start-up ------------------------------------------------------------

// The program entry. command_line holds the words after the program name.
// Returns an exit code only on the paths that end without the quit path.
std::int32_t WinMain(std::int32_t instance, std::int32_t previous_instance, const char* command_line,
                     std::int32_t show_command);

// argv := "rqsim", then each blank-separated word of text. Returns argv's size.
std::int32_t split_command_line(const char* text, std::vector<std::string>& argv);

// Finds the data (CD prompt when the local campaign data is missing), applies
// the preferences, then the options.
void main_command_line(std::int32_t argc, const std::vector<std::string>& argv);

// Store counts, launch block (a missing one is fatal without command-line
// words) and the current campaign.
void main_defaults();
// The start-up and the frames; ends in quit_simulator(1).
[[noreturn]] void main_run();
// Brings the modules up in their fixed order.
void module_init();
// Starts the mission and runs frames until the simulation ends.
void frame_loop();

// Sets render_width/height and render_origin.
void set_render_size(std::int16_t width, std::int16_t height);

// The "WrapperClass" window class; false when it cannot be registered.
bool register_window_class(std::int32_t instance);
// The main window "Ironvale" and its child render window.
bool create_main_windows(std::int32_t instance, std::int32_t show_command);
// Centres window on its parent (flag 1, when it has one) or on the screen;
// flag 2 keeps its top edge.
void center_window(platform::HWND window, std::uint32_t flags);

// Empties the queue, dispatching each message; false at once on WM_QUIT
// (its code goes to exit_code). When empty: App::idle, the sound service.
bool pump_messages();

// The key handed to the simulation: read and clear, set.
std::int16_t take_pending_key();
void set_pending_key(std::int16_t key);
// Posts WM_KEYUP of key to the main window.
void post_key_up(std::uint16_t key);

// ---- leaving --------------------------------------------------------------------------

// Blanks the screen, closes the display, starts the shell (code >= 0) or
// only releases sound, volumes and joystick (code < 0), restores the cursor
// count and ends the process with code.
[[noreturn]] void quit_simulator(std::int32_t code);
// Retitles the main window, releases sound, volumes and joystick, starts
// "shell.exe" when present, else "q17shell.exe". A failed start is logged.
void restart_shell();

// The "System Assert" box with the module's stem and the line, then the quit
// path with 0. Callers pass fixed module names and lines.
[[noreturn]] void assertvm_fail(const char* module, std::int32_t line, const char* text);

// ---- music, cursor, pointer --------------------------------------------------------------

// The CD track of the table for a campaign (>= 1) and mission; -1 when the
// mission is outside 0..8.
[[nodiscard]] std::int32_t mission_music_track(std::int32_t campaign_number, std::int32_t mission_number);
// Plays the override track, else the mission's track of the current campaign.
void play_mission_music();

// ShowCursor with the frame's own balance kept in cursor_show_count.
void show_cursor(bool on);
void restore_cursor_count();
// The pointer in the render window's client coordinates (unclamped); shows
// the system cursor while it is outside the render area, hides it inside.
void read_mouse_position(std::int32_t& x, std::int32_t& y);
// On: loads "cursor.bmp" once and makes the software cursor show it (hot spot
// 0, 0); off: the software cursor shows nothing.
void set_software_cursor(bool on);
// Moves the software cursor to (x, y).
void move_software_cursor(std::int32_t x, std::int32_t y);
// Left (0) or right (other) mouse button held.
[[nodiscard]] bool mouse_button_down(std::int32_t which);

// ---- the application object ---------------------------------------------------------------

// The UI framework's host in the simulator: its window surface, fonts,
// pieces, clock and pending command.
class App : public UIHost {
 public:
  App();
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void openView(std::int32_t id);
  void closeView();
  void deliverCommand();
  bool handleEvent(const UIEvent& event);
  // The view manager's tick, a redraw, then the pending command.
  void idle();
  void drawView(bool force);
  void postCommand(std::int32_t command) { pendingCommand = command; }
  [[nodiscard]] std::int32_t getPendingCommand() const { return pendingCommand; }

  [[nodiscard]] GFXSurface* getSurface() override { return surface; }
  [[nodiscard]] GFXPalette* getPalette() override;
  [[nodiscard]] GFXFont* getFont(std::int32_t index) override;
  [[nodiscard]] GFXBitmap* getPiece(std::int32_t index) override;
  [[nodiscard]] Flic* getFlic(std::int32_t) override { return nullptr; }
  [[nodiscard]] std::int32_t getFlicAreaWidth() override { return 640; }
  [[nodiscard]] std::int32_t getFlicAreaHeight() override { return 480; }
  [[nodiscard]] std::uint32_t elapsedTime() override;
  void setCommand(std::int32_t command) override { pendingCommand = command; }
  [[nodiscard]] ViewManager* getViewManager() override { return viewManager; }
  void playClick() override {}
  void openHelp() override {}
  [[nodiscard]] GFXBitmap* loadDisabledLook() override { return nullptr; }

  GFXSurface* surface = nullptr;
  ViewManager* viewManager = nullptr;
  GFXFont* fonts[6] = {};
  GFXBitmapArray* pieces = nullptr;
  std::int32_t pendingCommand = 0;
  std::uint32_t startTime = 0;
};

// The window procedure's ui_event hook: true when the message translates
// into a UI event and the App's view consumes it.
bool app_ui_event(platform::HWND window, std::uint32_t message, platform::WPARAM wparam, platform::LPARAM lparam);

// The one App and the UI framework's view of it (both null before main_run).
extern App* sim_app;
extern App* ui_app;

// ---- headless runs ------------------------------------------------------------------------

// Reads the harness switches of the environment: Q17_TICKS_PER_FRAME (the
// fixed clock's step), Q17_FRAMES (the run ends after that many frames),
// Q17_REPORT (state lines on standard error).
void read_harness_switches();
// Writes one state line on standard error when Q17_REPORT is set.
void report_line(const std::string& line);
