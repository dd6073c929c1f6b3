/*
 * Connects callers that ask for a library file and its entry points by name to one C++ object that
 * does the work. A caller gets a lookup from sos_find_module and asks it for addresses; the
 * default lookup searches kBuiltin, whose functions forward to sos_backend(). That object sits in
 * a single process-wide slot, filled on first use or replaced through sos_use_backend. Nothing
 * here takes a lock, so the first use and any replacement must not overlap calls from other
 * threads.
 */
#include "sos_module.h"

#include "platform/backend.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A function-local static is built on the first call, so a registration made from another file's
// static initializer still finds a constructed map.
std::map<std::string, SosModuleLookup>& registry() {
  static std::map<std::string, SosModuleLookup> modules{
      {"sos9503.dll", &sos_builtin_entry},
      {"sos32s03.dll", &sos_builtin_entry},
  };
  return modules;
}

// Never destroyed: the global sound objects close their driver during static
// destruction, after any function-local static made later would be gone.
SosBackend*& backend_slot() {
  // A raw pointer has no destructor to run at exit, so the object it points to stays usable.
  // Returning a reference lets callers assign the slot itself.
  static SosBackend* backend = nullptr;
  return backend;
}

// The built-in module's entry points: each hands its call to the backend.
std::uint32_t e_detectInit(std::uint32_t m, std::uint32_t r) { return sos_backend().detectInit(m, r); }
std::uint32_t e_detectFindFirst(SosDriverRecord* d) { return sos_backend().detectFindFirst(d); }
std::uint32_t e_detectUnInit() { return sos_backend().detectUnInit(); }
std::uint32_t e_initSystem(std::uint32_t a, std::uint32_t b) { return sos_backend().initSystem(a, b); }
std::uint32_t e_unInitSystem() { return sos_backend().unInitSystem(); }
std::uint32_t e_timerInitSystem(std::uint32_t r) { return sos_backend().timerInitSystem(r); }
std::uint32_t e_timerUnInitSystem() { return sos_backend().timerUnInitSystem(); }
std::uint32_t e_initDriver(SosDriverRecord* d, std::uint16_t* h) { return sos_backend().initDriver(d, h); }
std::uint32_t e_unInitDriver(std::uint16_t h) { return sos_backend().unInitDriver(h); }
std::uint32_t e_setActiveWindow(std::uint16_t h, std::uintptr_t w) { return sos_backend().setActiveWindow(h, w); }
std::uint32_t e_userService(std::uint16_t h) { return sos_backend().userService(h); }
std::uint32_t e_setBufferSkip(std::uint16_t h, std::uint32_t s) { return sos_backend().setBufferSkip(h, s); }
std::uint32_t e_acquireDriver(std::uint16_t h) { return sos_backend().acquireDriver(h); }
std::uint32_t e_releaseDriver(std::uint16_t h, std::uint32_t f) { return sos_backend().releaseDriver(h, f); }
std::uint32_t e_stopAllSamples(std::uint16_t h) { return sos_backend().stopAllSamples(h); }
std::uint32_t e_startSample(std::uint16_t h, SosSampleRecord* r, std::uint32_t* s) {
  return sos_backend().startSample(h, r, s);
}
std::uint32_t e_stopSample(std::uint16_t h, std::uint16_t s) { return sos_backend().stopSample(h, s); }
std::uint32_t e_setLoopCount(std::uint16_t h, std::uint16_t s, std::int32_t n) {
  return sos_backend().setLoopCount(h, s, n);
}
std::uint32_t e_setSampleVolume(std::uint16_t h, std::uint16_t s, std::uint32_t v) {
  return sos_backend().setSampleVolume(h, s, v);
}
std::uint32_t e_setSampleRate(std::uint16_t h, std::uint16_t s, std::uint32_t r) {
  return sos_backend().setSampleRate(h, s, r);
}
std::uint32_t e_setPanLocation(std::uint16_t h, std::uint16_t s, std::uint32_t p) {
  return sos_backend().setPanLocation(h, s, p);
}
std::uint32_t e_prepare32Memory(const void* d, std::uint32_t n, std::uintptr_t* p) {
  return sos_backend().prepare32Memory(d, n, p);
}
std::uint32_t e_unPrepare32Memory(std::uintptr_t p) { return sos_backend().unPrepare32Memory(p); }

