/*
 * Keeps settings and records as keys in two profile files, global.reg and local.reg. Small
 * accessors move single integers and strings; the record functions build on them, giving each
 * field a key and each array element a numbered key. Shell and simulator exchange data through the
 * "Sim Data" section: the request is read and partly deleted at launch, and the results are
 * written there and deleted as they are read back. Writers group their changes in a ProfileBatch
 * and return false if a put or the commit fails.
 */
#include "REG.h"

#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kSectionBuffer = 2048;
constexpr char kSimData[] = "Sim Data";
constexpr char kPreferences[] = "Preferences";

[[nodiscard]] std::filesystem::path store_file(std::uint32_t flags) {
  return platform::profile_file_path((flags & REG_GLOBAL) != 0 ? ".\\global.reg" : ".\\local.reg");
}

// One step of a record on local.reg: its reads and writes share one copy of
// the file, which is replaced once, at the end, when anything changed.
[[nodiscard]] platform::ProfileBatch local_step() { return platform::ProfileBatch(store_file(0)); }

// "%s%d": a name and a decimal index.
[[nodiscard]] std::string indexed(const char* name, std::int32_t index) {
  return std::string(name) + std::to_string(index);
}

// "%s\%s": a section and a sub-name.
[[nodiscard]] std::string sub_section(const char* section, const char* name) {
  return std::string(section) + "\\" + name;
}

// Leaves out untouched when the key is missing. A value too large for 8 bits keeps only its low
// byte, so 300 reads as 44.
[[nodiscard]] bool get_int8(const char* section, const char* key, std::uint32_t flags, std::int8_t& out) {
  std::int32_t value = 0;
  if (!reg_get_int(section, key, flags, value)) return false;
  out = static_cast<std::int8_t>(value);
  return true;
}

void get_text(const char* section, const char* key, std::uint32_t flags, char* buffer, std::size_t size) {
  std::int32_t n = static_cast<std::int32_t>(size);
  reg_get_string(section, key, flags, n, buffer);
}

// Copies at most size - 1 characters and adds a NUL, so "abcdef" into 4 bytes gives "abc". With
// size 0 nothing is written, as there is no room even for the NUL.
void copy_bounded(char* to, std::size_t size, std::string_view from) {
  if (size == 0) return;
  const std::size_t n = std::min(from.size(), size - 1);
  if (n > 0) std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

[[nodiscard]] bool contains_without_case(std::string_view text, std::string_view word) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

// Resolves the mission path of the launch block into the campaign, mission and
// terrain set. False for a path whose mission digit or campaign is unusable.
[[nodiscard]] bool resolve_mission_path(const char* path, MissionChoice& choice) {
  const std::string_view text(path);
  const std::size_t slash = text.rfind('\\');
  // A path without a backslash names no section, so campaign and mission stay as the caller
  // resolved them and the campaign number doubles as the terrain set.
  if (slash == std::string_view::npos) {
    choice.terrain_set = choice.campaign;
    return true;
  }
  const std::string section(text.substr(0, slash));
  std::int32_t campaign = 1;
  (void)reg_get_int(section.c_str(), "Dir", REG_GLOBAL, campaign);
  // Campaign n lives in volume n + 1 of a 26-entry table.
  if (campaign < 1 || campaign > 20) return false;
  // A section with "training" anywhere in its name, in upper or lower case, is mission 8, and its
  // digits are not looked at.
  std::int32_t mission = 8;
  if (!contains_without_case(section, "training")) {
    // The mission is the second character after the last backslash, so a path ending in "\03"
    // gives 3. The size test comes first, since a shorter path has no such character.
    if (slash + 2 >= text.size()) return false;
    const char digit = text[slash + 2];
    if (digit < '0' || digit > '9') return false;
    mission = digit - '0';
  }
  choice.campaign = static_cast<std::int16_t>(campaign);
  choice.mission = static_cast<std::int16_t>(mission);
  std::int32_t terrain = campaign;
  (void)reg_get_int(section.c_str(), "Ted", REG_GLOBAL, terrain);
  choice.terrain_set = terrain;
  return true;
}

// The mission path: the launch block's "Mission", or the campaign and mission
// the command line chose.
void read_mission_path(const MissionChoice& start, char* path, std::size_t size) {
  if (start.campaign == -1) {
    get_text(kSimData, "Mission", 0, path, size);
    return;
  }
  char name[255];
  // The list counts from 0 and campaigns from 1, so campaign 3 is looked up as "Campaign2".
  get_text("Campaign List", indexed("Campaign", start.campaign - 1).c_str(), REG_GLOBAL, name,
           sizeof name);
  const std::int16_t mission = start.mission == -1 ? 0 : start.mission;
  char number[16];
  // Pads to two digits because resolve_mission_path reads the second one: mission 3 becomes "03".
  const std::string digits = std::to_string(mission);
  copy_bounded(number, sizeof number, digits.size() < 2 ? "0" + digits : digits);
  copy_bounded(path, size, std::string("Campaigns\\") + name + "\\" + number);
}

// Stops at the first missing key and leaves the later entries as they were. With REG_DELETE, a
// delete has already been asked for on the keys read before it.
bool read_kills(const char* section, std::uint32_t flags, std::int32_t (&kills)[kKillClasses]) {
  bool ok = true;
  for (std::int32_t i = 0; ok && i < kKillClasses; ++i) {
    ok = reg_get_int(section, indexed("Kills", i).c_str(), flags, kills[i]);
  }
  return ok;
}

bool write_kills(const char* section, const std::int32_t (&kills)[kKillClasses]) {
  bool ok = true;
  for (std::int32_t i = 0; ok && i < kKillClasses; ++i) {
    ok = reg_put_int(section, indexed("Kills", i).c_str(), 0, kills[i]);
  }
  return ok;
}

}  // namespace

