// LZH coded data (see coded.h).

#include "coded.h"

#include "lzhstrm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader and the writer are passed as a pair, with the volume's tag for the same coding.
  fuzz::coded_input<LZHRStream, LZHWStream>({data, size}, VolumeLZH);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  seeds.push_back(fuzz::coded_seed<LZHWStream>("runs", {'a', 'a', 'a', 'a', 'a', 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 'e'}));
  // The phrase "a text" occurs four times, which gives the coder earlier matches to refer to.
  const std::string text = "a text, a text, a text that repeats a text";
  seeds.push_back(fuzz::coded_seed<LZHWStream>("text", fuzz::Bytes(text.begin(), text.end())));
}
