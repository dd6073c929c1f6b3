// The real backend: the driver is the platform audio device and every sample
// a voice of its mixer. Ended voices are collected by userService on the
// program's thread, so done callbacks never run on the mixing thread.
#include "sos_module.h"

#include "platform/audio.h"

#include <algorithm>

namespace {

// The highest rate bit set wins, and with no bits set the result is 11025 Hz, 8 bits, mono.
[[nodiscard]] platform::AudioFormat format_of(std::uint16_t bits) {
  platform::AudioFormat f;
  f.rate = (bits & SOS_FORMAT_44100) != 0 ? 44100 : (bits & SOS_FORMAT_22050) != 0 ? 22050 : 11025;
  f.bits = (bits & SOS_FORMAT_16BIT) != 0 ? 16 : 8;
  f.channels = (bits & SOS_FORMAT_STEREO) != 0 ? 2 : 1;
  return f;
}

// The device buffer grows with the buffer skip: 64 frames a step, as a
// power of two from 256 to 4096.
[[nodiscard]] std::uint32_t buffer_frames(std::uint32_t skip) {
  // A skip of 12 asks for 768 frames and gets 1024; a skip of 1 asks for 64 and gets the minimum
  // of 256. Callers here keep the skip within 1 to 30, so the largest result in practice is 2048.
  std::uint32_t frames = 256;
  while (frames < skip * 64 && frames < 4096) frames *= 2;
  return frames;
}

// There is one device, so the driver argument is ignored throughout. A sample's handle is in
// samples_ while its voice may be playing, then in stopped_ if stopAllSamples cut it off; it is
// never in both.
class SdlBackend final : public SosBackend {
 public:
  std::uint32_t detectInit(std::uint32_t, std::uint32_t) override { return 0; }
  std::uint32_t detectFindFirst(SosDriverRecord* record) override {
    record->supportedFormats = 0x7F;  // the device converts any format
    return 0;
  }
  std::uint32_t detectUnInit() override { return 0; }
  std::uint32_t initSystem(std::uint32_t, std::uint32_t) override { return 0; }
  std::uint32_t unInitSystem() override { return 0; }
  std::uint32_t timerInitSystem(std::uint32_t) override { return 0; }
  std::uint32_t timerUnInitSystem() override { return 0; }
  std::uint32_t initDriver(SosDriverRecord* record, std::uint16_t* driver) override {
    // Kept because setBufferSkip opens the device again with the same format.
    format_ = format_of(record->chosenFormat);
    // Out-of-range values are pulled to the nearest limit here, whereas setBufferSkip rejects
    // them.
    skip_ = std::clamp<std::uint32_t>(record->bufferSkip, 1, 30);
    if (!platform::audio_open(format_, buffer_frames(skip_))) return 1;
    *driver = 1;
    return 0;
  }
  std::uint32_t unInitDriver(std::uint16_t) override {
    // No done callbacks are given for samples dropped here, including those already waiting in
    // stopped_.
    samples_.clear();
    stopped_.clear();
    platform::audio_close();
    return 0;
  }
  std::uint32_t setActiveWindow(std::uint16_t, std::uintptr_t) override { return 0; }
  std::uint32_t userService(std::uint16_t) override {
    std::vector<SosSampleRecord*> ended;
    // Samples cut off by stopAllSamples are reported ahead of those that ran out by themselves.
    for (const auto& [handle, s] : stopped_) ended.push_back(s.record);
    stopped_.clear();
    for (const platform::AudioVoiceId voice : platform::audio_take_finished()) {
      // The map is keyed by handle while the mixer reports voices, hence the linear search.
      const auto it = std::find_if(samples_.begin(), samples_.end(),
                                   [voice](const auto& s) { return s.second.voice == voice; });
      // A voice may finish after its sample was removed by stopSample or stopAllSamples; it is
      // skipped so that no record is reported twice.
      if (it == samples_.end()) continue;
      ended.push_back(it->second.record);
      samples_.erase(it);
    }
    // Callbacks run once both maps are up to date, so a callback may start or stop samples.
    for (SosSampleRecord* r : ended) {
      if (r->doneCallback != nullptr) r->doneCallback(r);
    }
    return 0;
  }
  std::uint32_t setBufferSkip(std::uint16_t, std::uint32_t skip) override {
    // Checked before anything is stopped, so a rejected call leaves playing samples alone.
    if (!platform::audio_is_open() || skip < 1 || skip > 30) return 1;
    // The voices end before the device is opened again with the new buffer size. Their records
    // move to stopped_, so their owners are still told at the next service.
    stopAllSamples(0);
    skip_ = skip;
    return platform::audio_open(format_, buffer_frames(skip_)) ? 0 : 1;
  }
  std::uint32_t acquireDriver(std::uint16_t) override {
    platform::audio_pause(false);
    return 0;
  }
  std::uint32_t releaseDriver(std::uint16_t, std::uint32_t) override {
    platform::audio_pause(true);
    return 0;
  }
  // Stopped samples still get their done notice at the next service.
  std::uint32_t stopAllSamples(std::uint16_t) override {
    platform::audio_stop_all();
    // insert would keep an existing entry and lose the new one on a clash; freeHandle prevents
    // that by avoiding the handles of both maps.
    stopped_.insert(samples_.begin(), samples_.end());
    samples_.clear();
    return 0;
  }
  std::uint32_t startSample(std::uint16_t, SosSampleRecord* r, std::uint32_t* sample) override {
    platform::AudioVoiceSpec spec;
    // A null data pointer gives an empty span whatever length the record states. The span doesn't
    // own the bytes.
    spec.data = std::span<const std::uint8_t>(r->data, r->data != nullptr ? r->length : 0);
    spec.format.rate = r->rate;
    spec.format.bits = r->bits;
    spec.format.channels = r->channels;
    spec.loops = r->loopCount;
    // Both sides are packed in one value, left in the high half: 0x7FFF4000 gives 0x7FFF left and
    // 0x4000 right.
    spec.volume_left = static_cast<std::uint16_t>(r->volume >> 16);
    spec.volume_right = static_cast<std::uint16_t>(r->volume & 0xFFFF);
    spec.pan = static_cast<std::uint16_t>(r->pan & 0xFFFF);
    const platform::AudioVoiceId voice = platform::audio_start(spec);
    // Voice 0 means the mixer didn't start the sample; no handle is used and *sample stays
    // unwritten.
    if (voice == 0) return 1;
    const std::uint16_t handle = freeHandle();
    samples_[handle] = {r, voice};
    *sample = handle;
    return 0;
  }
  std::uint32_t stopSample(std::uint16_t, std::uint16_t sample) override {
    if (const auto it = samples_.find(sample); it != samples_.end()) {
      platform::audio_stop(it->second.voice);
      samples_.erase(it);
    }
    // Also cancels a done notice still waiting from stopAllSamples, so the owner isn't called back
    // after this returns.
    stopped_.erase(sample);
    return 0;
  }
  std::uint32_t setLoopCount(std::uint16_t, std::uint16_t sample, std::int32_t loops) override {
    // A handle that is unknown or already ended is ignored and still reports success, as in the
    // other setters below.
    if (const Sample* s = find(sample)) platform::audio_set_loops(s->voice, loops);
    return 0;
  }
  std::uint32_t setSampleVolume(std::uint16_t, std::uint16_t sample, std::uint32_t volume) override {
    if (const Sample* s = find(sample)) {
      platform::audio_set_volume(s->voice, static_cast<std::uint16_t>(volume >> 16),
                                 static_cast<std::uint16_t>(volume & 0xFFFF));
    }
    return 0;
  }
  std::uint32_t setSampleRate(std::uint16_t, std::uint16_t sample, std::uint32_t rate) override {
    if (const Sample* s = find(sample)) platform::audio_set_rate(s->voice, rate);
    return 0;
  }
  std::uint32_t setPanLocation(std::uint16_t, std::uint16_t sample, std::uint32_t pan) override {
    if (const Sample* s = find(sample)) platform::audio_set_pan(s->voice, static_cast<std::uint16_t>(pan & 0xFFFF));
    return 0;
  }
  std::uint32_t prepare32Memory(const void* data, std::uint32_t, std::uintptr_t* prepared) override {
    *prepared = reinterpret_cast<std::uintptr_t>(data);
    return 0;
  }
  std::uint32_t unPrepare32Memory(std::uintptr_t) override { return 0; }

 private:
  struct Sample {
    SosSampleRecord* record;
    platform::AudioVoiceId voice;
  };

  // The pointer is good only until the entry is erased from samples_.
  [[nodiscard]] const Sample* find(std::uint16_t sample) const {
    const auto it = samples_.find(sample);
    return it == samples_.end() ? nullptr : &it->second;
  }

  // Handles waiting in stopped_ count as taken too, or a new sample could share one with a pending
  // notice and stopSample would cancel both.
  [[nodiscard]] std::uint16_t freeHandle() {
    do {
      next_ = static_cast<std::uint16_t>(next_ + 1);
    } while (next_ == 0 || next_ == 0xFFFF || samples_.count(next_) != 0 || stopped_.count(next_) != 0);
    return next_;
  }

  platform::AudioFormat format_;
  std::uint32_t skip_ = 12;
  std::map<std::uint16_t, Sample> samples_;
  std::map<std::uint16_t, Sample> stopped_;  // done notices still to give
  std::uint16_t next_ = 0;
};

}  // namespace

std::unique_ptr<SosBackend> sos_make_sdl_backend() { return std::make_unique<SdlBackend>(); }
