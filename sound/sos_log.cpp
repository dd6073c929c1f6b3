// A backend that writes every call to a text file, one line each, and hands
// it on to another backend: a headless run shows what sound it would make.
#include "sos_module.h"

#include <fstream>

namespace {

// Each override runs the inner call to its end before anything is written, then returns the inner
// result unchanged. A call that never returns therefore leaves no line.
class LoggingBackend final : public SosBackend {
 public:
  // The inner backend must not be null, as every override uses it unchecked. An existing file is
  // overwritten; if it cannot be opened, the lines are lost but calls still go through.
  LoggingBackend(std::unique_ptr<SosBackend> inner, const char* file) : inner_(std::move(inner)), out_(file) {}

  std::uint32_t detectInit(std::uint32_t m, std::uint32_t r) override {
    return line("sosDIGIDetectInit", {m, r}, inner_->detectInit(m, r));
  }
  std::uint32_t detectFindFirst(SosDriverRecord* d) override {
    // Called in its own statement because the logged formats are filled in by the call. As
    // arguments of one call, the two could be evaluated in either order.
    const std::uint32_t result = inner_->detectFindFirst(d);
    return line("sosDIGIDetectFindFirst", {d->supportedFormats}, result);
  }
  std::uint32_t detectUnInit() override { return line("sosDIGIDetectUnInit", {}, inner_->detectUnInit()); }
  std::uint32_t initSystem(std::uint32_t a, std::uint32_t b) override {
    return line("sosDIGIInitSystem", {a, b}, inner_->initSystem(a, b));
  }
  std::uint32_t unInitSystem() override { return line("sosDIGIUnInitSystem", {}, inner_->unInitSystem()); }
  std::uint32_t timerInitSystem(std::uint32_t r) override {
    return line("sosTIMERInitSystem", {r}, inner_->timerInitSystem(r));
  }
  std::uint32_t timerUnInitSystem() override {
    return line("sosTIMERUnInitSystem", {}, inner_->timerUnInitSystem());
  }
  std::uint32_t initDriver(SosDriverRecord* d, std::uint16_t* h) override {
    // Run first so that *h shows the handle the call stored. After a failure it may just be what
    // the caller had there.
    const std::uint32_t result = inner_->initDriver(d, h);
    return line("sosDIGIInitDriver", {d->chosenFormat, d->bufferSkip, *h}, result);
  }
  std::uint32_t unInitDriver(std::uint16_t h) override { return line("sosDIGIUnInitDriver", {h}, inner_->unInitDriver(h)); }
  std::uint32_t setActiveWindow(std::uint16_t h, std::uintptr_t w) override {
    // The cast is needed because a 64-bit uintptr_t does not convert to int64_t inside braces
    // without a narrowing error.
    return line("sosDIGISetActiveWindow", {h, static_cast<std::int64_t>(w)}, inner_->setActiveWindow(h, w));
  }
  // Once a frame: not worth a line.
  std::uint32_t userService(std::uint16_t h) override { return inner_->userService(h); }
  std::uint32_t setBufferSkip(std::uint16_t h, std::uint32_t s) override {
    return line("sosDIGISetBufferSkip", {h, s}, inner_->setBufferSkip(h, s));
  }
  std::uint32_t acquireDriver(std::uint16_t h) override {
    return line("sosDIGIAcquireDriver", {h}, inner_->acquireDriver(h));
  }
  std::uint32_t releaseDriver(std::uint16_t h, std::uint32_t f) override {
    return line("sosDIGIReleaseDriver", {h, f}, inner_->releaseDriver(h, f));
  }
  std::uint32_t stopAllSamples(std::uint16_t h) override {
    return line("sosDIGIStopAllSamples", {h}, inner_->stopAllSamples(h));
  }
  std::uint32_t startSample(std::uint16_t h, SosSampleRecord* r, std::uint32_t* s) override {
    const std::uint32_t result = inner_->startSample(h, r, s);
    // The volume is printed still packed, left << 16 | right, so 0x7FFF on both sides reads
    // 2147450879. Only the low 16 bits of *s are the sample handle, so the rest is masked off.
    return line("sosDIGIStartSample", {h, r->handle, r->length, r->rate, r->volume, r->pan, r->loopCount, *s & 0xFFFF},
                result);
  }
  std::uint32_t stopSample(std::uint16_t h, std::uint16_t s) override {
    return line("sosDIGIStopSample", {h, s}, inner_->stopSample(h, s));
  }
  std::uint32_t setLoopCount(std::uint16_t h, std::uint16_t s, std::int32_t n) override {
    return line("sosDIGISetLoopCount", {h, s, n}, inner_->setLoopCount(h, s, n));
  }
  std::uint32_t setSampleVolume(std::uint16_t h, std::uint16_t s, std::uint32_t v) override {
    return line("sosDIGISetSampleVolume", {h, s, v}, inner_->setSampleVolume(h, s, v));
  }
  std::uint32_t setSampleRate(std::uint16_t h, std::uint16_t s, std::uint32_t r) override {
    return line("sosDIGISetSampleRate", {h, s, r}, inner_->setSampleRate(h, s, r));
  }
  std::uint32_t setPanLocation(std::uint16_t h, std::uint16_t s, std::uint32_t p) override {
    return line("sosDIGISetPanLocation", {h, s, p}, inner_->setPanLocation(h, s, p));
  }
  std::uint32_t prepare32Memory(const void* d, std::uint32_t n, std::uintptr_t* p) override {
    // Only the length is logged; the data address and the prepared handle are not.
    return line("sosPrepare32Memory", {n}, inner_->prepare32Memory(d, n, p));
  }
  std::uint32_t unPrepare32Memory(std::uintptr_t p) override {
    return line("sosUnPrepare32Memory", {}, inner_->unPrepare32Memory(p));
  }

 private:
  // Writes the name, the arguments and the result in decimal: a skip of 12 on driver 0 gives
  // "sosDIGISetBufferSkip 0 12 -> 0". The 64-bit arguments hold full unsigned 32-bit values as
  // well as a loop count of -1.
  std::uint32_t line(const char* name, std::initializer_list<std::int64_t> args, std::uint32_t result) {
    out_ << name;
    for (const std::int64_t a : args) out_ << ' ' << a;
    out_ << " -> " << result << '\n';
    // Flushing every line keeps the log complete up to the last finished call if the program
    // crashes.
    out_.flush();
    return result;
  }

  std::unique_ptr<SosBackend> inner_;
  std::ofstream out_;
};

}  // namespace

std::unique_ptr<SosBackend> sos_make_logging_backend(std::unique_ptr<SosBackend> inner, const char* file) {
  return std::make_unique<LoggingBackend>(std::move(inner), file);
}
