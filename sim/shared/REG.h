#pragma once
// The settings store: the two profile files ".\local.reg" (player data) and
// ".\global.reg" (shipped data) through which the shell and the simulator hand
// each other the launch block, the results, the preferences and the pilots.

#include <cstddef>
#include <cstdint>
#include <span>

// Accessor flags.
inline constexpr std::uint32_t REG_DELETE = 1;  // delete the key after reading it
inline constexpr std::uint32_t REG_GLOBAL = 4;  // use global.reg instead of local.reg
// An integer key holding this value counts as missing.
inline constexpr std::int32_t REG_MISSING = 2147483647;

// --- accessors ----------------------------------------------------------------

// Reads an integer key into out; false (out untouched) when it is missing.
// With REG_DELETE a found key is then deleted.
bool reg_get_int(const char* section, const char* key, std::uint32_t flags, std::int32_t& out);
// Reads a string key into buffer (size bytes with the NUL), "" when missing;
// size := the length read. With REG_DELETE the key is deleted. Always true.
bool reg_get_string(const char* section, const char* key, std::uint32_t flags, std::int32_t& size,
                    char* buffer);
// Writes an integer key as signed decimal text.
bool reg_put_int(const char* section, const char* key, std::uint32_t flags, std::int32_t value);
// Writes a string key; a null text deletes the key, a null key the section.
bool reg_put_string(const char* section, const char* key, std::uint32_t flags, const char* text);
// Copies the name of the section's entry at index (file order, within the
// first 2048 characters of the section) into name, cut to name_size - 1.
// False when the section is empty or has no entry there.
bool reg_key_at(const char* section, std::uint32_t flags, std::int32_t index, char* name,
                std::size_t name_size);
// The install source folder: this system keeps no registry, so path is "."
// and the result false.
bool get_source_path(char* path, std::size_t size);

// --- records (in-memory forms) ------------------------------------------------

inline constexpr int kPylons = 10;
inline constexpr int kKillClasses = 8;
inline constexpr int kDataWords = 10;
inline constexpr int kGoalBytes = 40;

// The launch block, as the shell fills it and the simulator reads it.
struct SimRequest {
  std::int8_t Play_Mode = 0;  // 0 quick, 1 single, 2 campaign
  std::int8_t Ammo = 0;
  std::int8_t Q17 = 0;
  std::int8_t Threat = 0;
  std::int8_t Load[kPylons] = {};
  std::int32_t Qty[kPylons] = {};
  char Mission[255] = {};
};

// The mission results the simulator leaves for the shell.
struct SimResult {
  std::int32_t Score = 0;
  std::int8_t Status = 0;
  std::int32_t Kills[kKillClasses] = {};
  std::int8_t Result = 0;  // 0 lost, 2 won, 3 campaign mission won
  std::int32_t Q17 = 0;
  std::int32_t Ammo = 0;
};

struct ShellPreferences {
  std::int32_t Flags = 0, Music = 0, Time = 0, Shape = 0, Detail = 0, Texture = 0, Haze = 0,
               Threat = 0, Damage = 0, Ammo = 0;
};

struct SimPreferences {
  std::int32_t Flags = 0, Music = 0, Time = 0, Shape = 0, Detail = 0, Texture = 0, Haze = 0,
               Latency = 0, JoyMinX = 0, JoyMinY = 0, JoyMinT = 0, JoyMinR = 0, JoyMaxX = 0,
               JoyMaxY = 0, JoyMaxT = 0, JoyMaxR = 0;
};

// Preference flag bits, shared by both programs.
inline constexpr std::int32_t PREF_SOUND = 0x01;
inline constexpr std::int32_t PREF_CD_MUSIC = 0x02;
inline constexpr std::int32_t PREF_JOYSTICK = 0x04;
inline constexpr std::int32_t PREF_LOW_RES = 0x08;
inline constexpr std::int32_t PREF_SKY = 0x10;
inline constexpr std::int32_t PREF_FULL_SCREEN = 0x20;
inline constexpr std::int32_t PREF_SPEECH = 0x40;
inline constexpr std::int32_t PREF_DIRECT_SOUND = 0x80;

struct PilotStatus {
  char Pilot[30] = {};  // empty for a quick or single mission
  std::int32_t Campaign = 0;
  std::int32_t Mission = 0;
};

struct PilotRecord {
  std::int32_t Campaign = 0, Mission = 0, Score = 0, BData = 0;
  std::int8_t Status = 0;
  std::int32_t Kills[kKillClasses] = {};
  std::int32_t Data[kDataWords] = {};  // 40 goal bytes, little-endian four to a word
};

struct TopEntry {
  char Pilot[30] = {};
  std::int32_t Score = 0;
  std::int8_t Status = 0;
  std::int32_t Kills[kKillClasses] = {};
};

