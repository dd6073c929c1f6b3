#pragma once
// The simulator's mission start and frames, in process, for the targets of
// the mission files: a working directory holding the demo campaign, the
// loads of a mission start, and the simulation's steps.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "fuzz.h"

namespace fuzz {

// Makes a folder holding the demo's campaign 1 (written once) the working
// directory, with campaign 1, mission 0 chosen.
void enter_demo_campaign();
// The path of a campaign file there ("s0.sss", "s0.wld", "shape0.dat").
[[nodiscard]] std::string campaign_file(const std::string& name);
// The loads of a mission start, as the simulator makes them (a refused file
// ends the process: call inside catch_exits).
void start_mission();
// Steps the mission: the player, the scenario's triggers, its actors,
// weapons and objectives.
void run_frames(int frames);
// A whole target: the input stands in for the campaign file `name` of
// mission 0, the mission starts and runs `frames` steps.
void mission_file_input(const std::string& name, std::span<const std::uint8_t> input, int frames);
// The demo campaign's own copies of the named files.
void campaign_seeds(Seeds& seeds, std::initializer_list<const char*> names);

}  // namespace fuzz
