// Shape lists ("shape<n>.dat"): loaded at a mission start as the simulator
// loads its shape set (each named shape looked up in "shapes.vol"), then the
// mission run for some frames with that set.

#include "fuzz.h"
#include "mission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_demo_campaign();
  (void)fuzz::write_file("demo/cmp1/shape0.dat", {data, size});
  (void)fuzz::catch_exits([] {
    fuzz::start_mission();
    fuzz::run_frames(20);
  });
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  fuzz::enter_demo_campaign();
  seeds.push_back({"shape0.dat", fuzz::read_file(fuzz::campaign_file("shape0.dat"))});
}