// The simulator's copy of the launch block.
struct SimMission {
  std::int16_t Play_Mode = 0, mission = 0, Ammo = 0, Threat = 0, Q17 = 0;
};

// The player's stores as the launch block sets them.
struct StoreLoadout {
  std::uint16_t counts[14] = {};  // by store type
  std::int32_t pylon_type[kPylons] = {};
  std::int32_t pylon_count[kPylons] = {};
};

// The simulator's campaign and mission selection: in, the command line's
// choice (-1 when none); out, what the launch block chose, and the terrain set.
struct MissionChoice {
  std::int16_t campaign = -1;
  std::int16_t mission = -1;
  std::int32_t terrain_set = 0;
};

// Which program's key set a shared record uses.
enum class RegSide { simulator, shell };

// --- shared record operations ---------------------------------------------------

// "Status" of local.reg: Pilot, Campaign, Mission.
bool read_status(PilotStatus& out);
bool write_status(const PilotStatus& in);
// "Pilots\<name>": the shell's key set adds "BData" (0 when missing).
bool read_pilot_record(const char* name, RegSide side, PilotRecord& out);
bool write_pilot_record(const char* name, RegSide side, const PilotRecord& in);
// Packs 40 goal bytes into the Data words little-endian, and back.
void pack_goal_bytes(std::span<const std::uint8_t, kGoalBytes> bytes, PilotRecord& record);
void unpack_goal_bytes(const PilotRecord& record, std::span<std::uint8_t, kGoalBytes> bytes);

// --- shell record operations ----------------------------------------------------

// The shell's "Preferences"; false at the first missing key.
bool read_shell_preferences(ShellPreferences& out);
bool write_shell_preferences(const ShellPreferences& in);
// Writes the launch block "Sim Data".
bool write_sim_request(const SimRequest& in);
// Reads and deletes the results; then reads and deletes "Q17" and "Ammo"
// (0 when missing) whatever the results chain gave. True when every result key was found.
bool read_sim_results(SimResult& out);
// A best-table entry in section: "Pilot", "Score", "Status", "Kills0".."Kills7".
bool read_top_entry(const char* section, TopEntry& out);
bool write_top_entry(const char* section, const TopEntry& in);
// Place index (0..9) of the best missions, "Top Mission\M<i>", with its
// "Mission" title, and of the best campaigns, "Top Campaign\C<i>".
bool read_top_mission(std::int32_t index, TopEntry& out, char* title, std::size_t title_size);
bool write_top_mission(std::int32_t index, const TopEntry& in, const char* title);
bool read_top_campaign(std::int32_t index, TopEntry& out);
bool write_top_campaign(std::int32_t index, const TopEntry& in);

// --- simulator record operations ------------------------------------------------

// How the launch block read went.
enum class LaunchBlock { present, missing, bad };

// Reads the launch block, deleting the one-shot keys, and resolves the
// mission path into choice. A mission path with a bad mission digit or a
// campaign "Dir" outside 1..20 is bad.
[[nodiscard]] LaunchBlock read_sim_data(SimRequest& out, MissionChoice& choice);
// Fills the mission and the loadout from the launch block, or from the
// defaults when it is missing. Returns what the block read gave.
[[nodiscard]] LaunchBlock read_sim_mission(SimMission& out, StoreLoadout& loadout,
                                           MissionChoice& choice);
// The results into "Sim Data": "Score", "Status", "Kills0".."Kills7", "Result".
bool write_sim_result(const SimResult& in);
// The simulator's "Preferences": a chain of the seven shared keys, then the
// latency (12) and the joystick words (-1) each with its default.
bool read_preferences(SimPreferences& out);
bool write_preferences(const SimPreferences& in);
// At the mission end: writes the results (Result 3/2 when won, by play mode,
// else 0) and the pilot's goal bytes. The pilot part is skipped for a quick or
// single mission, which has no pilot.
bool mission_end_store(const SimResult& result, std::int32_t play_mode, bool won,
                       std::span<const std::uint8_t, kGoalBytes> goal_bytes);

// What the preference flags switch in the simulator.
struct SimSwitches {
  bool sound = false, cd_music = false, joystick = false, low_res = false, sky = false,
       full_screen = false, speech = false, direct_sound = false;
};
[[nodiscard]] SimSwitches preference_switches(std::int32_t flags);
// The Flags word for the current switches; speech is saved off under Win32s.
[[nodiscard]] std::int32_t preference_flags(const SimSwitches& now, bool win32s);
// Saves the simulator's current settings: Shape, Texture, Haze, Latency and
// the joystick words from now, Flags from the switches, and Music, Time and
// Detail as they are stored.
bool save_preferences(const SimPreferences& now, const SimSwitches& switches, bool win32s);
