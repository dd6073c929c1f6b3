// Scenario files ("s<n>.sss"): loaded at a mission start as the simulator
// loads them, then the mission run for some frames: its triggers, goals,
// objectives and the actors of its objects and routes.

#include "fuzz.h"
#include "mission.h"

#include "SNARIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_demo_campaign();
  (void)fuzz::write_file("demo/cmp1/s0.sss", {data, size});
  (void)fuzz::catch_exits([] {
    fuzz::start_mission();
    fuzz::run_frames(40);
  });
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  fuzz::enter_demo_campaign();
  for (const char* name : {"s0.sss", "s1.sss", "s2.sss"}) seeds.push_back({name, fuzz::read_file(fuzz::campaign_file(name))});
}
