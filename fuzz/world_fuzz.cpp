// World-object files ("s<n>.wld", the scenery of a mission): loaded at a
// mission start after the demo's scenario, then the mission run for some
// frames with that scenery in the world.

#include "mission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::mission_file_input("s0.wld", {data, size}, 20);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) { fuzz::campaign_seeds(seeds, {"s0.wld", "s1.wld", "s2.wld"}); }
