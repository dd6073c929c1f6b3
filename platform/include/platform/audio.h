#pragma once
// Digital audio output: a software mixer of PCM voices and the device that
// pulls mixed frames from it. The mixer is plain arithmetic and runs anywhere;
// the device is SDL audio in the sdl backend, or a memory device that only
// renders when asked (the headless backend, and tests that read the mix).
//
// Threads: the SDL device mixes on its own thread. Every call below that
// touches voices takes the device lock, so once stop, stop_all or close has
// returned no voice reads its data any more. Finished voices are queued; the
// program's thread collects them with audio_take_finished.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class CdOutput;

struct AudioFormat {
  std::uint32_t rate = 22050;   // frames a second
  std::uint32_t bits = 16;      // 8 (unsigned) or 16 (signed)
  std::uint32_t channels = 2;   // 1 or 2
  [[nodiscard]] std::uint32_t frame_bytes() const { return bits / 8 * channels; }
};

// One sound to play. data stays valid until the voice ends or is stopped.
struct AudioVoiceSpec {
  std::span<const std::uint8_t> data;
  AudioFormat format;
  std::int32_t loops = 0;             // extra passes after the first; -1 endless
  std::uint16_t volume_left = 32767;  // 32767 = unit gain
  std::uint16_t volume_right = 32767;
  std::uint16_t pan = 32768;          // 0 left .. 65535 right
};

using AudioVoiceId = std::uint32_t;  // 0 = none

// Mixes voices into frames of one output format. Not thread-safe by itself.
class AudioMixer {
 public:
  explicit AudioMixer(const AudioFormat& output);

  // Starts a voice; 0 when the voice description is unusable (no whole frame, bad format).
  AudioVoiceId start(const AudioVoiceSpec& spec);
  // Ends a voice at once, without a finished notice.
  void stop(AudioVoiceId voice);
  void stop_all();
  void set_volume(AudioVoiceId voice, std::uint16_t left, std::uint16_t right);
  void set_pan(AudioVoiceId voice, std::uint16_t pan);
  void set_rate(AudioVoiceId voice, std::uint32_t rate);
  // Passes still to play after the current one; -1 endless.
  void set_loops(AudioVoiceId voice, std::int32_t loops);
  [[nodiscard]] bool playing(AudioVoiceId voice) const;
  [[nodiscard]] std::size_t voice_count() const { return voices_.size(); }
  [[nodiscard]] const AudioFormat& format() const { return output_; }

  // Fills out (whole frames in the output format) with the mix of all voices.
  void mix(std::span<std::uint8_t> out);
  // Voices that ran to their end since the last call, in the order they ended.
  [[nodiscard]] std::vector<AudioVoiceId> take_finished();

 private:
  struct Voice {
    AudioVoiceId id;
    AudioVoiceSpec spec;
    std::uint64_t position;  // 16.16 source frames
    std::uint64_t step;      // 16.16 source frames per output frame
    std::uint32_t frames;    // source frames in one pass
  };
  [[nodiscard]] Voice* find(AudioVoiceId voice);
  [[nodiscard]] std::uint64_t step_for(std::uint32_t rate) const;
  // Adds one output frame of voice to left/right; false when the voice ended.
  bool accumulate(Voice& voice, std::int64_t& left, std::int64_t& right) const;
  [[nodiscard]] static std::int32_t source_sample(const Voice& voice, std::uint32_t frame,
                                                  std::uint32_t channel);

  AudioFormat output_;
  std::vector<Voice> voices_;
  std::vector<AudioVoiceId> finished_;
  AudioVoiceId next_id_ = 1;
};

// --- the device ----------------------------------------------------------------

enum class AudioDeviceKind { sdl, memory };

// Opens the device in format with a buffer of buffer_frames (a power of two
// is best). The kind defaults to sdl in the sdl backend and memory in the
// headless one. Reopening closes the old device first. False when SDL audio
// cannot start (the device is then closed).
bool audio_open(const AudioFormat& format, std::uint32_t buffer_frames);
bool audio_open(const AudioFormat& format, std::uint32_t buffer_frames, AudioDeviceKind kind);
// Closes the device and drops every voice. Safe to repeat, and safe after
// SDL itself has shut down (at exit).
void audio_close();
[[nodiscard]] bool audio_is_open();
[[nodiscard]] AudioFormat audio_format();

// Voice control through the open device (locked); nothing when closed.
AudioVoiceId audio_start(const AudioVoiceSpec& spec);
void audio_stop(AudioVoiceId voice);
void audio_stop_all();
void audio_set_volume(AudioVoiceId voice, std::uint16_t left, std::uint16_t right);
void audio_set_pan(AudioVoiceId voice, std::uint16_t pan);
void audio_set_rate(AudioVoiceId voice, std::uint32_t rate);
void audio_set_loops(AudioVoiceId voice, std::int32_t loops);
[[nodiscard]] bool audio_playing(AudioVoiceId voice);
[[nodiscard]] std::vector<AudioVoiceId> audio_take_finished();
// Pauses or resumes the device's output (voices keep their place).
void audio_pause(bool paused);

// Memory device: mixes frames now and returns them (empty for the sdl kind).
std::vector<std::uint8_t> audio_render(std::uint32_t frames);

// --- CD music ------------------------------------------------------------------

// A CD-audio output that plays the tracks' WAVE files on an SDL audio device
// of its own (opened at the first play), so music and effects never reopen
// each other's device. For cd_set_output in the sdl backend.
[[nodiscard]] std::unique_ptr<CdOutput> make_audio_cd_output();

}  // namespace platform
