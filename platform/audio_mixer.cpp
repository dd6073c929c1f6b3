/*
 * Mixes any number of PCM voices of differing rates and layouts into one output format. start()
 * adds a voice; mix() then takes one source frame per voice for each output frame, applies volume
 * and pan, sums and clamps. A voice that runs out moves from the voice list to the finished list,
 * which take_finished() empties. Nothing here locks, so a caller that mixes on another thread has
 * to guard every call.
 */
#include "platform/audio.h"

#include <algorithm>

namespace platform {
namespace {

[[nodiscard]] bool usable(const AudioFormat& f) {
  return (f.bits == 8 || f.bits == 16) && (f.channels == 1 || f.channels == 2) && f.rate > 0;
}

// Pan law: each side keeps full gain up to the centre and falls linearly to
// 0 at the far edge. Gains are 0..65536.
[[nodiscard]] std::int64_t left_pan_gain(std::uint16_t pan) {
  return std::min<std::int64_t>(65536, 2 * (65536 - std::int64_t{pan}));
}
[[nodiscard]] std::int64_t right_pan_gain(std::uint16_t pan) {
  return std::min<std::int64_t>(65536, 2 * std::int64_t{pan});
}

[[nodiscard]] std::int16_t clamp16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

}  // namespace

AudioMixer::AudioMixer(const AudioFormat& output) : output_(output) {}

// Source frames per output frame in 16.16 fixed point: a 22050 Hz voice in a 44100 Hz output steps
// by 32768, so each source frame is heard twice.
std::uint64_t AudioMixer::step_for(std::uint32_t rate) const {
  return (std::uint64_t{rate} << 16) / output_.rate;
}

AudioVoiceId AudioMixer::start(const AudioVoiceSpec& spec) {
  if (!usable(spec.format) || !usable(output_)) return 0;
  // A partial frame at the end of the data is dropped, and data shorter than one frame starts no
  // voice.
  const std::uint32_t frames = static_cast<std::uint32_t>(spec.data.size() / spec.format.frame_bytes());
  if (frames == 0) return 0;
  const AudioVoiceId id = next_id_;
  // Ids wrap from 0xFFFFFFFF to 1, because 0 means that no voice was started.
  next_id_ = next_id_ == 0xFFFFFFFFu ? 1 : next_id_ + 1;
  voices_.push_back({id, spec, 0, step_for(spec.format.rate), frames});
  return id;
}

AudioMixer::Voice* AudioMixer::find(AudioVoiceId voice) {
  const auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
  return it == voices_.end() ? nullptr : &*it;
}

// Also removes the id from the finished list, so a voice that was stopped is not reported as ended
// afterwards.
void AudioMixer::stop(AudioVoiceId voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
  std::erase(finished_, voice);
}

void AudioMixer::stop_all() {
  voices_.clear();
  finished_.clear();
}

void AudioMixer::set_volume(AudioVoiceId voice, std::uint16_t left, std::uint16_t right) {
  if (Voice* v = find(voice)) {
    v->spec.volume_left = left;
    v->spec.volume_right = right;
  }
}

void AudioMixer::set_pan(AudioVoiceId voice, std::uint16_t pan) {
  if (Voice* v = find(voice)) v->spec.pan = pan;
}

void AudioMixer::set_rate(AudioVoiceId voice, std::uint32_t rate) {
  // A rate of 0 is ignored; with a step of 0 the voice would stand still and never end.
  if (Voice* v = find(voice); v != nullptr && rate > 0) v->step = step_for(rate);
}

void AudioMixer::set_loops(AudioVoiceId voice, std::int32_t loops) {
  if (Voice* v = find(voice)) v->spec.loops = loops;
}

bool AudioMixer::playing(AudioVoiceId voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

// Brings both sample sizes to the signed 16-bit range. An 8-bit sample is unsigned around 128, so
// 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
std::int32_t AudioMixer::source_sample(const Voice& voice, std::uint32_t frame, std::uint32_t channel) {
  const AudioFormat& f = voice.spec.format;
  const std::size_t at = std::size_t{frame} * f.frame_bytes() + std::size_t{channel} * (f.bits / 8);
  const std::uint8_t* p = voice.spec.data.data() + at;
  if (f.bits == 8) return (std::int32_t{p[0]} - 128) * 256;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Adds one frame of the voice to the sums and steps on; false means the voice is over and has
// added nothing.
bool AudioMixer::accumulate(Voice& voice, std::int64_t& left, std::int64_t& right) const {
  std::uint32_t frame = static_cast<std::uint32_t>(voice.position >> 16);
  while (frame >= voice.frames) {
    // loops counts the repeats still to come: 2 plays the data three times in all, and a negative
    // value repeats without end.
    if (voice.spec.loops == 0) return false;
    if (voice.spec.loops > 0) --voice.spec.loops;
    // Subtracting the length, not setting 0, keeps the fraction of a frame, so a loop does not
    // drift. A step longer than the data goes round this loop more than once.
    voice.position -= std::uint64_t{voice.frames} << 16;
    frame = static_cast<std::uint32_t>(voice.position >> 16);
  }
  const std::int32_t l = source_sample(voice, frame, 0);
  const std::int32_t r = voice.spec.format.channels == 2 ? source_sample(voice, frame, 1) : l;
  // Volume 32767 leaves the sample as it is. Sample 10000 at volume 32767 and pan gain 32768 adds
  // 10000 * 32768 >> 16 = 5000.
  left += (std::int64_t{l} * voice.spec.volume_left / 32767) * left_pan_gain(voice.spec.pan) >> 16;
  right += (std::int64_t{r} * voice.spec.volume_right / 32767) * right_pan_gain(voice.spec.pan) >> 16;
  voice.position += voice.step;
  return true;
}

void AudioMixer::mix(std::span<std::uint8_t> out) {
  const std::size_t frame_bytes = output_.frame_bytes();
  if (frame_bytes == 0) return;
  const std::size_t frames = out.size() / frame_bytes;
  for (std::size_t i = 0; i < frames; ++i) {
    // The sums are 64 bits wide, so loud voices together cannot overflow before the clamp.
    std::int64_t left = 0;
    std::int64_t right = 0;
    for (auto it = voices_.begin(); it != voices_.end();) {
      if (accumulate(*it, left, right)) {
        ++it;
      } else {
        finished_.push_back(it->id);
        it = voices_.erase(it);
      }
    }
    // Mono output takes the mean of both sides, and the loop below then writes only the first of
    // the two samples.
    const std::int16_t samples[2] = {clamp16(output_.channels == 2 ? left : (left + right) / 2), clamp16(right)};
    std::uint8_t* p = out.data() + i * frame_bytes;
    for (std::uint32_t c = 0; c < output_.channels; ++c) {
      const std::uint16_t s = static_cast<std::uint16_t>(samples[c]);
      // Flipping the top bit turns the signed high byte into an unsigned one, so silence is
      // written as 128.
      if (output_.bits == 8) {
        *p++ = static_cast<std::uint8_t>((s >> 8) ^ 0x80);
      } else {
        *p++ = static_cast<std::uint8_t>(s & 0xFF);
        *p++ = static_cast<std::uint8_t>(s >> 8);
      }
    }
  }
}

std::vector<AudioVoiceId> AudioMixer::take_finished() {
  std::vector<AudioVoiceId> done;
  done.swap(finished_);
  return done;
}

}  // namespace platform
