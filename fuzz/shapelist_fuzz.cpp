// Shape lists ("shape<n>.dat"): loaded at a mission start as the simulator
// loads its shape set (each named shape looked up in "shapes.vol"), then the
// mission run for some frames with that set.

#include "mission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::mission_file_input("shape0.dat", {data, size}, 20);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) { fuzz::campaign_seeds(seeds, {"shape0.dat"}); }