// Erases the signature so that differently typed functions fit in one table. The caller must cast
// the address back to the exact original type before calling it, so changing a wrapper's
// parameters means changing the caller's type too; the compiler won't report a mismatch.
template <typename Fn>
[[nodiscard]] SosProc proc(Fn* fn) {
  return reinterpret_cast<SosProc>(fn);
}

struct BuiltinEntry {
  const char* name;
  SosProc address;
};

// Callers find entries by these exact strings, while row order has no effect. A new entry point
// needs a backend method, a forwarding function and a row here.
const BuiltinEntry kBuiltin[] = {
    {"sosDIGIDetectInit", proc(&e_detectInit)},
    {"sosDIGIDetectFindFirst", proc(&e_detectFindFirst)},
    {"sosDIGIDetectUnInit", proc(&e_detectUnInit)},
    {"sosDIGIInitSystem", proc(&e_initSystem)},
    {"sosDIGIUnInitSystem", proc(&e_unInitSystem)},
    {"sosTIMERInitSystem", proc(&e_timerInitSystem)},
    {"sosTIMERUnInitSystem", proc(&e_timerUnInitSystem)},
    {"sosDIGIInitDriver", proc(&e_initDriver)},
    {"sosDIGIUnInitDriver", proc(&e_unInitDriver)},
    {"sosDIGISetActiveWindow", proc(&e_setActiveWindow)},
    {"sosDIGIUserService", proc(&e_userService)},
    {"sosDIGISetBufferSkip", proc(&e_setBufferSkip)},
    {"sosDIGIAcquireDriver", proc(&e_acquireDriver)},
    {"sosDIGIReleaseDriver", proc(&e_releaseDriver)},
    {"sosDIGIStopAllSamples", proc(&e_stopAllSamples)},
    {"sosDIGIStartSample", proc(&e_startSample)},
    {"sosDIGIStopSample", proc(&e_stopSample)},
    {"sosDIGISetLoopCount", proc(&e_setLoopCount)},
    {"sosDIGISetSampleVolume", proc(&e_setSampleVolume)},
    {"sosDIGISetSampleRate", proc(&e_setSampleRate)},
    {"sosDIGISetPanLocation", proc(&e_setPanLocation)},
    {"sosPrepare32Memory", proc(&e_prepare32Memory)},
    {"sosUnPrepare32Memory", proc(&e_unPrepare32Memory)},
};

}  // namespace

// Registering the same name again replaces its lookup. The name is copied into the key and later
// matched exactly, including case.
void sos_register_module(const char* file, SosModuleLookup lookup) { registry()[file] = lookup; }

SosModuleLookup sos_find_module(const char* file) {
  const auto it = registry().find(file);
  // A file registered with a null lookup gives the same answer as one that was never registered.
  return it == registry().end() ? nullptr : it->second;
}

// The addresses stay good after a backend change, because each forwarding function asks
// sos_backend() afresh on every call.
SosProc sos_builtin_entry(const char* name) {
  for (const BuiltinEntry& e : kBuiltin) {
    if (std::strcmp(e.name, name) == 0) return e.address;
  }
  return nullptr;
}

SosBackend& sos_backend() {
  SosBackend*& slot = backend_slot();
  if (slot == nullptr) {
    std::unique_ptr<SosBackend> made = platform::is_headless() ? sos_make_null_backend() : sos_make_sdl_backend();
    // An unset variable and an empty one both mean no logging. Only the default made here is
    // wrapped; an object passed to sos_use_backend is stored as it is.
    const char* log = std::getenv("IRONVALE_SOUND_LOG");
    if (log != nullptr && *log != '\0') made = sos_make_logging_backend(std::move(made), log);
    // Ownership moves to the slot, and from then on only sos_use_backend deletes the object.
    slot = made.release();
  }
  return *slot;
}

SosBackend& sos_use_backend(std::unique_ptr<SosBackend> backend) {
  SosBackend*& slot = backend_slot();
  // References obtained earlier from sos_backend() dangle after this. Deleting null is harmless
  // when no backend was made yet.
  delete slot;
  slot = backend.release();
  // With a null argument the slot is empty now, so this call builds the default again and rereads
  // the environment.
  return sos_backend();
}
