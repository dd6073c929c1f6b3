/*
 * Runs a simulator program in a scratch directory of its own and turns what it wrote to standard
 * error into a structured record. The install and settings calls put files into that directory,
 * while script lines, box answers and environment values are held in the object until a run uses
 * them. They are not cleared afterwards, so a second run on the same object sees the same files
 * and any additions. Data must be installed before the run that needs it. Some helpers switch the
 * working directory of the whole process for a moment, so they must not overlap with other threads
 * that use relative paths.
 */
#include "harness.h"

#include "aa_writer.h"
#include "model_writer.h"
#include "plain_mission.h"

#include "SIM.h"

#include "platform/process.h"
#include "volstrm.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Combined with the process id in the directory name: the counter separates harnesses within one
// process, the id separates processes running at once.
std::atomic<std::uint32_t> g_harness_count{0};

// Quotes a word for a POSIX shell. Nothing is special inside single quotes except the quote
// itself, so that one closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
[[nodiscard]] std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
[[nodiscard]] std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "a | b | c" into its three fields (the text may hold " | " itself: the
// caption is the first field and the answer the last).
[[nodiscard]] HarnessBox parse_box(const std::string& rest) {
  HarnessBox box;
  const std::size_t first = rest.find(" | ");
  const std::size_t last = rest.rfind(" | ");
  // With fewer than two separators the three fields cannot be told apart, so the box is returned
  // empty.
  if (first == std::string::npos || first == last) return box;
  box.caption = rest.substr(0, first);
  // Everything between the outer separators is text: "Error | a | b | ok" gives caption "Error",
  // text "a | b" and answer "ok".
  box.text = rest.substr(first + 3, last - first - 3);
  box.answer = rest.substr(last + 3);
  return box;
}

// Splits at white space, so a value cannot contain blanks. Words without "=" are skipped, which is
// how the leading step or frame number is passed over. A repeated key keeps its last value.
[[nodiscard]] std::map<std::string, std::string> parse_pairs(const std::string& rest) {
  std::map<std::string, std::string> pairs;
  std::istringstream words(rest);
  std::string word;
  while (words >> word) {
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos) pairs[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return pairs;
}

}  // namespace

// Sorts lines by their opening word; rfind with position 0 tests for a prefix without searching
// further. Lines of other kinds survive only in standard_error, so ordinary diagnostics do no
// harm.
HarnessResult parse_run_output(const std::string& standard_error) {
  HarnessResult result;
  result.standard_error = standard_error;
  std::istringstream lines(standard_error);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("BOX ", 0) == 0) {
      result.boxes.push_back(parse_box(line.substr(4)));
    } else if (line.rfind("START ", 0) == 0) {
      result.starts.push_back(line.substr(6));
    } else if (line.rfind("FRAME ", 0) == 0) {
      const auto pairs = parse_pairs(line.substr(6));
      HarnessFrame frame;
      // The number follows the keyword directly, and atoll stops at the blank after it. Keys
      // missing from the line read as 0.
      frame.number = std::atoll(line.c_str() + 6);
      frame.factor = std::atoi(pairs.count("factor") ? pairs.at("factor").c_str() : "0");
      frame.elapsed = std::atoi(pairs.count("elapsed") ? pairs.at("elapsed").c_str() : "0");
      result.frames.push_back(frame);
    } else if (line.rfind("FLIGHT ", 0) == 0) {
      const auto pairs = parse_pairs(line.substr(7));
      const auto number = [&](const char* key) {
        return std::atoi(pairs.count(key) ? pairs.at(key).c_str() : "0");
      };
      HarnessFlight f;
      f.step = std::atoll(line.c_str() + 7);
      f.x = number("x");
      f.y = number("y");
      f.z = number("z");
      f.pitch = number("pitch");
      f.roll = number("roll");
      f.heading = number("heading");
      f.speed = number("speed");
      f.throttle = number("throttle");
      f.flags = number("flags");
      f.line = line;
      result.flights.push_back(f);
    } else if (line.rfind("SIM ", 0) == 0) {
      result.start_state = parse_pairs(line.substr(4));
    } else if (line.rfind("STORE replacements=", 0) == 0) {
      // 19 is the length of "STORE replacements=". Without such a line the field keeps its -1,
      // which tells "not reported" from a count of 0.
      result.store_replacements = std::atoll(line.c_str() + 19);
    } else if (line.rfind("QUIT ", 0) == 0) {
      result.quits.push_back(line.substr(5));
    }
  }
  return result;
}

