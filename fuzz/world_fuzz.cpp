// World-object files ("s<n>.wld", the scenery of a mission): loaded at a
// mission start after the demo's scenario, then the mission run for some
// frames with that scenery in the world.

#include "fuzz.h"
#include "mission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_demo_campaign();
  (void)fuzz::write_file("demo/cmp1/s0.wld", {data, size});
  (void)fuzz::catch_exits([] {
    fuzz::start_mission();
    fuzz::run_frames(20);
  });
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  fuzz::enter_demo_campaign();
  for (const char* name : {"s0.wld", "s1.wld", "s2.wld"}) seeds.push_back({name, fuzz::read_file(fuzz::campaign_file(name))});
}
