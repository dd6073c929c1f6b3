#pragma once
// The shell's half of the hand-off with the simulator: the launch block, the
// results and the preferences as the shell keeps them, the start of the
// simulator, and CD music.

#include "REG.h"

#include <cstdint>
#include <string_view>

// What the shell's application object lends the link. Plain functions, so the
// hand-off can still call them after the application (and this link) is gone.
struct LinkHost {
  std::uintptr_t main_window = 0;          // gets the CD's end-of-track message
  void (*hide_main_window)() = nullptr;
  void (*close_animation)() = nullptr;     // animation slot 0
  void (*load_top_tables)() = nullptr;     // App::updateTopTables with no result
  void (*shell_shutdown)() = nullptr;      // deletes the application and this link
  // Starts a program without waiting; false when it cannot. Null: the platform's start.
  bool (*start_program)(const char* name) = nullptr;
  void (*application_error)(int code) = nullptr;  // the error box; ends the shell with 1
};

// The machine classes default preferences are chosen by.
[[nodiscard]] int cpu_class(std::string_view cpu);
// The default preferences of a machine class (0..3).
[[nodiscard]] ShellPreferences default_preferences(int machine_class, bool win32s, bool low_memory);

class Link {
 public:
  explicit Link(const LinkHost& host);
  ~Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Once, after the application exists: preferences (defaults written when
  // any is missing), the results of a returning simulator, the best tables.
  void startup();
  [[nodiscard]] bool isFirstStart() const { return returning == 0; }
  [[nodiscard]] SimRequest* getSimData() { return &request; }
  [[nodiscard]] SimResult* getSimResult() { return &result; }
  [[nodiscard]] ShellPreferences* getPreferences() { return &preferences; }
  [[nodiscard]] bool campaignGoesOn() const { return campaign_goes_on != 0; }
  void clearCampaignGoesOn() { campaign_goes_on = 0; }
  [[nodiscard]] bool hasLaunched() const { return launched != 0; }

  // Writes the preferences and the launch block, shuts the shell down and
  // starts the simulator; ends the process.
  [[noreturn]] void startSimulator();
  // Writes the preferences and stops CD audio.
  void shutdown();

  // --- CD music ---
  // Plays the preferred track when CD music is on and the data are installed.
  void resumeMusic();
  void stopMusic();
  // After a track ended: on to the next audio track, round to the first.
  void nextTrack();
  // Audio tracks on the disc (0 without one).
  [[nodiscard]] int trackCount();
  // Plays audio track index (from 0) to its end; returns the device's error, 0 on success.
  std::uint32_t playTrack(std::int32_t index);
  // Whether the disc's first track is a data track.
  void detectDataTrack();
  [[nodiscard]] bool mediaPresent();
  [[nodiscard]] std::int32_t dataTrack() const { return dataTrackOffset; }

 private:
  template <typename Query>
  std::uint32_t withDevice(Query query);

  std::uint8_t returning = 0;
  std::uint8_t launched = 0;
  std::uint8_t campaign_goes_on = 0;
  SimRequest request;
  SimResult result;
  ShellPreferences preferences;
  std::int32_t cdDevice = -1;
  std::int32_t currentTrack = -1;
  std::int32_t dataTrackOffset = -1;
  LinkHost host_;
};
