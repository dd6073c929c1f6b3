#pragma once
// The simulator's sound module: the global effect manager and its driver,
// the effect table every module plays from, switching effects and speech as
// the preferences ask, speech lines, and CD music.

#include "sfx.h"
#include "sfxdrv.h"

#include <cstdint>
#include <string>

// Effect numbers of the table (ids 0-30); 31 is the speech line.
inline constexpr std::uint32_t kEffectCount = 31;
inline constexpr std::uint32_t kSpeechEffect = 31;

// What the preferences ask for (the settings and the in-flight menus set it).
struct SoundRequest {
  bool effects = false;
  bool speech = false;
  bool directSound = false;
};

// The outside calls of the module, replaceable for tests.
struct SoundEnvironment {
  bool (*openVolume)(std::int32_t index);
  void (*closeVolume)(std::int32_t index);
  EntryAddressLookup address;
  EntryStreamLookup stream;
  bool (*localDataMissing)();
  std::uintptr_t (*mainWindow)();
};
// The volume set's and the program frame's calls.
[[nodiscard]] SoundEnvironment default_sound_environment();

class SoundLayer {
 public:
  explicit SoundLayer(const SoundEnvironment& environment);
  ~SoundLayer();
  SoundLayer(const SoundLayer&) = delete;
  SoundLayer& operator=(const SoundLayer&) = delete;

  // The requested switches; a sample volume that cannot be opened turns its
  // switch off here.
  [[nodiscard]] SoundRequest& requested() { return request; }
  // Opens or closes sound to match the requested effects and speech.
  void applySettings();
  // Adds the effect profiles, or removes them (and the speech profile) as
  // the switches say.
  void registerEffects();
  // All sound off: references deleted, driver closed, sample volumes closed.
  void close();
  // Registers the speech line's profile (name + ".wav", from the speech
  // volume) in place of the last one; false when it cannot be registered.
  bool registerSpeech(const char* line);

  // Plays disc track n to the next track (the last to the disc's end); true
  // at once for the current track. Any failing command forgets the track.
  bool cdPlayTrack(std::int32_t track);
  void cdStop();
  // Audio tracks of the disc: a data track 1 does not count; 0 on failure.
  [[nodiscard]] std::int32_t cdTrackCount();
  // Music on needs the campaign data installed locally; on resumes the
  // current track, off stops it.
  void cdMusicEnable(bool on);
  [[nodiscard]] bool cdMusicEnabled() const;
  [[nodiscard]] std::int32_t cdTrack() const { return currentTrack; }
  [[nodiscard]] bool cdOpen() const { return cdDevice >= 0; }

  [[nodiscard]] SFX& manager() { return sfx; }
  [[nodiscard]] HMIDriver& driver() { return hmi; }
  [[nodiscard]] bool effectsApplied() const { return appliedEffects != 0; }
  [[nodiscard]] bool speechApplied() const { return appliedSpeech != 0; }

 private:
  struct DiscTracks {
    std::int32_t disc = 0;   // every track, a data track 1 included
    std::int32_t audio = 0;  // without it
  };
  [[nodiscard]] DiscTracks cdTracks();

  SoundEnvironment env;
  HMIDriver hmi{&sfx};  // before the manager: it must outlive the manager's clear
  SFX sfx;
  SoundRequest request;
  std::uint8_t appliedEffects = 0;
  std::uint8_t appliedSpeech = 0;
  std::int32_t cdDevice = -1;
  std::int32_t currentTrack = -1;
  std::uint8_t musicEnabled = 0;
  std::string speechName;
  SFXProfile speechProfile{kSpeechEffect, nullptr, HMIDriver::kId, 0};
};

// The global sound objects, built with the program's static data.
void sound_objects_init();
void sound_objects_exit();
[[nodiscard]] SoundLayer& sound_layer();
// The effect manager every module plays through, and its driver.
[[nodiscard]] SFX& sound_effects();
[[nodiscard]] HMIDriver& sound_driver();
// The effect table (kEffectCount rows).
[[nodiscard]] const SFXProfile* sound_effect_table();
// An effect started at a world position (obtained, positioned, started).
SoundHandle sound_effect_at(std::uint32_t effect, const IntPoint3& position);

// The module's interface on the global objects.
void sound_apply_settings();
void sound_register_effects();
void sound_close();
void sound_exit();
// Once a frame: the manager's service.
void sound_service();
bool cd_play_track(std::int32_t track);
void cd_stop();
[[nodiscard]] std::int32_t cd_track_count();
void cd_music_enable(bool on);
[[nodiscard]] bool cd_music_enabled();
