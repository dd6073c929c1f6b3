/*
 * Emulates a CD drive behind an MCI-like set of calls. The disc comes from a folder of WAVE files
 * or a scripted track list, and a CdOutput does the playing. A caller opens a device, sets the
 * TMSF time format and then plays; cd_service has to be called regularly to notice the end of a
 * play and send the notice. The state sits in one Drive without locking, and there is at most one
 * play at a time, whichever device began it.
 */
#include "platform/cdaudio.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Plays nothing; a play ends when its tracks' time has passed.
class SilentOutput final : public CdOutput {
 public:
  void play(std::span<const CdTrack> tracks, std::int64_t offset_ms) override {
    std::int64_t total = 0;
    for (const CdTrack& t : tracks) total += t.length_ms;
    remaining_ = std::chrono::milliseconds(std::max<std::int64_t>(0, total - offset_ms));
    start_ = std::chrono::steady_clock::now();
    playing_ = true;
  }
  void stop() override { playing_ = false; }
  bool finished() override {
    return playing_ && std::chrono::steady_clock::now() - start_ >= remaining_;
  }

 private:
  std::chrono::steady_clock::time_point start_{};
  std::chrono::milliseconds remaining_{0};
  bool playing_ = false;
};

// Declared early because Drive takes its address as the default sink.
void post_to_queue(std::uintptr_t window, std::uint32_t message, std::uint32_t wparam, std::int32_t lparam);

enum class Backend { unset, no_drive, folder, tracks };

struct Device {
  bool tmsf = false;
};

// Who began the current play and which window gets the notice at its end; window 0 asks for none.
struct Play {
  std::int32_t device = 0;
  std::uintptr_t window = 0;
};

// output and sink are never null: the setters put the defaults back when given null, so the code
// calls both without a test.
struct Drive {
  Backend backend = Backend::unset;
  fs::path folder;
  std::vector<CdTrack> scripted;
  std::optional<std::string> scripted_label;
  std::map<std::int32_t, Device> devices;
  std::int32_t next_device = 1;
  std::optional<Play> play;
  std::unique_ptr<CdOutput> output = std::make_unique<SilentOutput>();
  CdNotifySink sink = &post_to_queue;
};

Drive& drive() {
  static Drive d;
  // The environment is read on first use and again only after cd_use_configured_backend has set
  // the backend to unset. Without a folder named there, there is no drive.
  if (d.backend == Backend::unset) {
    d.backend = Backend::no_drive;
    if (const char* folder = std::getenv("IRONVALE_CD_FOLDER"); folder != nullptr && *folder != '\0') {
      d.backend = Backend::folder;
      d.folder = folder;
    }
  }
  return d;
}

[[nodiscard]] std::uint32_t read_le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Playing time of a RIFF WAVE file from its byte rate and data size; 0 when
// the header cannot be read.
[[nodiscard]] std::int64_t wave_length_ms(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
  if (std::string_view(reinterpret_cast<char*>(head), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(head) + 8, 4) != "WAVE") {
    return 0;
  }
  std::uint32_t byte_rate = 0;
  // Walks the chunks until the data chunk; a file that ends before one gives 0 through the failed
  // read.
  for (;;) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return 0;
    const std::string_view id(reinterpret_cast<char*>(chunk), 4);
    const std::uint32_t size = read_le32(chunk + 4);
    if (id == "fmt " && size >= 12) {
      unsigned char fmt[12];
      if (!in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return 0;
      byte_rate = read_le32(fmt + 8);
      // Skips what is left of the chunk: for a size of 16, 12 bytes were read and 4 remain. An odd
      // size has one pad byte more.
      in.seekg(static_cast<std::streamoff>(size - sizeof fmt + (size & 1)), std::ios::cur);
    } else if (id == "data") {
      // The product needs 64 bits, since a size over 4294967 bytes times 1000 no longer fits in
      // 32. At 176400 bytes a second, 1764000 bytes make 10000 ms.
      return byte_rate == 0 ? 0 : static_cast<std::int64_t>(std::uint64_t{size} * 1000u / byte_rate);
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
  }
}

[[nodiscard]] bool is_wave(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".wav";
}

[[nodiscard]] std::string folded(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Builds the disc's table from the folder. Any subdirectory stands for the data track, which comes
// first, so the music then starts at track 2: a directory with b.wav and A.wav gives data, A.wav,
// b.wav. A folder that cannot be read gives no tracks, which callers report as no media.
[[nodiscard]] std::vector<CdTrack> folder_tracks(const fs::path& folder) {
  std::vector<fs::path> waves;
  bool has_data = false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) has_data = true;
    else if (it->is_regular_file(ec) && is_wave(it->path())) waves.push_back(it->path());
  }
  // Name order without regard to case, as a folder copied from a disc may mix it.
  std::sort(waves.begin(), waves.end(), [](const fs::path& a, const fs::path& b) {
    return folded(a.filename().string()) < folded(b.filename().string());
  });
  std::vector<CdTrack> tracks;
  if (has_data) tracks.push_back({false, 0, folder});
  for (const fs::path& f : waves) tracks.push_back({true, wave_length_ms(f), f});
  return tracks;
}

