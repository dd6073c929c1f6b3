#pragma once
// The simulator's mission start and frames, in process, for the targets of
// the mission files: a working directory holding the demo campaign, the
// loads of a mission start, and the simulation's steps.

#include <string>

namespace fuzz {

// Makes a folder holding the demo's campaign 1 (written once) the working
// directory, with campaign 1, mission 0 chosen.
void enter_demo_campaign();
// The path of a campaign file there ("s0.sss", "s0.wld", "shape0.dat").
[[nodiscard]] std::string campaign_file(const std::string& name);
// Puts the demo's own copy of a campaign file back.
void restore_campaign_file(const std::string& name);
// The loads of a mission start, as the simulator makes them (a refused file
// ends the process: call inside catch_exits).
void start_mission();
// Steps the mission: the player, the scenario's triggers, its actors,
// weapons and objectives.
void run_frames(int frames);

}  // namespace fuzz
