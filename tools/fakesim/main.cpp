// A stand-in for the simulator in the front end's tests: it takes the launch
// block from the working directory's settings store as the simulator does,
// "flies" the mission at once, and leaves results and the pilot's goal bytes
// there. "fakesim.done" appears when everything is written.

#include "REG.h"
#include "tool_cli.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace {
constexpr std::string_view kUsage =
    "usage: fakesim\n"
    "Stands in for the simulator: takes the launch block from the settings store of\n"
    "the working directory, writes results and goal bytes, then \"fakesim.done\".\n";
}  // namespace

int main(int argc, char** argv) {
  if (tool::wants_help(argc, argv)) return tool::help(kUsage);
  if (argc > 1) return tool::misuse("fakesim", "takes no arguments", kUsage);
  SimMission mission;
  StoreLoadout loadout;
  MissionChoice choice;
  const LaunchBlock block = read_sim_mission(mission, loadout, choice);
  if (block != LaunchBlock::present) {
    std::fprintf(stderr, "fakesim: no launch block\n");
    return 2;
  }
  // Results that show what was read: the score carries campaign, mission and
  // the first pylon's count, the kills the threat and the options.
  SimResult result;
  result.Score = 10000 * choice.campaign + 100 * choice.mission + loadout.pylon_count[0];
  result.Status = 0;
  result.Kills[0] = mission.Threat;
  result.Kills[1] = mission.Ammo;
  result.Kills[2] = mission.Q17;
  std::array<std::uint8_t, kGoalBytes> goals{};
  for (std::size_t i = 0; i < goals.size(); ++i) goals[i] = static_cast<std::uint8_t>(i + 1);
  if (!mission_end_store(result, mission.Play_Mode, true, goals)) {
    std::fprintf(stderr, "fakesim: cannot store the results\n");
    return 3;
  }
  std::ofstream("fakesim.done") << "done\n";
  return 1;
}
