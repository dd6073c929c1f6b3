#pragma once
// The project's own sound-driver library under the binding: a registry that
// stands for the library files, and the backend that does the work behind
// the built-in module's entry points (sdl: a real mixer; null: silent, ends
// samples on the clock; record: logs every call for tests).

#include "sos.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A loaded module: entry-point name -> address, null when absent.
using SosModuleLookup = SosProc (*)(const char* name);

// Registers the module a library file name loads; null makes that file
// unloadable. Both library files map to the built-in module by default.
void sos_register_module(const char* file, SosModuleLookup lookup);
// The module registered for file, or null.
[[nodiscard]] SosModuleLookup sos_find_module(const char* file);
// The built-in module's lookup (the entry points the system relies on).
[[nodiscard]] SosProc sos_builtin_entry(const char* name);

// The work behind the built-in entry points.
class SosBackend {
 public:
  virtual ~SosBackend() = default;
  virtual std::uint32_t detectInit(std::uint32_t mode, std::uint32_t reserved) = 0;
  virtual std::uint32_t detectFindFirst(SosDriverRecord* record) = 0;
  virtual std::uint32_t detectUnInit() = 0;
  virtual std::uint32_t initSystem(std::uint32_t a, std::uint32_t b) = 0;
  virtual std::uint32_t unInitSystem() = 0;
  virtual std::uint32_t timerInitSystem(std::uint32_t rate) = 0;
  virtual std::uint32_t timerUnInitSystem() = 0;
  virtual std::uint32_t initDriver(SosDriverRecord* record, std::uint16_t* driver) = 0;
  virtual std::uint32_t unInitDriver(std::uint16_t driver) = 0;
  virtual std::uint32_t setActiveWindow(std::uint16_t driver, std::uintptr_t window) = 0;
  // Calls the done callbacks of the samples that ended since the last call.
  virtual std::uint32_t userService(std::uint16_t driver) = 0;
  virtual std::uint32_t setBufferSkip(std::uint16_t driver, std::uint32_t skip) = 0;
  virtual std::uint32_t acquireDriver(std::uint16_t driver) = 0;
  virtual std::uint32_t releaseDriver(std::uint16_t driver, std::uint32_t flags) = 0;
  virtual std::uint32_t stopAllSamples(std::uint16_t driver) = 0;
  virtual std::uint32_t startSample(std::uint16_t driver, SosSampleRecord* record, std::uint32_t* sample) = 0;
  virtual std::uint32_t stopSample(std::uint16_t driver, std::uint16_t sample) = 0;
  virtual std::uint32_t setLoopCount(std::uint16_t driver, std::uint16_t sample, std::int32_t loops) = 0;
  virtual std::uint32_t setSampleVolume(std::uint16_t driver, std::uint16_t sample, std::uint32_t volume) = 0;
  virtual std::uint32_t setSampleRate(std::uint16_t driver, std::uint16_t sample, std::uint32_t rate) = 0;
  virtual std::uint32_t setPanLocation(std::uint16_t driver, std::uint16_t sample, std::uint32_t pan) = 0;
  virtual std::uint32_t prepare32Memory(const void* data, std::uint32_t length, std::uintptr_t* prepared) = 0;
  virtual std::uint32_t unPrepare32Memory(std::uintptr_t prepared) = 0;
};

// The backend in use: set by sos_use_backend, else sdl in the sdl platform
// backend and null in the headless one (made at first use); with
// $IRONVALE_SOUND_LOG naming a file, the default one logs its calls there.
[[nodiscard]] SosBackend& sos_backend();
// Replaces the backend; null goes back to the default. Returns the new one.
SosBackend& sos_use_backend(std::unique_ptr<SosBackend> backend);

[[nodiscard]] std::unique_ptr<SosBackend> sos_make_null_backend();
[[nodiscard]] std::unique_ptr<SosBackend> sos_make_sdl_backend();
// Writes one line per call (name, arguments, result) to file, then calls inner.
[[nodiscard]] std::unique_ptr<SosBackend> sos_make_logging_backend(std::unique_ptr<SosBackend> inner,
                                                                   const char* file);

// Logs every call; results, detected formats and sample ends are scripted.
class SosRecordBackend final : public SosBackend {
 public:
  struct Call {
    std::string name;
    std::vector<std::int64_t> args;
  };

  // Every logged call, in order.
  [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
  // The calls of one name.
  [[nodiscard]] std::vector<Call> callsOf(const std::string& name) const;
  void clearCalls() { calls_.clear(); }
  // The result of every later call of name (default 0).
  void setResult(const std::string& name, std::uint32_t result) { results_[name] = result; }
  // The formats detection reports (default all).
  void setSupportedFormats(std::uint16_t formats) { formats_ = formats; }
  // Ends a started sample: its done callback runs at the next userService.
  void finish(std::uint16_t sample);
  // The record of a playing sample, or null.
  [[nodiscard]] const SosSampleRecord* playing(std::uint16_t sample) const;
  [[nodiscard]] std::size_t playingCount() const { return playing_.size(); }

  std::uint32_t detectInit(std::uint32_t mode, std::uint32_t reserved) override;
  std::uint32_t detectFindFirst(SosDriverRecord* record) override;
  std::uint32_t detectUnInit() override;
  std::uint32_t initSystem(std::uint32_t a, std::uint32_t b) override;
  std::uint32_t unInitSystem() override;
  std::uint32_t timerInitSystem(std::uint32_t rate) override;
  std::uint32_t timerUnInitSystem() override;
  std::uint32_t initDriver(SosDriverRecord* record, std::uint16_t* driver) override;
  std::uint32_t unInitDriver(std::uint16_t driver) override;
  std::uint32_t setActiveWindow(std::uint16_t driver, std::uintptr_t window) override;
  std::uint32_t userService(std::uint16_t driver) override;
  std::uint32_t setBufferSkip(std::uint16_t driver, std::uint32_t skip) override;
  std::uint32_t acquireDriver(std::uint16_t driver) override;
  std::uint32_t releaseDriver(std::uint16_t driver, std::uint32_t flags) override;
  std::uint32_t stopAllSamples(std::uint16_t driver) override;
  std::uint32_t startSample(std::uint16_t driver, SosSampleRecord* record, std::uint32_t* sample) override;
  std::uint32_t stopSample(std::uint16_t driver, std::uint16_t sample) override;
  std::uint32_t setLoopCount(std::uint16_t driver, std::uint16_t sample, std::int32_t loops) override;
  std::uint32_t setSampleVolume(std::uint16_t driver, std::uint16_t sample, std::uint32_t volume) override;
  std::uint32_t setSampleRate(std::uint16_t driver, std::uint16_t sample, std::uint32_t rate) override;
  std::uint32_t setPanLocation(std::uint16_t driver, std::uint16_t sample, std::uint32_t pan) override;
  std::uint32_t prepare32Memory(const void* data, std::uint32_t length, std::uintptr_t* prepared) override;
  std::uint32_t unPrepare32Memory(std::uintptr_t prepared) override;

 private:
  std::uint32_t log(const std::string& name, std::vector<std::int64_t> args);

  std::vector<Call> calls_;
  std::map<std::string, std::uint32_t> results_;
  std::uint16_t formats_ = 0x7F;
  std::map<std::uint16_t, SosSampleRecord*> playing_;
  std::vector<std::uint16_t> ended_;
  std::uint16_t nextSample_ = 1;
  std::uint16_t nextDriver_ = 1;
};