SimHarness::SimHarness(const std::filesystem::path& base) {
  const std::string name = "q17sim-run-" + std::to_string(platform::current_process_id()) + "-" +
                           std::to_string(g_harness_count++);
  dir_ = base / name;
  // Process ids are reused, so a directory left by an earlier process could carry the same name;
  // its files must not leak into this run.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

SimHarness::~SimHarness() {
  // The error_code form reports failure without throwing, as a destructor must.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Runs work with the scratch directory as the current one, for calls that are given no directory.
// The previous directory is restored on the normal path and also before an exception is passed on.
template <typename F>
void SimHarness::inside(F&& work) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  try {
    work();
  } catch (...) {
    std::filesystem::current_path(previous);
    throw;
  }
  std::filesystem::current_path(previous);
}

void SimHarness::install_local_campaign() {
  std::filesystem::create_directories(dir_ / "cmp1");
  std::string why;
  if (!write_flat_terrain(dir_ / "cmp1" / "lowted.vol", why)) throw std::runtime_error(why);
}

void SimHarness::install_volumes(const std::vector<std::string>& names) {
  inside([&] {
    for (const std::string& name : names) {
      VolumeRWStream volume;
      // Closing counts as part of writing: a volume that fails to close is reported just like one
      // that could not be created.
      if (!volume.createVolume(name, 4, 64) || !volume.closeVolume()) {
        throw std::runtime_error("cannot write volume " + name);
      }
    }
  });
}

void SimHarness::install_flight_data() {
  std::string why;
  // The flight model's ground contact must agree with the simulation's: the
  // aircraft rests on its wheels at the wheel height.
  ModelFile model = demo_aircraft_model();
  // Replaces the demo model's own gear height before the file is written.
  model.model.gearHeight = WHEEL_HEIGHT;
  if (!write_model_file(dir_ / "MODEL.DAT", model, why) ||
      !write_aa_file(dir_ / "AA.DAT", demo_aa_values(), why)) {
    throw std::runtime_error("cannot write the flight data: " + why);
  }
}

void SimHarness::install_mission(std::int32_t campaign, std::int32_t mission, std::int32_t start_height) {
  std::string why;
  if (!write_plain_mission(dir_, campaign, mission, start_height, why))
    throw std::runtime_error("cannot write the mission: " + why);
}

void SimHarness::install_minimal_data() {
  install_local_campaign();
  install_flight_data();
  install_mission(1, -1);
  install_mission(1, 0);
  install_volumes({"640.vol", "320.vol", "sim.vol", "cmp1.vol", "cmp2.vol", "cmp3.vol", "sounds.vol", "voice.vol"});
}

void SimHarness::write_launch_block(const SimRequest& request) {
  inside([&] {
    if (!write_sim_request(request)) throw std::runtime_error("cannot write the launch block");
  });
}

void SimHarness::write_preferences(const SimPreferences& preferences) {
  inside([&] {
    // The leading :: selects the free function; without it the member of the same name would be
    // found instead.
    if (!::write_preferences(preferences)) throw std::runtime_error("cannot write the preferences");
  });
}

bool SimHarness::read_preferences(SimPreferences& out) {
  bool ok = false;
  inside([&] { ok = ::read_preferences(out); });
  return ok;
}

void SimHarness::script(const std::string& line) { script_.push_back(line); }

void SimHarness::answer_boxes(const std::vector<std::string>& answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void SimHarness::set_env(const std::string& name, const std::string& value) { env_[name] = value; }

// Writes the queued script, builds one shell command, waits for it and parses the files it left.
// The command changes into the scratch directory first, so a relative program path is resolved
// from there, not from the caller's directory.
HarnessResult SimHarness::run(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the program starts.
  std::ofstream(dir_ / "input.script") << [&] {
    std::string text;
    for (const std::string& line : script_) text += line + "\n";
    return text;
  }();
  std::string answers;
  // Answers are joined with commas, so an answer must not contain one.
  for (const std::string& a : answers_) answers += (answers.empty() ? "" : ",") + a;

  std::map<std::string, std::string> env = {
      {"IRONVALE_BACKEND", "headless"},       {"IRONVALE_START", "record"},
      {"IRONVALE_INPUT_SCRIPT", "input.script"}, {"IRONVALE_BOX_ANSWERS", answers},
      {"Q17_REPORT", "1"},                    {"SDL_VIDEODRIVER", "dummy"},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  // Applied after the defaults, so set_env can replace any of them.
  for (const auto& [name, value] : env_) env[name] = value;

  std::string command = "cd " + quoted(dir_.string()) + " && env";
  for (const auto& [name, value] : env) command += " " + name + "=" + quoted(value);
  for (const std::string& word : launcher_) command += " " + quoted(word);
  command += " " + quoted(program.string());
  for (const std::string& arg : args) command += " " + quoted(arg);
  // The program's exit status goes into a file, and the shell itself then returns the result of
  // echo. A program ending with 3 leaves "3" in status.txt while system still returns 0, so a
  // nonzero result there means the command line failed, not the program.
  command += " >stdout.txt 2>stderr.txt; echo $? >status.txt";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot run " + program.string());

  HarnessResult result = parse_run_output(read_file(dir_ / "stderr.txt"));
  result.exit_status = std::atoi(read_file(dir_ / "status.txt").c_str());
  return result;
}

std::map<std::string, std::string> read_profile_section(const std::filesystem::path& file, const std::string& section) {
  std::ifstream in(file);
  std::map<std::string, std::string> keys;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Removes the carriage return of CRLF files, which would otherwise spoil the section
    // comparison and end up in the values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Any bracketed line switches the state, so keys count only under an exactly matching
      // header. If the section occurs twice, its keys are merged and later values win.
      inside = line == "[" + section + "]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inside && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}
