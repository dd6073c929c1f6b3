// The settings store at start-up. A whole q17sim run of one frame (start-up,
// launch block, one frame, mission end, quit) with its working directory on
// disk, beside the same run on tmpfs; and the store's start-up steps in
// process, beside the same keys read and deleted one replacement each.
// Every figure counts the replacements of local.reg it made.
//
// IRONVALE_BENCH_DISK_DIR and IRONVALE_BENCH_TMPFS_DIR choose the folders
// (default /var/tmp and /dev/shm).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "REG.h"
#include "harness.h"
#include "platform/process.h"
#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSim = IRONVALE_BIN_DIR "/q17sim";

fs::path folder(std::int64_t on_tmpfs) {
  const char* name = on_tmpfs != 0 ? "IRONVALE_BENCH_TMPFS_DIR" : "IRONVALE_BENCH_DISK_DIR";
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? fs::path(value) : fs::path(on_tmpfs != 0 ? "/dev/shm" : "/var/tmp");
}

void label_with(benchmark::State& state, const fs::path& where) {
  state.SetLabel((state.range(0) != 0 ? "tmpfs " : "disk ") + where.string());
}

SimRequest launch_block() {
  SimRequest request;
  request.Threat = 2;
  for (int i = 0; i < kPylons; ++i) {
    request.Load[i] = static_cast<std::int8_t>(i);
    request.Qty[i] = 2;
  }
  std::snprintf(request.Mission, sizeof request.Mission, "%s", "quick");
  return request;
}

void BM_SimRunOfOneFrame(benchmark::State& state) {
  const fs::path where = folder(state.range(0));
  if (!fs::is_directory(where) || !fs::exists(kSim)) {
    state.SkipWithError("no such folder or no q17sim");
    return;
  }
  std::int64_t replacements = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      SimHarness h(where);
      h.install_minimal_data();
      h.write_launch_block(launch_block());
      h.limit_frames(1);
      state.ResumeTiming();
      const HarnessResult r = h.run(kSim, {});
      state.PauseTiming();
      if (r.exit_status != 1 || r.frames.size() != 1 || r.store_replacements < 0) {
        state.SkipWithError("the run did not fly its frame");
        break;
      }
      replacements += r.store_replacements;
      ++runs;
    }
    state.ResumeTiming();
  }
  label_with(state, where);
  state.SetItemsProcessed(runs);
  if (runs > 0) state.counters["replacements"] = static_cast<double>(replacements) / static_cast<double>(runs);
}
BENCHMARK(BM_SimRunOfOneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A working folder of its own for the in-process steps.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& where)
      : old_(fs::current_path()),
        dir_(where / ("ironvale-settings-bench-" + std::to_string(platform::current_process_id()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~WorkingFolder() {
    fs::current_path(old_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

 private:
  fs::path old_;
  fs::path dir_;
};

void write_start_state() {
  (void)write_sim_request(launch_block());
  (void)write_preferences(SimPreferences{0x57, 3, 1, 2, 4, 1, 3, 12, -1, -1, -1, -1, -1, -1, -1, -1});
}

// Times step (true when it read what was stored) from a fresh start state in
// a working folder on disk or tmpfs, counting its replacements of local.reg.
template <typename Step>
void time_start_steps(benchmark::State& state, Step step) {
  const fs::path where = folder(state.range(0));
  if (!fs::is_directory(where)) {
    state.SkipWithError("no such folder");
    return;
  }
  const WorkingFolder working(where);
  std::uint64_t replacements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    write_start_state();
    const std::uint64_t before = platform::profile_replacement_count();
    state.ResumeTiming();
    const bool read = step();
    state.PauseTiming();
    replacements += platform::profile_replacement_count() - before;
    if (!read) {
      state.SkipWithError("the stored values were not read");
      break;
    }
    state.ResumeTiming();
  }
  label_with(state, where);
  state.SetItemsProcessed(state.iterations());
  state.counters["replacements"] = static_cast<double>(replacements) / static_cast<double>(state.iterations());
}

// The simulator's start-up steps: the preferences, then the launch block read
// and deleted.
void BM_StartupSteps(benchmark::State& state) {
  time_start_steps(state, [] {
    SimPreferences preferences;
    SimMission mission;
    StoreLoadout loadout;
    MissionChoice choice;
    const bool read = read_preferences(preferences);
    return read && read_sim_mission(mission, loadout, choice) == LaunchBlock::present && loadout.pylon_count[0] == 2;
  });
}
BENCHMARK(BM_StartupSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline: the same keys read and deleted one call, and one replacement, each.
void BM_StartupKeyByKey(benchmark::State& state) {
  static const char* const kPreferenceKeys[] = {"Flags", "Time", "Music", "Shape", "Detail", "Texture", "Haze",
                                                "Latency", "JoyMinX", "JoyMaxX", "JoyMinY", "JoyMaxY",
                                                "JoyMinT", "JoyMaxT", "JoyMinR", "JoyMaxR"};
  time_start_steps(state, [] {
    const fs::path file = platform::profile_file_path(".\\local.reg");
    std::int64_t sum = 0;
    for (const char* key : kPreferenceKeys) sum += platform::profile_get_int(file, "Preferences", key, 0);
    const auto take = [&](const std::string& key) {
      sum += platform::profile_get_int(file, "Sim Data", key, 0);
      (void)platform::profile_write_string(file, "Sim Data", key.c_str(), nullptr);
    };
    take("Play_Mode");
    char mission[255];
    (void)platform::profile_get_string(file, "Sim Data", "Mission", "", mission, sizeof mission);
    sum += platform::profile_get_int(file, "Sim Data", "Ammo", 0);
    sum += platform::profile_get_int(file, "Sim Data", "Q17", 0);
    take("Threat");
    for (int i = 0; i < kPylons; ++i) take("Load" + std::to_string(i));
    for (int i = 0; i < kPylons; ++i) take("Qty" + std::to_string(i));
    return sum != 0 && std::strcmp(mission, "quick") == 0;
  });
}
BENCHMARK(BM_StartupKeyByKey)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
