// Profile files (".\local.reg" and friends): every record the programs keep
// there read as they read it, each record written back and read again to the
// same value, and a plain key written and deleted again.

#include "fuzz.h"

#include "REG.h"

#include <platform/profile.h>

#include <cstring>

namespace {

// All bytes of Pilot are compared, including those after a terminator, so the record must come
// back whole and not just as an equal string.
bool same(const PilotStatus& a, const PilotStatus& b) {
  return std::memcmp(a.Pilot, b.Pilot, sizeof a.Pilot) == 0 && a.Campaign == b.Campaign && a.Mission == b.Mission;
}

// Sixteen 32-bit words and nothing between them.
bool same(const SimPreferences& a, const SimPreferences& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void records() {
  PilotStatus status;
  // Only a record that was read and then written successfully has to read back the same; a refusal
  // at either point is a valid outcome.
  if (read_status(status) && write_status(status)) {
    PilotStatus again;
    FUZZ_CHECK(read_status(again) && same(status, again));
  }
  PilotRecord pilot;
  (void)read_pilot_record("Pilot", RegSide::simulator, pilot);
  (void)read_pilot_record("Pilot", RegSide::shell, pilot);
  ShellPreferences shell;
  (void)read_shell_preferences(shell);
  TopEntry top;
  char title[64];
  (void)read_top_entry("Top", top);
  // Three indices are tried, with the same top and title buffers reused, since only the reading is
  // under test.
  for (std::int32_t i = 0; i < 3; ++i) {
    (void)read_top_mission(i, top, title, sizeof title);
    (void)read_top_campaign(i, top);
  }
  SimRequest request;
  MissionChoice choice;
  (void)read_sim_data(request, choice);
  SimMission mission;
  StoreLoadout loadout;
  (void)read_sim_mission(mission, loadout, choice);
  SimPreferences preferences;
  if (read_preferences(preferences) && write_preferences(preferences)) {
    SimPreferences again;
    FUZZ_CHECK(read_preferences(again) && same(preferences, again));
  }
  SimResult result;
  (void)read_sim_results(result);
}

void sections(const std::filesystem::path& file) {
  char buffer[2048];
  for (const char* section : {"Sim Data", "Preferences", "Pilot", "", "Q17"}) {
    (void)platform::profile_get_section(file, section, buffer, sizeof buffer);
    char name[64];
    // Stops at the first index without a key, and after eight keys at the latest, which bounds the
    // work for a large section.
    for (std::int32_t i = 0; i < 8 && reg_key_at(section, 0, i, name, sizeof name); ++i) {
      std::int32_t size = 64;
      char value[64];
      (void)reg_get_string(section, name, 0, size, value);
    }
  }
  // A written key reads back, and is gone once deleted; the rest stays readable.
  if (platform::profile_write_string(file, "Fuzz Section", "Written", "value 1")) {
    char value[16];
    // The length is 7 for "value 1", so the terminator is not counted.
    FUZZ_CHECK(platform::profile_get_string(file, "Fuzz Section", "Written", "", value, sizeof value) == 7);
    FUZZ_CHECK(std::strcmp(value, "value 1") == 0);
    // A null value deletes the key. The next check passes -5 as the default, and getting it back
    // shows that the key is gone.
    FUZZ_CHECK(platform::profile_write_string(file, "Fuzz Section", "Written", nullptr));
    FUZZ_CHECK(platform::profile_get_int(file, "Fuzz Section", "Written", -5) == -5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  (void)fuzz::write_file("local.reg", {data, size});
  // records() writes to the same file, so the input is put back before sections() reads it;
  // otherwise the key scan would see rewritten records.
  records();
  (void)fuzz::write_file("local.reg", {data, size});
  sections(platform::profile_file_path(".\\local.reg"));
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  fuzz::enter_scratch();
  // Removes the file an earlier call may have left, so the seed holds just the records written
  // below.
  std::remove("local.reg");
  SimPreferences preferences;
  preferences.Flags = 0x57;
  (void)write_preferences(preferences);
  SimRequest request;
  request.Play_Mode = 1;
  request.Threat = 2;
  std::strcpy(request.Mission, "CMP1\\s3.sss");
  (void)write_sim_request(request);
  PilotStatus status;
  (void)write_status(status);
  seeds.push_back({"store", fuzz::read_file("local.reg")});
  // Mixes both line endings and adds a comment line and a negative number, which the "store" seed
  // is not built to cover.
  const std::string plain = "[Section]\r\nkey=value\r\n; comment\r\n[Other]\nn=-12\n";
  seeds.push_back({"plain", fuzz::Bytes(plain.begin(), plain.end())});
}