// --- accessors ----------------------------------------------------------------

bool reg_get_int(const char* section, const char* key, std::uint32_t flags, std::int32_t& out) {
  const auto file = store_file(flags);
  // REG_MISSING goes in as the default, so a key that holds that very number also counts as
  // missing. On a miss out keeps its value and nothing is deleted; callers set a fallback first
  // and rely on this.
  const std::int32_t value = platform::profile_get_int(file, section, key, REG_MISSING);
  if (value == REG_MISSING) return false;
  out = value;
  if ((flags & REG_DELETE) != 0) platform::profile_write_string(file, section, key, nullptr);
  return true;
}

bool reg_get_string(const char* section, const char* key, std::uint32_t flags, std::int32_t& size,
                    char* buffer) {
  const auto file = store_file(flags);
  // size comes in as the buffer's capacity and leaves as the length read. The result is true even
  // for a missing key, so a caller that cares must look at size or the text.
  const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
  size = static_cast<std::int32_t>(platform::profile_get_string(file, section, key, "", buffer, room));
  if ((flags & REG_DELETE) != 0) platform::profile_write_string(file, section, key, nullptr);
  return true;
}

bool reg_put_int(const char* section, const char* key, std::uint32_t flags, std::int32_t value) {
  const std::string text = std::to_string(value);
  return platform::profile_write_string(store_file(flags), section, key, text.c_str());
}

bool reg_put_string(const char* section, const char* key, std::uint32_t flags, const char* text) {
  return platform::profile_write_string(store_file(flags), section, key, text);
}

bool reg_key_at(const char* section, std::uint32_t flags, std::int32_t index, char* name,
                std::size_t name_size) {
  if (index < 0) return false;
  std::vector<char> list(kSectionBuffer);
  const std::size_t length = platform::profile_get_section(store_file(flags), section, list.data(), list.size());
  // The section is a run of "key=value" texts, each ended by a NUL, and the loop skips index of
  // them. With "A=1" and "B=2" each text takes 4 bytes, so index 1 starts at 4 and gives "B". An
  // entry without "=" is returned whole.
  std::size_t at = 0;
  for (std::int32_t skipped = 0; at < length && skipped < index; ++skipped) {
    at += std::strlen(list.data() + at) + 1;
  }
  if (at >= length) return false;
  const std::string_view entry(list.data() + at);
  copy_bounded(name, name_size, entry.substr(0, entry.find('=')));
  return true;
}

bool get_source_path(char* path, std::size_t size) {
  copy_bounded(path, size, ".");
  return false;
}

// --- shared records ---------------------------------------------------------------

