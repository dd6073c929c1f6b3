#pragma once
// Whole runs of q17sim under the headless backend: a scratch working
// directory with the data a run needs, scripted input and box answers, the
// fixed-step clock, and a record of what the run did (boxes, started
// programs, frame lines, exit code). The same script gives the same record.

#include "REG.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct HarnessBox {
  std::string caption;
  std::string text;  // line breaks as written by the platform: "\n"
  std::string answer;
};

struct HarnessFrame {
  std::int64_t number = 0;
  std::int32_t factor = 0;
  std::int32_t elapsed = 0;
};

// One step of the player's flight as the run reported it.
struct HarnessFlight {
  std::int64_t step = 0;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t pitch = 0, roll = 0, heading = 0;
  std::int32_t speed = 0, throttle = 0, flags = 0;
  std::string line;  // as written, for comparing whole traces
};

// The keys of one section of a profile file the run left ("Sim Data" of
// local.reg), empty when the file or the section is missing.
[[nodiscard]] std::map<std::string, std::string> read_profile_section(const std::filesystem::path& file,
                                                                      const std::string& section);

struct HarnessResult {
  std::int32_t exit_status = -1;  // as the parent sees it (0..255)
  std::string standard_error;
  std::vector<HarnessBox> boxes;
  std::vector<std::string> starts;    // programs the run started, in order
  std::vector<HarnessFrame> frames;
  std::vector<HarnessFlight> flights;
  std::map<std::string, std::string> start_state;  // the SIM line's key=value pairs
  std::vector<std::string> quits;     // codes the quit path ended with
  std::int64_t store_replacements = -1;  // settings files the run replaced, as the quit path counted
};

class SimHarness {
 public:
  // Makes a fresh scratch directory in base (removed again by the destructor).
  SimHarness() : SimHarness(std::filesystem::temp_directory_path()) {}
  explicit SimHarness(const std::filesystem::path& base);
  ~SimHarness();
  SimHarness(const SimHarness&) = delete;
  SimHarness& operator=(const SimHarness&) = delete;

  [[nodiscard]] const std::filesystem::path& directory() const { return dir_; }

  // "cmp1\lowted.vol" (flat ground): the local campaign data, so no CD is asked for.
  void install_local_campaign();
  // Empty but valid volume archives under the given names ("640.vol" ...).
  void install_volumes(const std::vector<std::string>& names);
  // The demo aircraft's "MODEL.DAT" (resting at the simulation's wheel
  // height) and the demo's "AA.DAT".
  void install_flight_data();
  // A plain mission (the player alone, nothing ends it) for that campaign
  // and mission number; -1 is a start without a mission number.
  void install_mission(std::int32_t campaign, std::int32_t mission, std::int32_t start_height = 0);
  // All of the above with the volumes a 640x480 campaign-1 start opens,
  // the sound and speech volumes among them, and campaign 1's plain
  // missions -1 and 0.
  void install_minimal_data();

  // Settings-store writes inside the scratch directory.
  void write_launch_block(const SimRequest& request);
  void write_preferences(const SimPreferences& preferences);
  [[nodiscard]] bool read_preferences(SimPreferences& out);

  // Input script lines ("<frame> key ESC up", "<frame> close", ...).
  void script(const std::string& line);
  // Box answers in order ("ok", "cancel", "yes", "no").
  void answer_boxes(const std::vector<std::string>& answers);
  void set_env(const std::string& name, const std::string& value);
  // Q17_FRAMES: the run ends after that many frames.
  void limit_frames(std::int64_t frames) { set_env("Q17_FRAMES", std::to_string(frames)); }
  void ticks_per_frame(std::int64_t ticks) { set_env("Q17_TICKS_PER_FRAME", std::to_string(ticks)); }

  // Words put before the program (for example a virtual X server's runner).
  void set_launcher(const std::vector<std::string>& words) { launcher_ = words; }

  // Runs program (a path) with the words of args in the scratch directory.
  [[nodiscard]] HarnessResult run(const std::filesystem::path& program, const std::vector<std::string>& args);

 private:
  template <typename F>
  void inside(F&& work);

  std::filesystem::path dir_;
  std::vector<std::string> script_;
  std::vector<std::string> answers_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> launcher_;
};

// Splits the standard error of a run into its record.
[[nodiscard]] HarnessResult parse_run_output(const std::string& standard_error);
