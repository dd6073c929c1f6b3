// The silent backend: every call succeeds and a sample ends when its playing
// time has passed on the millisecond clock.
#include "sos_module.h"

#include "platform/clock.h"

#include <algorithm>

namespace {

// Length of one pass in milliseconds, rounded down. For example, 88200 bytes at 44100 Hz, 16 bits,
// 2 channels is 176400 bytes a second, so 500 ms. Zero channels, or fewer than 8 bits, count as 1
// in the product.
[[nodiscard]] std::uint32_t pass_ms(const SosSampleRecord& r) {
  const std::uint64_t bytes_per_second = std::uint64_t{r.rate} * std::max<std::uint32_t>(1, r.channels) *
                                         std::max<std::uint32_t>(1, r.bits / 8);
  // Only a zero rate gets here; such a sample has passes of no length.
  if (bytes_per_second == 0) return 0;
  // The product is taken in 64 bits, since length times 1000 would overflow 32 bits beyond about 4
  // MB.
  return static_cast<std::uint32_t>(std::uint64_t{r.length} * 1000 / bytes_per_second);
}

// True when time a is at or after b on the wrapping millisecond clock.
[[nodiscard]] bool reached(std::uint32_t a, std::uint32_t b) {
  // The unsigned difference wraps along with the clock: a = 0x10 and b = 0xFFFFFFF0 give 0x20, so
  // a counts as later. This holds while the two times are less than 2^31 ms apart, about 24 days.
  return static_cast<std::int32_t>(a - b) >= 0;
}

// Keeps only handles and computed end times. Nothing ends by itself: a sample stays in samples_
// until userService sees its end pass, or until it is stopped.
class NullBackend final : public SosBackend {
 public:
  std::uint32_t detectInit(std::uint32_t, std::uint32_t) override { return 0; }
  std::uint32_t detectFindFirst(SosDriverRecord* record) override {
    record->supportedFormats = 0x7F;
    return 0;
  }
  std::uint32_t detectUnInit() override { return 0; }
  std::uint32_t initSystem(std::uint32_t, std::uint32_t) override { return 0; }
  std::uint32_t unInitSystem() override { return 0; }
  std::uint32_t timerInitSystem(std::uint32_t) override { return 0; }
  std::uint32_t timerUnInitSystem() override { return 0; }
  std::uint32_t initDriver(SosDriverRecord*, std::uint16_t* driver) override {
    *driver = 1;
    return 0;
  }
  std::uint32_t unInitDriver(std::uint16_t) override {
    // Samples dropped here get no done callback.
    samples_.clear();
    return 0;
  }
  std::uint32_t setActiveWindow(std::uint16_t, std::uintptr_t) override { return 0; }
  std::uint32_t userService(std::uint16_t) override {
    const std::uint32_t now = platform::tick_count_ms();
    // Ended records are gathered first and called back after the loop, because a callback that
    // starts or stops samples changes samples_ and could invalidate the iterator.
    std::vector<SosSampleRecord*> ended;
    for (auto it = samples_.begin(); it != samples_.end();) {
      if (!it->second.endless && reached(now, it->second.end)) {
        ended.push_back(it->second.record);
        it = samples_.erase(it);
      } else {
        ++it;
      }
    }
    for (SosSampleRecord* r : ended) {
      if (r->doneCallback != nullptr) r->doneCallback(r);
    }
    return 0;
  }
  std::uint32_t setBufferSkip(std::uint16_t, std::uint32_t) override { return 0; }
  std::uint32_t acquireDriver(std::uint16_t) override { return 0; }
  std::uint32_t releaseDriver(std::uint16_t, std::uint32_t) override { return 0; }
  // Stopped samples still get their done notice at the next service.
  std::uint32_t stopAllSamples(std::uint16_t) override {
    const std::uint32_t now = platform::tick_count_ms();
    for (auto& [handle, s] : samples_) {
      // Endless samples must lose the flag, or userService would keep passing over them. With end
      // set to now they are due at once.
      s.endless = false;
      s.end = now;
    }
    return 0;
  }
  std::uint32_t startSample(std::uint16_t, SosSampleRecord* record, std::uint32_t* sample) override {
    const std::uint16_t handle = freeHandle();
    // Only the pointer is kept, so the record must live until its done callback has run or the
    // sample is dropped.
    Sample s{record, platform::tick_count_ms(), pass_ms(*record), false, 0};
    schedule(s, record->loopCount, 0);
    samples_[handle] = s;
    *sample = handle;
    return 0;
  }
  std::uint32_t stopSample(std::uint16_t, std::uint16_t sample) override {
    samples_.erase(sample);
    return 0;
  }
  std::uint32_t setLoopCount(std::uint16_t, std::uint16_t sample, std::int32_t loops) override {
    const auto it = samples_.find(sample);
    if (it == samples_.end()) return 0;
    Sample& s = it->second;
    const std::uint32_t elapsed = platform::tick_count_ms() - s.start;
    // Whole passes already played; the zero check avoids a division by zero for samples of no
    // length. With passes of 500 ms and 1200 ms elapsed this is 2, so a loop count of 0 sets the
    // end at start + 1500, when the current pass finishes.
    const std::uint32_t pass = s.pass_ms == 0 ? 0 : elapsed / s.pass_ms;
    schedule(s, loops, pass);
    return 0;
  }
  std::uint32_t setSampleVolume(std::uint16_t, std::uint16_t, std::uint32_t) override { return 0; }
  std::uint32_t setSampleRate(std::uint16_t, std::uint16_t, std::uint32_t) override { return 0; }
  std::uint32_t setPanLocation(std::uint16_t, std::uint16_t, std::uint32_t) override { return 0; }
  std::uint32_t prepare32Memory(const void* data, std::uint32_t, std::uintptr_t* prepared) override {
    *prepared = reinterpret_cast<std::uintptr_t>(data);
    return 0;
  }
  std::uint32_t unPrepare32Memory(std::uintptr_t) override { return 0; }

 private:
  struct Sample {
    SosSampleRecord* record;
    std::uint32_t start;
    std::uint32_t pass_ms;
    bool endless;
    std::uint32_t end;
  };

  // The end after the current pass (number pass) and loops more.
  static void schedule(Sample& s, std::int32_t loops, std::uint32_t pass) {
    // Any negative count means endless, and end is then left unset and ignored.
    s.endless = loops < 0;
    if (!s.endless) {
      s.end = s.start + static_cast<std::uint32_t>(
                            std::uint64_t{s.pass_ms} * (std::uint64_t{pass} + 1 + static_cast<std::uint32_t>(loops)));
    }
  }

  // Counts on from the last handle, so a freed one isn't reused until the counter wraps. 0 and
  // 0xFFFF are never handed out.
  [[nodiscard]] std::uint16_t freeHandle() {
    do {
      next_ = static_cast<std::uint16_t>(next_ + 1);
    } while (next_ == 0 || next_ == 0xFFFF || samples_.count(next_) != 0);
    return next_;
  }

  std::map<std::uint16_t, Sample> samples_;
  std::uint16_t next_ = 0;
};

}  // namespace

std::unique_ptr<SosBackend> sos_make_null_backend() { return std::make_unique<NullBackend>(); }