// The first line of label.txt, even an empty one, wins over the folder's own name. A carriage
// return left by a DOS line ending is cut off.
[[nodiscard]] std::string folder_label(const fs::path& folder) {
  std::ifstream in(folder / "label.txt");
  std::string line;
  if (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  fs::path name = fs::absolute(folder).lexically_normal();
  // A path written with a slash at its end has no file name after normalizing, so the name is
  // taken from its parent path.
  if (!name.has_filename()) name = name.parent_path();
  return name.filename().string();
}

// Undoes the octal escapes (\040 for a blank) of the mount table.
[[nodiscard]] std::string unescape_mount_field(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // An escape needs three more characters after the backslash; anything shorter or not octal is
    // copied as it stands. For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// Mount points of the file system whose label is label, from the system's
// label links and mount table.
[[nodiscard]] std::vector<std::string> mounted_with_label(std::string_view label) {
  std::vector<std::string> roots;
  std::error_code ec;
  const fs::path link = fs::path("/dev/disk/by-label") / std::string(label);
  // An empty label would name the link directory itself, and one with a slash could lead out of
  // it, so both find nothing.
  if (label.empty() || label.find('/') != std::string_view::npos || !fs::exists(link, ec)) return roots;
  const fs::path device = fs::canonical(link, ec);
  if (ec) return roots;
  std::ifstream mounts("/proc/self/mounts");
  std::string source, target, rest;
  while (mounts >> source >> target && std::getline(mounts, rest)) {
    // Both sides are resolved to the real device node, as the table may name a link. Entries whose
    // source does not resolve are passed over.
    const fs::path mounted = fs::canonical(unescape_mount_field(source), ec);
    if (!ec && mounted == device) roots.push_back(unescape_mount_field(target));
  }
  return roots;
}

// A folder is scanned anew at each call, with every WAVE header read again, so changes in it show
// at once and callers do best to keep the result for the length of one operation.
[[nodiscard]] std::vector<CdTrack> disc_tracks() {
  Drive& d = drive();
  switch (d.backend) {
    case Backend::folder: return folder_tracks(d.folder);
    case Backend::tracks: return d.scripted;
    default: return {};
  }
}

// Ends the play without a notice, since cd_service sends one only for a play still on record.
void stop_play() {
  Drive& d = drive();
  if (!d.play) return;
  d.output->stop();
  d.play.reset();
}

[[nodiscard]] bool is_open(std::int32_t device) { return drive().devices.count(device) != 0; }

// The position within the track in milliseconds, at 75 CD frames a second: 1 minute, 2 seconds and
// 15 frames give 62000 + 200 = 62200. The track number plays no part.
[[nodiscard]] std::int64_t offset_ms(const Tmsf& at) {
  return (std::int64_t{at.minutes} * 60 + at.seconds) * 1000 + std::int64_t{at.frames} * 1000 / 75;
}

// Ids handed out before become invalid and are not given out again at once, as next_device keeps
// counting.
void reset_devices() {
  stop_play();
  drive().devices.clear();
}

void post_to_queue(std::uintptr_t window, std::uint32_t message, std::uint32_t wparam, std::int32_t lparam) {
  (void)post_message(static_cast<HWND>(window), message, wparam, lparam);
}

}  // namespace

// The type is compared without regard to case, and device is written only on success. A fresh
// device starts without the TMSF format, so cd_play refuses it until cd_set_time_format_tmsf is
// called.
std::uint32_t cd_open(std::string_view type, std::int32_t& device) {
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Drive& d = drive();
  if (lower != "cdaudio" || d.backend == Backend::no_drive) return CD_ERR_NO_DEVICE;
  device = d.next_device++;
  d.devices[device] = Device{};
  return CD_OK;
}

std::uint32_t cd_close(std::int32_t device) {
  Drive& d = drive();
  if (!is_open(device)) return CD_ERR_BAD_DEVICE;
  // Only the device that began the play ends it by closing; closing another one leaves the music
  // running.
  if (d.play && d.play->device == device) stop_play();
  d.devices.erase(device);
  return CD_OK;
}

std::uint32_t cd_set_time_format_tmsf(std::int32_t device) {
  if (!is_open(device)) return CD_ERR_BAD_DEVICE;
  drive().devices[device].tmsf = true;
  return CD_OK;
}

std::uint32_t cd_track_count(std::int32_t device, std::int32_t& count) {
  if (!is_open(device)) return CD_ERR_BAD_DEVICE;
  const auto tracks = disc_tracks();
  if (tracks.empty()) return CD_ERR_NO_MEDIA;
  count = static_cast<std::int32_t>(tracks.size());
  return CD_OK;
}

// Tracks count from 1, as on a CD, so track 1 is element 0. On failure type is left unchanged.
std::uint32_t cd_track_type(std::int32_t device, std::int32_t track, std::int32_t& type) {
  if (!is_open(device)) return CD_ERR_BAD_DEVICE;
  const auto tracks = disc_tracks();
  if (tracks.empty()) return CD_ERR_NO_MEDIA;
  if (track < 1 || track > static_cast<std::int32_t>(tracks.size())) return CD_ERR_OUT_OF_RANGE;
  type = tracks[static_cast<std::size_t>(track - 1)].audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
  return CD_OK;
}

// Plays the audio tracks from one track up to, but not including, the track in to; only the track
// number of to is used. With 5 tracks, from 2 to 3 plays track 2 alone, and a null to plays 2 to
// 5.
std::uint32_t cd_play(std::int32_t device, const Tmsf& from, const Tmsf* to, std::uintptr_t notify_window) {
  Drive& d = drive();
  if (!is_open(device)) return CD_ERR_BAD_DEVICE;
  if (!d.devices[device].tmsf) return CD_ERR_BAD_FORMAT;
  const auto tracks = disc_tracks();
  if (tracks.empty()) return CD_ERR_NO_MEDIA;
  const std::int32_t count = static_cast<std::int32_t>(tracks.size());
  const std::int32_t first = from.track;
  const std::int32_t end = to != nullptr ? to->track : count + 1;  // one past the last track played
  // An end of count + 1 is allowed and means through the last track. An empty or backward range is
  // refused.
  if (first < 1 || first > count || end <= first || end > count + 1) return CD_ERR_OUT_OF_RANGE;
  std::vector<CdTrack> audio;
  for (std::int32_t t = first; t < end; ++t) {
    if (tracks[static_cast<std::size_t>(t - 1)].audio) audio.push_back(tracks[static_cast<std::size_t>(t - 1)]);
  }
  // All checks are done by now, so a refused call leaves the running play untouched. A play that
  // is replaced here gets no notice.
  stop_play();
  d.output->play(audio, offset_ms(from));
  d.play = Play{device, notify_window};
  return CD_OK;
}

// Any open device stops the drive's play, also one begun by another device; with nothing playing
// it still succeeds.
std::uint32_t cd_stop(std::int32_t device) {
  if (!is_open(device)) return CD_ERR_BAD_DEVICE;
  stop_play();
  return CD_OK;
}

// Calling finished() is also what lets an output move on to its next track, so long gaps between
// calls are heard as gaps between tracks.
void cd_service() {
  Drive& d = drive();
  if (!d.play || !d.output->finished()) return;
  // The record is copied and cleared and the output stopped before the sink is called, so a sink
  // that starts the next play right away does not have it wiped out here.
  const Play done = *d.play;
  d.play.reset();
  d.output->stop();
  if (done.window != 0) d.sink(done.window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, done.device);
}

// No value means no disc, or a scripted disc without a label.
std::optional<std::string> cd_disc_label() {
  Drive& d = drive();
  if (disc_tracks().empty()) return std::nullopt;
  if (d.backend == Backend::tracks) return d.scripted_label;
  return folder_label(d.folder);
}

// Gives the configured folder first if its label matches exactly, then the mount points of real
// file systems with that label. A scripted disc has no folder and adds no root.
std::vector<std::string> find_disc_roots(std::string_view label) {
  std::vector<std::string> roots;
  Drive& d = drive();
  if (d.backend == Backend::folder && !disc_tracks().empty() && folder_label(d.folder) == label) {
    roots.push_back(d.folder.string());
  }
  for (std::string& root : mounted_with_label(label)) roots.push_back(std::move(root));
  return roots;
}

void cd_use_no_drive() {
  reset_devices();
  drive().backend = Backend::no_drive;
}

void cd_use_folder(const fs::path& folder) {
  reset_devices();
  Drive& d = drive();
  d.backend = Backend::folder;
  d.folder = folder;
}

void cd_use_tracks(std::vector<CdTrack> tracks, std::optional<std::string> label) {
  reset_devices();
  Drive& d = drive();
  d.backend = Backend::tracks;
  d.scripted = std::move(tracks);
  d.scripted_label = std::move(label);
}

// The drive is set to unset and then fetched once, which reads the environment now and not at the
// next CD call.
void cd_use_configured_backend() {
  reset_devices();
  drive().backend = Backend::unset;
  (void)drive();
}

void cd_set_output(std::unique_ptr<CdOutput> output) {
  Drive& d = drive();
  // The old output is told to stop before it is destroyed, and its play ends without a notice.
  stop_play();
  d.output = output ? std::move(output) : std::make_unique<SilentOutput>();
}

void cd_set_notify_sink(CdNotifySink sink) { drive().sink = sink != nullptr ? sink : &post_to_queue; }

}  // namespace platform