bool read_status(PilotStatus& out) {
  platform::ProfileBatch step = local_step();
  // The pilot is read apart from the result, so it is filled in even when this returns false.
  // store_mission_end ignores the result and depends on that.
  get_text("Status", "Pilot", 0, out.Pilot, sizeof out.Pilot);
  return reg_get_int("Status", "Campaign", 0, out.Campaign) &&
         reg_get_int("Status", "Mission", 0, out.Mission);
}

bool write_status(const PilotStatus& in) {
  platform::ProfileBatch step = local_step();
  const bool ok = reg_put_string("Status", "Pilot", 0, in.Pilot) &&
                  reg_put_int("Status", "Campaign", 0, in.Campaign) &&
                  reg_put_int("Status", "Mission", 0, in.Mission);
  // commit stands before ok so that it also runs after a failed put; with the order swapped, a
  // failure would skip it. The other writers end the same way.
  return step.commit() && ok;
}

// The chain stops at the first missing key, so after a false result the later fields still hold
// what the caller had in them.
bool read_pilot_record(const char* name, RegSide side, PilotRecord& out) {
  platform::ProfileBatch step = local_step();
  const std::string section = sub_section("Pilots", name);
  const char* s = section.c_str();
  bool ok = reg_get_int(s, "Campaign", 0, out.Campaign) && reg_get_int(s, "Mission", 0, out.Mission) &&
            reg_get_int(s, "Score", 0, out.Score) && get_int8(s, "Status", 0, out.Status) &&
            read_kills(s, 0, out.Kills);
  for (std::int32_t i = 0; ok && i < kDataWords; ++i) {
    ok = reg_get_int(s, indexed("Data", i).c_str(), 0, out.Data[i]);
  }
  // BData is read for the shell alone. A missing one counts as 0 and does not make the record
  // fail.
  if (side == RegSide::shell) {
    out.BData = 0;
    (void)reg_get_int(s, "BData", 0, out.BData);
  }
  return ok;
}

bool write_pilot_record(const char* name, RegSide side, const PilotRecord& in) {
  platform::ProfileBatch step = local_step();
  const std::string section = sub_section("Pilots", name);
  const char* s = section.c_str();
  bool ok = reg_put_int(s, "Campaign", 0, in.Campaign) && reg_put_int(s, "Mission", 0, in.Mission) &&
            reg_put_int(s, "Score", 0, in.Score) && reg_put_int(s, "Status", 0, in.Status) &&
            write_kills(s, in.Kills);
  for (std::int32_t i = 0; ok && i < kDataWords; ++i) {
    ok = reg_put_int(s, indexed("Data", i).c_str(), 0, in.Data[i]);
  }
  // The simulator skips BData, so the value the shell stored stays in the file.
  if (ok && side == RegSide::shell) ok = reg_put_int(s, "BData", 0, in.BData);
  return step.commit() && ok;
}

// Packs four bytes to a word, lowest byte first, whatever the machine's own byte order: 1, 2, 3, 4
// become 0x04030201. Widening to unsigned before the shift keeps a top byte of 128 or more from
// overflowing a signed int.
void pack_goal_bytes(std::span<const std::uint8_t, kGoalBytes> bytes, PilotRecord& record) {
  for (int i = 0; i < kDataWords; ++i) {
    const std::uint32_t word = std::uint32_t{bytes[4 * i]} | std::uint32_t{bytes[4 * i + 1]} << 8 |
                               std::uint32_t{bytes[4 * i + 2]} << 16 | std::uint32_t{bytes[4 * i + 3]} << 24;
    record.Data[i] = static_cast<std::int32_t>(word);
  }
}

