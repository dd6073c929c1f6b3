/*
 * Keeps a fixed table of volume archives, opens them on request and looks up named entries across
 * the open ones. Opening tries the working directory first and then, for entries marked for it,
 * the product CD, whose search may stop to prompt the user. Campaign file paths go through the
 * same CD search. The table owns the streams, and the drive text, current campaign and cancel
 * handler are shared module state without locking.
 */
#include "VOLUME.h"

#include "LANG.h"
#include "MAIN.h"
#include "platform/cdaudio.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "volstrm.h"

#include <string>

namespace {

constexpr char kProductLabel[] = "IRONVALE_CD";

// The position is the index used by the VOLUME_ constants and campaign_volume (cmp1 sits at 2),
// and also the search order, so entries must not be reordered. The last two have on_cd 0 and are
// tried in the working directory only.
VolumeTableEntry g_volumes[VOLUME_COUNT] = {
    {"320.vol", nullptr, 1},    {"640.vol", nullptr, 1},    {"cmp1.vol", nullptr, 1},
    {"cmp2.vol", nullptr, 1},   {"cmp3.vol", nullptr, 1},   {"cmp4.vol", nullptr, 1},
    {"cmp5.vol", nullptr, 1},   {"cmp6.vol", nullptr, 1},   {"cmp7.vol", nullptr, 1},
    {"cmp8.vol", nullptr, 1},   {"cmp9.vol", nullptr, 1},   {"cmp10.vol", nullptr, 1},
    {"cmp11.vol", nullptr, 1},  {"cmp12.vol", nullptr, 1},  {"cmp13.vol", nullptr, 1},
    {"cmp14.vol", nullptr, 1},  {"cmp15.vol", nullptr, 1},  {"cmp16.vol", nullptr, 1},
    {"cmp17.vol", nullptr, 1},  {"cmp18.vol", nullptr, 1},  {"cmp19.vol", nullptr, 1},
    {"cmp20.vol", nullptr, 1},  {"shapes.vol", nullptr, 1}, {"sim.vol", nullptr, 1},
    {"sounds.vol", nullptr, 0}, {"voice.vol", nullptr, 0},
};

std::string g_cd_drive;
std::int32_t g_current_campaign = 1;

void quit_on_cancel(int code) { quit_simulator(code); }
void (*g_cancel_handler)(int) = &quit_on_cancel;

[[nodiscard]] bool in_table(std::int32_t index) { return index >= 0 && index < VOLUME_COUNT; }

// Probes whether the path can be opened now; no data is read.
[[nodiscard]] bool opens_for_reading(const std::string& path) {
  platform::File file;
  return file.open(path, platform::OpenMode::read);
}

// A string of the program's table, or the system's own text when the table lacks it.
[[nodiscard]] std::string local_text(std::uint32_t id, const char* fallback) {
  char text[256];
  return load_local_string(id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

[[nodiscard]] const char* language_folder() {
  switch (current_language()) {
    case LANG_GERMAN: return "\\GERMAN\\";
    case LANG_FRENCH: return "\\FRENCH\\";
    default: return "\\ENGLISH\\";
  }
}

}  // namespace

const char* volume_file_name(std::int32_t index) { return in_table(index) ? g_volumes[index].file : nullptr; }

bool volume_is_open(std::int32_t index) { return in_table(index) && g_volumes[index].stream != nullptr; }

bool open_volume(std::int32_t index) {
  if (!in_table(index)) return false;
  VolumeTableEntry& entry = g_volumes[index];
  if (entry.stream != nullptr) return true;
  // One stream serves both attempts. The table takes ownership on success; otherwise it is deleted
  // below and the entry stays closed, so a later call can try again.
  auto* stream = new VolumeRStream;
  if (stream->openVolume(entry.file)) {
    entry.stream = stream;
    return true;
  }
  if (entry.on_cd != 0) {
    if (const char* drive = find_product_cd(true)) {
      if (stream->openVolume(std::string(drive) + "\\Q17_II\\" + entry.file)) {
        entry.stream = stream;
        return true;
      }
    }
  }
  delete stream;
  return false;
}

void close_volume(std::int32_t index) {
  // Covers bad indices and closed entries alike, which makes a repeated close harmless and lets
  // close_all_volumes run over the whole table.
  if (!volume_is_open(index)) return;
  VolumeTableEntry& entry = g_volumes[index];
  entry.stream->closeVolume();
  delete entry.stream;
  entry.stream = nullptr;
}

void close_all_volumes() {
  for (std::int32_t i = 0; i < VOLUME_COUNT; ++i) close_volume(i);
}

VolumeRStream* find_volume_entry(const char* name) {
  for (VolumeTableEntry& entry : g_volumes) {
    if (entry.stream != nullptr && entry.stream->openByName(name)) return entry.stream;
  }
  return nullptr;
}

const void* find_volume_address(const char* name) {
  for (const VolumeTableEntry& entry : g_volumes) {
    if (entry.stream == nullptr) continue;
    if (const std::uint8_t* address = entry.stream->addressByName(name)) return address;
  }
  return nullptr;
}

const char* find_product_cd(bool prompt) {
  for (;;) {
    const std::vector<std::string> roots = platform::find_disc_roots(kProductLabel);
    if (!roots.empty()) {
      // The text is kept in module storage because the returned pointer must outlive the local
      // list of roots.
      g_cd_drive = roots.front();
      return g_cd_drive.c_str();
    }
    if (!prompt) return nullptr;
    const std::string text = local_text(1007, "Please insert the Ironvale CD");
    const std::string caption = local_text(1008, "Ironvale");
    (void)platform::show_cursor(true);
    if (platform::message_box(caption, text, platform::MB_OKCANCEL) != platform::IDOK) {
      // The default handler takes the quit path; the null return matters when a handler comes
      // back, and callers test for it.
      g_cancel_handler(1);
      return nullptr;
    }
    (void)platform::show_cursor(false);
  }
}

void set_cd_prompt_cancel_handler(void (*handler)(int exit_code)) {
  g_cancel_handler = handler != nullptr ? handler : &quit_on_cancel;
}

bool local_campaign_installed() { return opens_for_reading(".\\cmp1\\lowted.vol"); }

bool local_data_missing() { return !opens_for_reading(".\\cmp1\\s0.dat"); }

// Only the low byte is kept, so 257 selects campaign 1.
void set_current_campaign(std::int32_t campaign) { g_current_campaign = campaign & 0xFF; }

std::int32_t current_campaign() { return g_current_campaign; }

// With current campaign 3, campaign 0 and root "D:", the name "a.dat" is tried as "CMP3\a.dat" and
// "D:\CMP3\a.dat"; failing both, the result is "D:\CMP3\ENGLISH\a.dat" for the default language.
// The caller must still handle a failed open of that last path.
std::string campaign_file_path(const char* name, std::int32_t campaign) {
  const std::int32_t n = campaign != 0 ? campaign : g_current_campaign;
  const std::string folder = "CMP" + std::to_string(n);
  const std::string local = folder + "\\" + name;
  if (opens_for_reading(local)) return local;
  const char* drive = find_product_cd(true);
  if (drive == nullptr) return local;  // only when a cancelled prompt came back
  const std::string on_cd = std::string(drive) + "\\" + local;
  if (opens_for_reading(on_cd)) return on_cd;
  return std::string(drive) + "\\" + folder + language_folder() + name;
}
