#pragma once
// The CD-audio device: open by type name, TMSF positions, track count and
// type, play with a notification, stop and close. The disc behind it is a
// backend: none (no drive: opening fails), a virtual disc (a folder standing
// for a mixed-mode disc) or a scripted disc for tests. A play that runs to
// its end posts MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL to its notification
// window; stop, close or a newer play post nothing.

#include "platform/window.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint32_t MCI_NOTIFY_SUCCESSFUL = 1;
inline constexpr std::int32_t MCI_CDA_TRACK_AUDIO = 1088;
inline constexpr std::int32_t MCI_CDA_TRACK_OTHER = 1089;

// Error codes (0 is success).
inline constexpr std::uint32_t CD_OK = 0;
inline constexpr std::uint32_t CD_ERR_NO_DEVICE = 263;      // no such device type or no drive
inline constexpr std::uint32_t CD_ERR_BAD_DEVICE = 257;     // not an open device id
inline constexpr std::uint32_t CD_ERR_NO_MEDIA = 276;       // no disc in the drive
inline constexpr std::uint32_t CD_ERR_OUT_OF_RANGE = 282;   // no such track or position
inline constexpr std::uint32_t CD_ERR_BAD_FORMAT = 290;     // positions need the TMSF time format

// A position on the disc: track (from 1), minutes, seconds, frames (75 a second).
struct Tmsf {
  std::uint8_t track = 1, minutes = 0, seconds = 0, frames = 0;
};

struct CdTrack {
  bool audio = true;
  std::int64_t length_ms = 0;
  std::filesystem::path file;  // empty for scripted tracks
};

// What plays the audio of a play request. Plays are sequential: play() always
// follows a stop() or the end of the previous play.
class CdOutput {
 public:
  virtual ~CdOutput() = default;
  // Starts playing tracks in order, the first from offset_ms into it.
  virtual void play(std::span<const CdTrack> tracks, std::int64_t offset_ms) = 0;
  virtual void stop() = 0;
  // True once the current play has reached its end.
  [[nodiscard]] virtual bool finished() = 0;
};

// --- the device --------------------------------------------------------------

// Opens a device of the type ("cdaudio", any case). Fails with
// CD_ERR_NO_DEVICE for another type or when there is no drive.
std::uint32_t cd_open(std::string_view type, std::int32_t& device);
std::uint32_t cd_close(std::int32_t device);
// Positions of play requests are TMSF from now on.
std::uint32_t cd_set_time_format_tmsf(std::int32_t device);
std::uint32_t cd_track_count(std::int32_t device, std::int32_t& count);
// MCI_CDA_TRACK_AUDIO or MCI_CDA_TRACK_OTHER for track (from 1).
std::uint32_t cd_track_type(std::int32_t device, std::int32_t track, std::int32_t& type);
// Plays from a position to the start of another (or to the end of the disc
// when to is null); notify_window, when not 0, gets the end-of-play message.
std::uint32_t cd_play(std::int32_t device, const Tmsf& from, const Tmsf* to,
                      std::uintptr_t notify_window);
std::uint32_t cd_stop(std::int32_t device);
// Posts the notification of a play that has reached its end; the message pump
// calls this once a turn.
void cd_service();
// The volume label of the disc in the drive, none without a disc.
[[nodiscard]] std::optional<std::string> cd_disc_label();

// The roots of the discs carrying this volume label (exact case): the virtual
// disc's folder first, then every mounted file system with that label.
[[nodiscard]] std::vector<std::string> find_disc_roots(std::string_view label);

// --- backends ----------------------------------------------------------------

// No drive: opening fails. Closes any open device.
void cd_use_no_drive();
// A virtual disc in a folder: its sub-folders are the data track (track 1),
// its ".wav" files in name order the audio tracks; other files are no track.
// A folder with neither (or none) is a drive without a disc. The label is the
// first line of the folder's "label.txt", else the folder's name.
void cd_use_folder(const std::filesystem::path& folder);
// A scripted disc of the given tracks; no tracks is a drive without a disc.
void cd_use_tracks(std::vector<CdTrack> tracks, std::optional<std::string> label);
// The backend from $IRONVALE_CD_FOLDER (a virtual disc), else no drive.
void cd_use_configured_backend();

// Replaces the audio output; null restores the silent one, which finishes a
// play when its tracks' time has passed on the steady clock.
void cd_set_output(std::unique_ptr<CdOutput> output);

// Where end-of-play notifications go; the default posts to the window
// message queue. Tests may catch them here instead.
using CdNotifySink = void (*)(std::uintptr_t window, std::uint32_t message, std::uint32_t wparam,
                              std::int32_t lparam);
void cd_set_notify_sink(CdNotifySink sink);

}  // namespace platform
