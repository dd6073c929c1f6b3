#pragma once
// The simulator's volume set: the fixed table of the volume archives it may
// open (from the working directory, else from the product CD), the search for
// named entries across them, the product-CD search with its insert prompt, and
// the paths of campaign data files.

#include <cstdint>
#include <string>

class VolumeRStream;

inline constexpr std::int32_t VOLUME_COUNT = 26;
inline constexpr std::int32_t VOLUME_320 = 0;
inline constexpr std::int32_t VOLUME_640 = 1;
inline constexpr std::int32_t VOLUME_SHAPES = 22;
inline constexpr std::int32_t VOLUME_SIM = 23;
inline constexpr std::int32_t VOLUME_SOUNDS = 24;
inline constexpr std::int32_t VOLUME_VOICE = 25;
// Campaign n (1..20) is volume n + 1.
[[nodiscard]] constexpr std::int32_t campaign_volume(std::int32_t campaign) { return campaign + 1; }

struct VolumeTableEntry {
  const char* file;
  VolumeRStream* stream;  // null while closed
  std::uint8_t on_cd;     // looked for on the product CD too
};

// The file name of table entry index ("320.vol" ... "voice.vol"); null outside the table.
[[nodiscard]] const char* volume_file_name(std::int32_t index);
// True when entry index is open.
[[nodiscard]] bool volume_is_open(std::int32_t index);

// Opens entry index from the working directory, else (for the entries kept on
// the CD) from the product CD's "Q17_II" folder, prompting for the CD. True at
// once when it is open; false for an index outside the table.
bool open_volume(std::int32_t index);
void close_volume(std::int32_t index);
void close_all_volumes();

// The first open volume, in table order, that has the entry name; the entry
// is then open in it and read through it. Null when none has it.
[[nodiscard]] VolumeRStream* find_volume_entry(const char* name);
// The address of the named entry's data in the first open volume that maps
// it in place; null when none does.
[[nodiscard]] const void* find_volume_address(const char* name);

// The root of the product CD (found by its label "IRONVALE_CD"), or null.
// With prompt, asks for the CD until it is found or the prompt is cancelled,
// which ends the program through the quit path. The string stays valid until
// the next call.
[[nodiscard]] const char* find_product_cd(bool prompt);
// What a cancelled CD prompt does; the default is the quit path with code 1.
// Tests replace it (a replacement that returns makes the search give null).
void set_cd_prompt_cancel_handler(void (*handler)(int exit_code));

// "cmp1\lowted.vol" can be opened in the working directory.
[[nodiscard]] bool local_campaign_installed();
// "cmp1\s0.dat" cannot be opened in the working directory.
[[nodiscard]] bool local_data_missing();

// The current campaign number that campaign_file_path uses for campaign 0:
// 1 at load, then the low byte of the command line's or launch block's campaign.
void set_current_campaign(std::int32_t campaign);
[[nodiscard]] std::int32_t current_campaign();

// The path of a campaign data file: "CMP<n>\name" in the working directory
// when it opens, else on the product CD (prompting), else the CD's language
// folder (not tested). n is campaign, or the current campaign for 0.
[[nodiscard]] std::string campaign_file_path(const char* name, std::int32_t campaign);
