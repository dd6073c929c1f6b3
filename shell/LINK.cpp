/*
 * Hands control between the shell and the simulator through stored records, and plays CD music as
 * numbered audio tracks. startup() reads the preferences, or builds and stores defaults from the
 * CPU name, then picks up the results a simulator run left. startSimulator() goes the other way:
 * it stores the records, closes the shell down and ends the process. The music methods share one
 * held device, cdDevice, which is -1 when none is open; queries borrow it or open a short-lived
 * one. dataTrackOffset turns audio track indexes into disc track numbers.
 */
#include "LINK.h"

#include "LANG.h"
#include "platform/cdaudio.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"

#include <string>

namespace {

constexpr char kProductLabel[] = "IRONVALE_CD";

// The decimal number at the start of text, as the C library reads it.
[[nodiscard]] int leading_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  int value = 0;
  for (const char c : text) {
    // The bound on value ends the loop long before an int could overflow: the largest possible
    // result is 1000009.
    if (c < '0' || c > '9' || value > 100000) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

[[nodiscard]] bool data_installed() { return platform::file_exists(".\\cmp1\\s0.dat"); }

}  // namespace

int cpu_class(std::string_view cpu) {
  if (cpu.empty()) return 0;
  if (cpu.find("486") != std::string_view::npos) return 1;
  // Tested before the clock rate, so a Pro is class 3 at whatever speed its name carries.
  if (cpu.find("Pro") != std::string_view::npos) return 3;
  // The clock rate follows the family name ("Pentium 133"); without one, the middle class.
  if (cpu.size() <= 8) return 2;
  // "Pentium " is eight characters, so "Pentium 133" leaves "133" and gives 3, while "Pentium 90"
  // gives 2. Text without a leading number reads as 0 and also gives 2.
  return leading_number(cpu.substr(8)) >= 100 ? 3 : 2;
}

ShellPreferences default_preferences(int machine_class, bool win32s, bool low_memory) {
  ShellPreferences p;
  p.Flags = PREF_SOUND | PREF_CD_MUSIC | PREF_JOYSTICK;
  std::int32_t level = 0;
  if (machine_class <= 1) {
    p.Flags |= PREF_LOW_RES;
  } else if (machine_class == 2) {
    p.Flags |= PREF_SPEECH;
    level = 2;
  } else {
    p.Flags |= PREF_SKY | PREF_SPEECH;
    level = 4;
  }
  if (win32s && low_memory) p.Flags |= PREF_LOW_RES;
  p.Music = 7;
  p.Time = 2;
  p.Shape = level;
  p.Detail = 2;
  p.Texture = level;
  p.Haze = level;
  p.Threat = 1;
  p.Damage = 0;
  p.Ammo = 0;
  return p;
}

Link::Link(const LinkHost& host) : host_(host) {}

void Link::startup() {
  if (!read_shell_preferences(preferences)) {
    char cpu[40];
    platform::profile_get_string(platform::profile_file_path("BRACKMOOR.INI"), "Config", "CPU", "", cpu,
                                 sizeof cpu);
    // This host is never the old 16-bit one, so the memory test never applies.
    preferences = default_preferences(cpu_class(cpu), is_win32s(), false);
    (void)write_shell_preferences(preferences);
  }
  if (read_sim_results(result)) {
    returning = 1;
    // Only Result 1 or 3 together with Status 0 sets the flag; other results leave it alone.
    if ((result.Result == 3 || result.Result == 1) && result.Status == 0) campaign_goes_on = 1;
  }
  if (host_.load_top_tables != nullptr) host_.load_top_tables();
}

void Link::startSimulator() {
  (void)write_shell_preferences(preferences);
  (void)write_sim_request(request);
  if (host_.hide_main_window != nullptr) host_.hide_main_window();
  if (host_.close_animation != nullptr) host_.close_animation();
  launched = 1;
  // The shut-down deletes this link: only the copy is used after it.
  const LinkHost host = host_;
  if (host.shell_shutdown != nullptr) host.shell_shutdown();
  const bool started = host.start_program != nullptr ? host.start_program("q17sim.exe")
                                                     : platform::start_program("q17sim.exe") != 0;
  if (!started) {
    if (host.application_error != nullptr) host.application_error(0);
    // Also reached when no error callback is set or when it returns, so a failed start still ends
    // with code 1.
    platform::exit_process(1);
  }
  platform::exit_process(0);
}

void Link::shutdown() {
  (void)write_shell_preferences(preferences);
  stopMusic();
}

template <typename Query>
std::uint32_t Link::withDevice(Query query) {
  // A device held for music is used as it is and stays open, because playback still depends on it.
  if (cdDevice != -1) return query(cdDevice);
  std::int32_t device = -1;
  const std::uint32_t opened = platform::cd_open("cdaudio", device);
  if (opened != platform::CD_OK) return opened;
  const std::uint32_t error = query(device);
  (void)platform::cd_close(device);
  // The caller gets the query's own error, whatever the closing returned.
  return error;
}

void Link::detectDataTrack() {
  std::int32_t type = 0;
  const std::uint32_t error =
      withDevice([&](std::int32_t device) { return platform::cd_track_type(device, 1, type); });
  if (error == platform::CD_OK) {
    dataTrackOffset = type == platform::MCI_CDA_TRACK_OTHER ? 1 : 0;
    return;
  }
  // A disc that will not say may still be the product disc, whose first track is data.
  dataTrackOffset = platform::cd_disc_label() == kProductLabel ? 1 : 0;
}

int Link::trackCount() {
  detectDataTrack();
  std::int32_t count = 0;
  const std::uint32_t error =
      withDevice([&](std::int32_t device) { return platform::cd_track_count(device, count); });
  if (error != platform::CD_OK) return 0;
  // A disc of 10 tracks whose first is data has 9 audio tracks.
  return count - dataTrackOffset;
}

bool Link::mediaPresent() {
  std::int32_t count = 0;
  return withDevice([&](std::int32_t device) { return platform::cd_track_count(device, count); }) ==
         platform::CD_OK;
}

std::uint32_t Link::playTrack(std::int32_t index) {
  // stopMusic() resets currentTrack to -1, so the new index has to be stored after it.
  if (index != currentTrack) stopMusic();
  currentTrack = index;
  detectDataTrack();
  // Disc tracks count from 1, so index 2 is track 3, or track 4 on a disc that starts with a data
  // track.
  const std::int32_t track = index + 1 + dataTrackOffset;
  // Replaying the current track must not leave its old device open.
  if (cdDevice != -1) {
    (void)platform::cd_stop(cdDevice);
    (void)platform::cd_close(cdDevice);
    cdDevice = -1;
  }
  std::int32_t device = -1;
  const std::uint32_t opened = platform::cd_open("cdaudio", device);
  if (opened != platform::CD_OK) return opened;
  cdDevice = device;
  std::uint32_t error = platform::cd_set_time_format_tmsf(cdDevice);
  if (error == platform::CD_OK) {
    const platform::Tmsf from{static_cast<std::uint8_t>(track), 0, 0, 0};
    // The end position is the start of the following track: track 4 plays up to 5. On a disc of 4
    // tracks there is no such position, and a null end is passed instead.
    const platform::Tmsf to{static_cast<std::uint8_t>(track + 1), 0, 0, 0};
    // Disc tracks, data track included: the last one plays to the end of the disc.
    const bool stops = track < trackCount() + dataTrackOffset;
    error = platform::cd_play(cdDevice, from, stops ? &to : nullptr, host_.main_window);
  }
  // A device that opened but cannot play is closed again, which puts cdDevice back to -1.
  if (error != platform::CD_OK) stopMusic();
  return error;
}

void Link::stopMusic() {
  if (cdDevice != -1) {
    (void)platform::cd_stop(cdDevice);
    (void)platform::cd_close(cdDevice);
  }
  cdDevice = -1;
  currentTrack = -1;
}

void Link::nextTrack() {
  // Without an open device there is no playback to follow on from, and the preferred track stays
  // as it is.
  if (cdDevice == -1) return;
  detectDataTrack();
  preferences.Music += 1;
  if (preferences.Music >= trackCount()) preferences.Music = dataTrackOffset + 1;
  (void)playTrack(preferences.Music);
}

void Link::resumeMusic() {
  if ((preferences.Flags & PREF_CD_MUSIC) != 0 && data_installed()) (void)playTrack(preferences.Music);
}