// Undoes pack_goal_bytes, going through unsigned so that a negative word shifts like any other bit
// pattern.
void unpack_goal_bytes(const PilotRecord& record, std::span<std::uint8_t, kGoalBytes> bytes) {
  for (int i = 0; i < kDataWords; ++i) {
    const auto word = static_cast<std::uint32_t>(record.Data[i]);
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
}

// --- shell records --------------------------------------------------------------

bool read_shell_preferences(ShellPreferences& out) {
  platform::ProfileBatch step = local_step();
  const char* p = kPreferences;
  // All ten keys are needed; the first missing one ends the reading and leaves the later fields
  // untouched.
  return reg_get_int(p, "Flags", 0, out.Flags) && reg_get_int(p, "Time", 0, out.Time) &&
         reg_get_int(p, "Music", 0, out.Music) && reg_get_int(p, "Shape", 0, out.Shape) &&
         reg_get_int(p, "Detail", 0, out.Detail) && reg_get_int(p, "Texture", 0, out.Texture) &&
         reg_get_int(p, "Haze", 0, out.Haze) && reg_get_int(p, "Threat", 0, out.Threat) &&
         reg_get_int(p, "Damage", 0, out.Damage) && reg_get_int(p, "Ammo", 0, out.Ammo);
}

bool write_shell_preferences(const ShellPreferences& in) {
  platform::ProfileBatch step = local_step();
  const char* p = kPreferences;
  const bool ok = reg_put_int(p, "Flags", 0, in.Flags) && reg_put_int(p, "Music", 0, in.Music) &&
                  reg_put_int(p, "Time", 0, in.Time) && reg_put_int(p, "Shape", 0, in.Shape) &&
                  reg_put_int(p, "Detail", 0, in.Detail) && reg_put_int(p, "Texture", 0, in.Texture) &&
                  reg_put_int(p, "Haze", 0, in.Haze) && reg_put_int(p, "Threat", 0, in.Threat) &&
                  reg_put_int(p, "Damage", 0, in.Damage) && reg_put_int(p, "Ammo", 0, in.Ammo);
  return step.commit() && ok;
}

bool write_sim_request(const SimRequest& in) {
  platform::ProfileBatch step = local_step();
  const char* s = kSimData;
  // in.Mission may fill its whole array without a NUL. The extra zeroed byte ends the text then,
  // where passing the field itself would read past it.
  char mission[sizeof in.Mission + 1] = {};
  std::memcpy(mission, in.Mission, sizeof in.Mission);
  bool ok = reg_put_int(s, "Play_Mode", 0, in.Play_Mode) && reg_put_string(s, "Mission", 0, mission) &&
            reg_put_int(s, "Ammo", 0, in.Ammo) && reg_put_int(s, "Q17", 0, in.Q17) &&
            reg_put_int(s, "Threat", 0, in.Threat);
  for (std::int32_t i = 0; ok && i < kPylons; ++i) ok = reg_put_int(s, indexed("Load", i).c_str(), 0, in.Load[i]);
  for (std::int32_t i = 0; ok && i < kPylons; ++i) ok = reg_put_int(s, indexed("Qty", i).c_str(), 0, in.Qty[i]);
  return step.commit() && ok;
}

bool read_sim_results(SimResult& out) {
  platform::ProfileBatch step = local_step();
  const char* s = kSimData;
  // Reading deletes the keys, so results are meant to be collected once. If one is missing, those
  // before it have already been taken and the later ones stay.
  const bool found = reg_get_int(s, "Score", REG_DELETE, out.Score) &&
                     get_int8(s, "Status", REG_DELETE, out.Status) && read_kills(s, REG_DELETE, out.Kills) &&
                     get_int8(s, "Result", REG_DELETE, out.Result);
  // These two are left over from the launch block: read_launch_keys does not delete them and
  // write_sim_result does not write them. They are optional and do not affect found.
  out.Q17 = 0;
  out.Ammo = 0;
  (void)reg_get_int(s, "Q17", REG_DELETE, out.Q17);
  (void)reg_get_int(s, "Ammo", REG_DELETE, out.Ammo);
  // As with each key on its own, a failed delete does not lose the results read.
  (void)step.commit();
  return found;
}

bool read_top_entry(const char* section, TopEntry& out) {
  platform::ProfileBatch step = local_step();
  // Filled in even when a number is missing and the result is false.
  get_text(section, "Pilot", 0, out.Pilot, sizeof out.Pilot);
  return reg_get_int(section, "Score", 0, out.Score) && get_int8(section, "Status", 0, out.Status) &&
         read_kills(section, 0, out.Kills);
}

bool write_top_entry(const char* section, const TopEntry& in) {
  platform::ProfileBatch step = local_step();
  char pilot[sizeof in.Pilot + 1] = {};
  std::memcpy(pilot, in.Pilot, sizeof in.Pilot);
  const bool ok = reg_put_string(section, "Pilot", 0, pilot) && reg_put_int(section, "Score", 0, in.Score) &&
                  reg_put_int(section, "Status", 0, in.Status) && write_kills(section, in.Kills);
  return step.commit() && ok;
}

bool read_top_mission(std::int32_t index, TopEntry& out, char* title, std::size_t title_size) {
  platform::ProfileBatch step = local_step();
  const std::string section = indexed("Top Mission\\M", index);
  get_text(section.c_str(), "Mission", 0, title, title_size);
  return read_top_entry(section.c_str(), out);
}

bool write_top_mission(std::int32_t index, const TopEntry& in, const char* title) {
  platform::ProfileBatch step = local_step();
  const std::string section = indexed("Top Mission\\M", index);
  const bool ok = reg_put_string(section.c_str(), "Mission", 0, title) && write_top_entry(section.c_str(), in);
  return step.commit() && ok;
}

bool read_top_campaign(std::int32_t index, TopEntry& out) {
  return read_top_entry(indexed("Top Campaign\\C", index).c_str(), out);
}

bool write_top_campaign(std::int32_t index, const TopEntry& in) {
  return write_top_entry(indexed("Top Campaign\\C", index).c_str(), in);
}

// --- simulator records ----------------------------------------------------------

namespace {

LaunchBlock read_launch_keys(SimRequest& out, MissionChoice& choice) {
  const char* s = kSimData;
  // Play_Mode announces a launch block. It is deleted as it is read, so the next read reports
  // missing until a new request is written.
  if (!get_int8(s, "Play_Mode", REG_DELETE, out.Play_Mode)) return LaunchBlock::missing;
  // Works on a copy so that a bad path leaves choice unchanged. read_mission_path gets the
  // original, where a campaign of -1 still says that the command line chose none.
  MissionChoice resolved = choice;
  if (resolved.campaign == -1) resolved.campaign = 1;
  if (resolved.mission == -1) resolved.mission = 0;
  read_mission_path(choice, out.Mission, sizeof out.Mission);
  if (!resolve_mission_path(out.Mission, resolved)) return LaunchBlock::bad;
  choice = resolved;
  // Ammo and Q17 are read without deleting, so read_sim_results can still find them after the
  // flight. Threat and the pylon keys are used up here.
  bool ok = get_int8(s, "Ammo", 0, out.Ammo) && get_int8(s, "Q17", 0, out.Q17) &&
            get_int8(s, "Threat", REG_DELETE, out.Threat);
  for (std::int32_t i = 0; ok && i < kPylons; ++i) ok = get_int8(s, indexed("Load", i).c_str(), REG_DELETE, out.Load[i]);
  for (std::int32_t i = 0; ok && i < kPylons; ++i) ok = reg_get_int(s, indexed("Qty", i).c_str(), REG_DELETE, out.Qty[i]);
  return ok ? LaunchBlock::present : LaunchBlock::missing;
}

}  // namespace

LaunchBlock read_sim_data(SimRequest& out, MissionChoice& choice) {
  platform::ProfileBatch step = local_step();
  const LaunchBlock got = read_launch_keys(out, choice);
  // As with each key on its own, a failed delete does not lose the block read.
  (void)step.commit();
  return got;
}


LaunchBlock read_sim_mission(SimMission& out, StoreLoadout& loadout, MissionChoice& choice) {
  SimRequest block;
  const LaunchBlock got = read_sim_data(block, choice);
  // A bad block is handled like a missing one, with fixed mission values and a built-in loadout;
  // the returned value still tells the two apart.
  if (got != LaunchBlock::present) {
    static constexpr std::int32_t kTypes[kPylons] = {9, 1, 2, 0, 8, 8, 0, 2, 1, 10};
    static constexpr std::int32_t kCounts[kPylons] = {2, 1, 2, 3, 1, 1, 3, 2, 1, 1};
    out = SimMission{1, choice.mission, 0, 2, 0};
    for (int i = 0; i < kPylons; ++i) {
      loadout.pylon_type[i] = kTypes[i];
      loadout.pylon_count[i] = kCounts[i];
      // Pylons may share a store type, so the counts add up: type 0 sits on pylons 3 and 6 with 3
      // each and adds 6.
      loadout.counts[kTypes[i]] = static_cast<std::uint16_t>(loadout.counts[kTypes[i]] + kCounts[i]);
    }
  } else {
    // Indexed by the block's weapon number and gives the store type, so weapon 4 is store 1.
    static constexpr std::int32_t kStoreOfWeapon[11] = {9, 0, 8, 2, 1, 6, 7, 3, 5, 4, 10};
    out.Play_Mode = block.Play_Mode;
    out.Ammo = block.Ammo;
    out.Threat = block.Threat;
    out.Q17 = block.Q17;
    std::fill(loadout.counts, loadout.counts + 10, std::uint16_t{0});
    for (int i = 0; i < kPylons; ++i) {
      const std::int32_t weapon = block.Load[i];
      // A weapon number outside 0..10 would index past the table. Its pylon is passed over and
      // keeps the type and count the caller had there.
      if (weapon < 0 || weapon > 10) continue;
      const std::int32_t type = kStoreOfWeapon[weapon];
      // Type 7 adds seven rounds whatever its Qty: a pylon with weapon 6 adds 7 to the total, and
      // the last loop sets its pylon count to 1.
      const std::uint16_t added = type == 7 ? 7 : static_cast<std::uint16_t>(block.Qty[i]);
      loadout.counts[type] = static_cast<std::uint16_t>(loadout.counts[type] + added);
      loadout.pylon_type[i] = type;
      loadout.pylon_count[i] = block.Qty[i];
    }
  }
  // A pod of seven rounds is one store on its pylon.
  for (int i = 0; i < kPylons; ++i) {
    if (loadout.pylon_type[i] == 7) loadout.pylon_count[i] = 1;
  }
  return got;
}

bool write_sim_result(const SimResult& in) {
  platform::ProfileBatch step = local_step();
  const char* s = kSimData;
  const bool ok = reg_put_int(s, "Score", 0, in.Score) && reg_put_int(s, "Status", 0, in.Status) &&
                  write_kills(s, in.Kills) && reg_put_int(s, "Result", 0, in.Result);
  return step.commit() && ok;
}

bool read_preferences(SimPreferences& out) {
  platform::ProfileBatch step = local_step();
  const char* p = kPreferences;
  // Resets the record first, so after a missing key the fields not reached hold their defaults and
  // no old values.
  out = SimPreferences{};
  const bool ok = reg_get_int(p, "Flags", 0, out.Flags) && reg_get_int(p, "Time", 0, out.Time) &&
                  reg_get_int(p, "Music", 0, out.Music) && reg_get_int(p, "Shape", 0, out.Shape) &&
                  reg_get_int(p, "Detail", 0, out.Detail) && reg_get_int(p, "Texture", 0, out.Texture) &&
                  reg_get_int(p, "Haze", 0, out.Haze);
  // The fallback is stored before the read, since reg_get_int leaves value alone on a miss. These
  // keys are read even when one above was missing, and they do not affect the result.
  const auto with_default = [p](const char* key, std::int32_t fallback, std::int32_t& value) {
    value = fallback;
    (void)reg_get_int(p, key, 0, value);
  };
  with_default("Latency", 12, out.Latency);
  with_default("JoyMinX", -1, out.JoyMinX);
  with_default("JoyMaxX", -1, out.JoyMaxX);
  with_default("JoyMinY", -1, out.JoyMinY);
  with_default("JoyMaxY", -1, out.JoyMaxY);
  with_default("JoyMinT", -1, out.JoyMinT);
  with_default("JoyMaxT", -1, out.JoyMaxT);
  with_default("JoyMinR", -1, out.JoyMinR);
  with_default("JoyMaxR", -1, out.JoyMaxR);
  return ok;
}

bool write_preferences(const SimPreferences& in) {
  platform::ProfileBatch step = local_step();
  const char* p = kPreferences;
  const bool ok = reg_put_int(p, "Flags", 0, in.Flags) && reg_put_int(p, "Music", 0, in.Music) &&
         reg_put_int(p, "Time", 0, in.Time) && reg_put_int(p, "Shape", 0, in.Shape) &&
         reg_put_int(p, "Detail", 0, in.Detail) && reg_put_int(p, "Texture", 0, in.Texture) &&
         reg_put_int(p, "Haze", 0, in.Haze) && reg_put_int(p, "Latency", 0, in.Latency) &&
         reg_put_int(p, "JoyMinX", 0, in.JoyMinX) && reg_put_int(p, "JoyMinY", 0, in.JoyMinY) &&
         reg_put_int(p, "JoyMinT", 0, in.JoyMinT) && reg_put_int(p, "JoyMinR", 0, in.JoyMinR) &&
         reg_put_int(p, "JoyMaxX", 0, in.JoyMaxX) && reg_put_int(p, "JoyMaxY", 0, in.JoyMaxY) &&
         reg_put_int(p, "JoyMaxT", 0, in.JoyMaxT) && reg_put_int(p, "JoyMaxR", 0, in.JoyMaxR);
  return step.commit() && ok;
}

namespace {

bool store_mission_end(const SimResult& result, std::int32_t play_mode, bool won,
                       std::span<const std::uint8_t, kGoalBytes> goal_bytes) {
  SimResult stored = result;
  // A lost mission stores 0, a won one 2, or 3 when play_mode is 2; the Result passed in is
  // replaced.
  stored.Result = static_cast<std::int8_t>(!won ? 0 : (play_mode == 2 ? 3 : 2));
  if (!write_sim_result(stored)) return false;
  PilotStatus status;
  (void)read_status(status);
  // Quick and single missions fly without a pilot.
  if (status.Pilot[0] == '\0') return true;
  // Each key on its own: a key that is missing stays 0 and does not cost the rest.
  const std::string section = sub_section("Pilots", status.Pilot);
  const char* s = section.c_str();
  PilotRecord record;
  (void)reg_get_int(s, "Campaign", 0, record.Campaign);
  (void)reg_get_int(s, "Mission", 0, record.Mission);
  (void)reg_get_int(s, "Score", 0, record.Score);
  (void)get_int8(s, "Status", 0, record.Status);
  for (std::int32_t i = 0; i < kKillClasses; ++i) (void)reg_get_int(s, indexed("Kills", i).c_str(), 0, record.Kills[i]);
  // Only the Data words are new. The other fields go back as they were read, and the shell's BData
  // is left alone.
  pack_goal_bytes(goal_bytes, record);
  return write_pilot_record(status.Pilot, RegSide::simulator, record);
}

}  // namespace

bool mission_end_store(const SimResult& result, std::int32_t play_mode, bool won,
                       std::span<const std::uint8_t, kGoalBytes> goal_bytes) {
  platform::ProfileBatch step = local_step();
  const bool ok = store_mission_end(result, play_mode, won, goal_bytes);
  // The commit runs even when the pilot record failed, so that failure does not hold back the
  // mission result.
  return step.commit() && ok;
}


// Reads the same eight bits that preference_flags writes, so a switch added to one must be added
// to the other.
SimSwitches preference_switches(std::int32_t flags) {
  SimSwitches s;
  s.sound = (flags & PREF_SOUND) != 0;
  s.cd_music = (flags & PREF_CD_MUSIC) != 0;
  s.joystick = (flags & PREF_JOYSTICK) != 0;
  s.low_res = (flags & PREF_LOW_RES) != 0;
  s.sky = (flags & PREF_SKY) != 0;
  s.full_screen = (flags & PREF_FULL_SCREEN) != 0;
  s.speech = (flags & PREF_SPEECH) != 0;
  s.direct_sound = (flags & PREF_DIRECT_SOUND) != 0;
  return s;
}

std::int32_t preference_flags(const SimSwitches& now, bool win32s) {
  // Built up from 0, so a stored bit that has no switch here is dropped on saving.
  std::int32_t flags = 0;
  if (now.sound) flags |= PREF_SOUND;
  if (now.speech && !win32s) flags |= PREF_SPEECH;
  if (now.cd_music) flags |= PREF_CD_MUSIC;
  if (now.joystick) flags |= PREF_JOYSTICK;
  if (now.direct_sound) flags |= PREF_DIRECT_SOUND;
  if (now.low_res) flags |= PREF_LOW_RES;
  if (now.sky) flags |= PREF_SKY;
  if (now.full_screen) flags |= PREF_FULL_SCREEN;
  return flags;
}

bool save_preferences(const SimPreferences& now, const SimSwitches& switches, bool win32s) {
  platform::ProfileBatch step = local_step();
  SimPreferences stored;
  (void)read_preferences(stored);
  SimPreferences saved = now;
  // Music, Time and Detail keep the values on file, whatever now holds for them. Flags is rebuilt
  // from the switches, so now.Flags is ignored too.
  saved.Music = stored.Music;
  saved.Time = stored.Time;
  saved.Detail = stored.Detail;
  saved.Flags = preference_flags(switches, win32s);
  const bool ok = write_preferences(saved);
  return step.commit() && ok;
}
