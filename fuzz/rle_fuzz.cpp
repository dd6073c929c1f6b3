// Run-length coded data (see coded.h).

#include "coded.h"

#include "rlestrm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::coded_input<RLERStream, RLEWStream>({data, size}, VolumeRLE);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  seeds.push_back(fuzz::coded_seed<RLEWStream>("runs", {'a', 'a', 'a', 'a', 'a', 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 'e'}));
  // These bytes are given directly, not produced by RLEWStream, so this seed stays the same if the
  // writer's choices change.
  seeds.push_back({"literals", {5, 0, 5, 'h', 'e', 'l', 'l', 'o'}});
}
