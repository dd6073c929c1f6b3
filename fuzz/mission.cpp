/*
 * Runs a mission of the demo campaign inside the fuzz process. A folder under scratch() is filled
 * once and then reused; an input overwrites one campaign file there, after which the mission is
 * loaded and stepped. Enter the campaign before starting a mission, because the loads use the
 * working directory and the mission number set there. A load that tries to end the process only
 * ends that input.
 */
#include "mission.h"

#include "fuzz.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "COLOR.h"
#include "NPC_NPC.h"
#include "MAIN.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "VOLUME.h"
#include "WORLD.h"

#include <filesystem>

namespace fuzz {
namespace {

std::string demo_folder() { return scratch_path("demo"); }
std::string pristine_folder() { return scratch_path("demo-pristine"); }

}  // namespace

void enter_demo_campaign() {
  // The static initialiser runs once per process; the directory and the mission choice below are
  // set again on every call.
  static const bool written = [] {
    if (!write_demo(pristine_folder(), {"mission"})) fail("the demo mission writer failed", __FILE__, __LINE__);
    std::filesystem::copy(pristine_folder(), demo_folder(), std::filesystem::copy_options::recursive);
    return true;
  }();
  (void)written;
  std::filesystem::current_path(demo_folder());
  set_current_campaign(1);
  mission = 0;
}

std::string campaign_file(const std::string& name) { return demo_folder() + "/cmp1/" + name; }


// Clock, random numbers and mission settings are reset before any load, so one input does not
// inherit them from another.
void start_mission() {
  time_init();
  time_set_base(NOMINAL_FRAME_TICKS);
  time_update(NOMINAL_FRAME_TICKS);
  random_reset();
  sim_mission = SimMission{};
  sim_mission.Threat = 2;
  world_reset();
  scenario_load();
  actor_init();
  load_shape_set(0, numbered_file_name("shape", mission, "dat"));
  world_load("s", mission);
  weapon_init();
  sim_player_init();
}

void run_frames(int frames) {
  for (int i = 0; i < frames; ++i) {
    // The clock moves before the step, so each step sees one nominal frame of elapsed time.
    time_update(NOMINAL_FRAME_TICKS);
    (void)sim_step();
  }
}

void mission_file_input(const std::string& name, std::span<const std::uint8_t> input, int frames) {
  enter_demo_campaign();
  (void)write_file("demo/cmp1/" + name, input);
  (void)catch_exits([frames] {
    start_mission();
    run_frames(frames);
  });
}

void campaign_seeds(Seeds& seeds, std::initializer_list<const char*> names) {
  enter_demo_campaign();
  for (const char* name : names) seeds.push_back({name, read_file(campaign_file(name))});
}

}  // namespace fuzz
