// Scenario files ("s<n>.sss"): loaded at a mission start as the simulator
// loads them, then the mission run for some frames: its triggers, goals,
// objectives and the actors of its objects and routes.

#include "mission.h"

#include "SNARIO.h"
#include "scenario_writer.h"

namespace {

// The demo mission with its objects awake and headed near the end of the
// 32-bit range: the headings are patched in the file's own bytes, found by
// encoding the decoded scenario twice.
fuzz::Bytes extreme_headings(const fuzz::Bytes& file) {
  Scenario decoded;
  ScenarioFault fault;
  if (!scenario_decode(file, decoded, fault)) return {};
  Scenario marked = decoded;
  for (std::size_t i = 2; i < marked.objects.size(); ++i) {
    marked.objects[i].orientation.heading = INT32_MIN + 1;
    marked.objects[i].flags = static_cast<std::uint8_t>((marked.objects[i].flags & ~WO_DORMANT) | WO_ACTIVE);
  }
  const fuzz::Bytes plain = scenario_encode(decoded);
  const fuzz::Bytes patched = scenario_encode(marked);
  if (plain.size() != patched.size() || plain.size() != file.size()) return {};
  fuzz::Bytes out = file;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (plain[i] != patched[i]) out[i] = patched[i];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::mission_file_input("s0.sss", {data, size}, 40);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  fuzz::campaign_seeds(seeds, {"s0.sss", "s1.sss", "s2.sss"});
  seeds.push_back({"headings-near-int32-min", extreme_headings(seeds.front().bytes)});
}
