/*
 * A test double that plays nothing: each call is stored with its arguments and answered with a
 * scripted result, or 0. Started samples stay in playing_ until a test calls finish or the program
 * stops them. Finishing only queues the handle in ended_; userService then removes the sample and
 * runs its callback. Tests therefore decide exactly when a sample ends, without a clock or a
 * device.
 */
#include "sos_module.h"

#include <algorithm>
#include <iterator>

namespace {

// The cast is spelled out because a braced argument list rejects the narrowing from an unsigned
// pointer-sized integer to a signed one.
[[nodiscard]] std::int64_t address(const void* p) {
  return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

std::vector<SosRecordBackend::Call> SosRecordBackend::callsOf(const std::string& name) const {
  std::vector<Call> found;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
               [&name](const Call& c) { return c.name == name; });
  return found;
}

// Unknown handles are ignored. Finishing a sample twice queues it twice, but userService finds it
// only the first time, so its callback runs once.
void SosRecordBackend::finish(std::uint16_t sample) {
  if (playing_.count(sample) != 0) ended_.push_back(sample);
}

const SosSampleRecord* SosRecordBackend::playing(std::uint16_t sample) const {
  const auto it = playing_.find(sample);
  return it == playing_.end() ? nullptr : it->second;
}

// The call is recorded even when its scripted result is a failure, so tests can see failed
// attempts as well.
std::uint32_t SosRecordBackend::log(const std::string& name, std::vector<std::int64_t> args) {
  calls_.push_back({name, std::move(args)});
  const auto it = results_.find(name);
  return it == results_.end() ? 0 : it->second;
}

std::uint32_t SosRecordBackend::detectInit(std::uint32_t mode, std::uint32_t reserved) {
  return log("sosDIGIDetectInit", {mode, reserved});
}

std::uint32_t SosRecordBackend::detectFindFirst(SosDriverRecord* record) {
  const std::uint32_t result = log("sosDIGIDetectFindFirst", {});
  // A scripted failure leaves the record untouched.
  if (result == 0) record->supportedFormats = formats_;
  return result;
}

std::uint32_t SosRecordBackend::detectUnInit() { return log("sosDIGIDetectUnInit", {}); }

std::uint32_t SosRecordBackend::initSystem(std::uint32_t a, std::uint32_t b) {
  return log("sosDIGIInitSystem", {a, b});
}

std::uint32_t SosRecordBackend::unInitSystem() { return log("sosDIGIUnInitSystem", {}); }

std::uint32_t SosRecordBackend::timerInitSystem(std::uint32_t rate) { return log("sosTIMERInitSystem", {rate}); }

std::uint32_t SosRecordBackend::timerUnInitSystem() { return log("sosTIMERUnInitSystem", {}); }

std::uint32_t SosRecordBackend::initDriver(SosDriverRecord* r, std::uint16_t* driver) {
  const std::uint32_t result =
      log("sosDIGIInitDriver", {r->detectMode, r->chosenFormat, static_cast<std::int64_t>(r->secondWindow),
                                static_cast<std::int64_t>(r->window), r->timerRate, r->mixAhead, r->bufferSkip,
                                r->bufferSize, r->initFlags});
  *driver = nextDriver_++;  // written on failure too, as a careless library might
  return result;
}

// Playing samples are forgotten without a done callback, whatever result is scripted.
std::uint32_t SosRecordBackend::unInitDriver(std::uint16_t driver) {
  playing_.clear();
  ended_.clear();
  return log("sosDIGIUnInitDriver", {driver});
}

std::uint32_t SosRecordBackend::setActiveWindow(std::uint16_t driver, std::uintptr_t window) {
  return log("sosDIGISetActiveWindow", {driver, static_cast<std::int64_t>(window)});
}

// Callbacks are delivered in the order the samples were finished, and a scripted failure changes
// only the return value.
std::uint32_t SosRecordBackend::userService(std::uint16_t driver) {
  const std::uint32_t result = log("sosDIGIUserService", {driver});
  std::vector<SosSampleRecord*> done;
  for (const std::uint16_t sample : ended_) {
    const auto it = playing_.find(sample);
    // Skips the second entry of a sample that was finished twice.
    if (it == playing_.end()) continue;
    done.push_back(it->second);
    playing_.erase(it);
  }
  // Both containers are settled before any callback runs, so a callback may start, stop or finish
  // samples; what it finishes waits for the next service.
  ended_.clear();
  for (SosSampleRecord* r : done) {
    if (r->doneCallback != nullptr) r->doneCallback(r);
  }
  return result;
}

std::uint32_t SosRecordBackend::setBufferSkip(std::uint16_t driver, std::uint32_t skip) {
  return log("sosDIGISetBufferSkip", {driver, skip});
}

std::uint32_t SosRecordBackend::acquireDriver(std::uint16_t driver) { return log("sosDIGIAcquireDriver", {driver}); }

std::uint32_t SosRecordBackend::releaseDriver(std::uint16_t driver, std::uint32_t flags) {
  return log("sosDIGIReleaseDriver", {driver, flags});
}

// Stopped samples still get their done notice at the next service.
std::uint32_t SosRecordBackend::stopAllSamples(std::uint16_t driver) {
  // Clearing first keeps samples that were already finished from being queued twice, as they are
  // still in playing_. The new order is by ascending handle, and playing() keeps returning these
  // records until the service.
  ended_.clear();
  for (const auto& [sample, record] : playing_) ended_.push_back(sample);
  return log("sosDIGIStopAllSamples", {driver});
}

std::uint32_t SosRecordBackend::startSample(std::uint16_t driver, SosSampleRecord* r, std::uint32_t* sample) {
  const std::uint32_t result = log("sosDIGIStartSample", {driver, r->length, r->rate, r->volume, r->pan,
                                                          r->loopCount, r->bits, r->channels});
  // On a scripted failure no handle is used up and *sample isn't written.
  if (result != 0) return result;
  const std::uint16_t handle = nextSample_++;
  // The record is kept by pointer and must outlive its time in playing_. The first sample gets
  // handle 1 and the caller receives 0xABCD0001, which it must cut to 16 bits before passing it
  // back.
  playing_[handle] = r;
  *sample = 0xABCD0000u | handle;  // only the low 16 bits are the handle
  return 0;
}

std::uint32_t SosRecordBackend::stopSample(std::uint16_t driver, std::uint16_t sample) {
  playing_.erase(sample);
  // Removes a pending end as well, so a sample stopped this way gets no done callback.
  std::erase(ended_, sample);
  return log("sosDIGIStopSample", {driver, sample});
}

std::uint32_t SosRecordBackend::setLoopCount(std::uint16_t driver, std::uint16_t sample, std::int32_t loops) {
  return log("sosDIGISetLoopCount", {driver, sample, loops});
}

std::uint32_t SosRecordBackend::setSampleVolume(std::uint16_t driver, std::uint16_t sample, std::uint32_t volume) {
  return log("sosDIGISetSampleVolume", {driver, sample, volume});
}

std::uint32_t SosRecordBackend::setSampleRate(std::uint16_t driver, std::uint16_t sample, std::uint32_t rate) {
  return log("sosDIGISetSampleRate", {driver, sample, rate});
}

std::uint32_t SosRecordBackend::setPanLocation(std::uint16_t driver, std::uint16_t sample, std::uint32_t pan) {
  return log("sosDIGISetPanLocation", {driver, sample, pan});
}

std::uint32_t SosRecordBackend::prepare32Memory(const void* data, std::uint32_t length, std::uintptr_t* prepared) {
  const std::uint32_t result = log("sosPrepare32Memory", {address(data), length});
  // The XOR makes the prepared value differ from the data address, so the log shows which of the
  // two a caller later passes to unPrepare32Memory. For example, 0x1000 becomes 0x4A5A.
  if (result == 0) *prepared = reinterpret_cast<std::uintptr_t>(data) ^ 0x5A5A;
  return result;
}

std::uint32_t SosRecordBackend::unPrepare32Memory(std::uintptr_t prepared) {
  return log("sosUnPrepare32Memory", {static_cast<std::int64_t>(prepared)});
}
