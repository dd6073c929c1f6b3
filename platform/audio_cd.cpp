// CD music through SDL audio: each track's WAVE file is read whole and played
// as one voice of a private mixer; the next track starts when the poll sees
// the current one end.
#include "platform/audio.h"
#include "platform/cdaudio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace platform {
namespace {

// One track held whole in memory; format describes the layout of pcm.
struct Track {
  AudioFormat format;
  std::vector<std::uint8_t> pcm;
};

[[nodiscard]] std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
[[nodiscard]] std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The PCM of a RIFF WAVE file; none for anything else or a chunk that
// runs past the file's end.
[[nodiscard]] std::optional<Track> read_track(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::optional<AudioFormat> format;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint8_t* chunk = bytes.data() + at;
    // Held in 64 bits so that the sum in the next check cannot wrap for a size near 4 GiB.
    const std::uint64_t size = le32(chunk + 4);
    if (at + 8 + size > bytes.size()) return std::nullopt;
    // Only format tag 1, plain PCM, is taken. The offsets count the 8-byte chunk header, so the
    // channel count at 10 is byte 2 of the chunk's body. A data chunk met before a usable fmt
    // chunk is passed over.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && le16(chunk + 8) == 1) {
      format = AudioFormat{le32(chunk + 12), le16(chunk + 22), le16(chunk + 10)};
    } else if (std::memcmp(chunk, "data", 4) == 0 && format) {
      return Track{*format, std::vector<std::uint8_t>(chunk + 8, chunk + 8 + size)};
    }
    // Chunks start on even offsets: a body of 5 bytes has a pad byte after it, so the step is 8 +
    // 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// The SDL thread pulls samples from mixer_ through fill(), so mixer_ is touched under the device
// lock; the queue and the flags are used by the calling thread alone.
class SdlCdOutput final : public CdOutput {
 public:
  // The device is closed here, before the members go, because its callback mixes from mixer_ and
  // current_. The SDL_WasInit tests skip both calls when SDL has already been shut down.
  ~SdlCdOutput() override {
    if (device_ != 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_CloseAudioDevice(device_);
    if (started_ && SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The device stays open between plays, and an open that failed is tried again at the next play.
  void play(std::span<const CdTrack> tracks, std::int64_t offset_ms) override {
    stop();
    if (!openDevice()) {
      // No audio: the play still ends when its time has passed.
      std::int64_t total = 0;
      for (const CdTrack& t : tracks) total += t.length_ms;
      // Tracks of 3000 and 2000 ms started 1500 ms in end 3500 ms from now; an offset past the
      // total ends the play at once.
      silentEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, total - offset_ms));
      silent_ = true;
      playing_ = true;
      return;
    }
    silent_ = false;
    queue_.assign(tracks.begin(), tracks.end());
    next_ = 0;
    playing_ = true;
    startNext(offset_ms);
  }

  // Clearing the voices under the lock makes sure that the mixer no longer reads current_ when the
  // next play replaces it.
  void stop() override {
    Lock lock(device_);
    mixer_.stop_all();
    voice_ = 0;
    playing_ = false;
    queue_.clear();
  }

  // Besides answering, this starts the next track once the current voice has ended, so a play of
  // several tracks needs it polled. True only when no voice runs and the queue is used up, and
  // then until stop() or a new play.
  bool finished() override {
    if (!playing_) return false;
    if (silent_) return std::chrono::steady_clock::now() >= silentEnd_;
    bool current_done = false;
    {
      // The lock ends with this block, before startNext reads a file, so the disk does not hold up
      // the audio callback.
      Lock lock(device_);
      current_done = voice_ == 0 || !mixer_.playing(voice_);
      (void)mixer_.take_finished();
    }
    if (current_done) startNext(0);
    return playing_ && voice_ == 0 && next_ >= queue_.size();
  }

 private:
  // With id 0 there is no device and no mixing thread, so nothing is locked; stop() relies on that
  // before the first open.
  class Lock {
   public:
    explicit Lock(SDL_AudioDeviceID id) : id_(id) {
      if (id_ != 0) SDL_LockAudioDevice(id_);
    }
    ~Lock() {
      if (id_ != 0) SDL_UnlockAudioDevice(id_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    SDL_AudioDeviceID id_;
  };

  static void SDLCALL fill(void* user, Uint8* stream, int length) {
    static_cast<AudioMixer*>(user)->mix(std::span<std::uint8_t>(stream, static_cast<std::size_t>(length)));
  }

  [[nodiscard]] bool openDevice() {
    if (device_ != 0) return true;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      started_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kFormat.rate);
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(kFormat.channels);
    want.samples = 2048;
    want.callback = &fill;
    want.userdata = &mixer_;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts for the hardware itself and fill() can count on the
    // layout of kFormat.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    // SDL opens a device paused; the callback runs from here on.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // Starts the next readable track, offset_ms into it; none left: the play ends.
  void startNext(std::int64_t offset_ms) {
    voice_ = 0;
    while (next_ < queue_.size()) {
      std::optional<Track> track = read_track(queue_[next_++].file);
      if (!track) continue;
      // The mixer keeps only a view of the samples, so current_ may be replaced only while no
      // voice plays from it; both callers see to that.
      current_ = std::move(*track);
      // Multiplying by the frame size last keeps the skip on a frame boundary: 1500 ms at 44100 Hz
      // is 66150 frames, or 264600 bytes of 16-bit stereo.
      const std::uint64_t skip = static_cast<std::uint64_t>(std::max<std::int64_t>(0, offset_ms)) *
                                 current_.format.rate / 1000 * current_.format.frame_bytes();
      if (skip >= current_.pcm.size()) continue;
      AudioVoiceSpec spec;
      spec.data = std::span<const std::uint8_t>(current_.pcm).subspan(static_cast<std::size_t>(skip));
      spec.format = current_.format;
      Lock lock(device_);
      // The mixer answers 0 for a format it cannot play, such as 24 bits, and the loop then tries
      // the next track.
      voice_ = mixer_.start(spec);
      if (voice_ != 0) return;
    }
  }

  static constexpr AudioFormat kFormat{44100, 16, 2};
  AudioMixer mixer_{kFormat};
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool playing_ = false;
  bool silent_ = false;
  std::chrono::steady_clock::time_point silentEnd_{};
  std::vector<CdTrack> queue_;
  std::size_t next_ = 0;
  Track current_;
  AudioVoiceId voice_ = 0;
};

}  // namespace

std::unique_ptr<CdOutput> make_audio_cd_output() { return std::make_unique<SdlCdOutput>(); }

}  // namespace platform
