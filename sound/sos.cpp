/*
 * Binds the sound library's entry points at run time and passes calls on to them. The first load
 * picks one of two module files from the system version word, gets a lookup for it from the module
 * registry and fills one slot per entry name. Each forwarder then finds its slot by name at call
 * time, casts it to its own signature and calls through it. One shared Binding holds all this
 * state, without locking. Until a load succeeds, and again after the last unload, the slots are
 * null and forwarders answer SOS_ERR_NO_ENTRY, except where the NT kind is answered without the
 * library.
 */
#include "sos.h"

#include "sos_module.h"

#include <cstring>

namespace {

constexpr const char* kWin32sFile = "sos32s03.dll";
constexpr const char* kNtFile = "sos9503.dll";
constexpr std::size_t kEntryCount = 100;

// Must hold exactly kEntryCount names: a shorter list would still compile, leaving null pointers
// for the Binding constructor to copy from. Each name must also fit in 31 characters, or the
// truncated row would never match a lookup.
constexpr const char* kEntryNames[kEntryCount] = {
    "sosDIGIStreamGetSampleHandle", "sosDIGIInitSystem", "sosDIGIUnInitSystem", "sosDIGIInitDriver",
    "sosDIGIUnInitDriver", "sosTIMERInitSystem", "sosTIMERUnInitSystem", "sosTIMERRegisterEvent",
    "sosTIMERAlterEventRate", "sosTIMERRemoveEvent", "sosTIMERGetEventRate", "sosTIMERResumeEvent",
    "sosTIMERPauseEvent", "sosDIGIUserService", "sosDIGISetBufferSkip", "sosDIGIPauseOutput",
    "sosDIGIResumeOutput", "sosDIGISetActiveWindow", "sosGetErrorString", "sosDIGIDetectInit",
    "sosDIGIDetectUnInit", "sosDIGIDetectFindFirst", "sosDIGIDetectFindNext", "sosDIGIAcquireDriver",
    "sosDIGIReleaseDriver", "sosDIGIStreamAcquire", "sosDIGIStreamRelease", "sosDIGIStreamPrepareBuffer",
    "sosDIGIStreamUnPrepareBuffer", "sosDIGIStreamAddBuffer", "sosDIGIStreamStart", "sosDIGIStreamStop",
    "sosDIGIStreamPause", "sosDIGIStreamResume", "sosDIGIGetDMAPosition", "sosDIGISetSampleVolume",
    "sosDIGIGetSampleVolume", "sosDIGIGetBytesProcessed", "sosDIGIGetLoopCount", "sosDIGISetLoopCount",
    "sosDIGISetPanLocation", "sosDIGIGetPanLocation", "sosDIGISetSampleRate", "sosDIGIGetSampleRate",
    "sosDIGIGetPanSpeed", "sosDIGIGetSampleID", "sosDIGIGetSampleHandle", "sosDIGISamplesPlaying",
    "sosDIGISampleDone", "sosDIGIStartSample", "sosDIGIStopSample", "sosDIGIStopAllSamples",
    "sosPrepare32Memory", "sosUnPrepare32Memory", "sosMIDIBranchToSongID", "sosMIDIBranchToTrackID",
    "sosMIDIRegisterLoopFunction", "sosMIDIRegisterBranchFunction", "sosMIDIRegisterTriggerFunction",
    "sosMIDISetDriverVolume", "sosMIDIProcessEvent", "sosMIDIMuteSong", "sosMIDIUnMuteSong",
    "sosMIDIPauseSong", "sosMIDIResumeSong", "sosMIDIStartSong", "sosMIDIStopSong", "sosMIDIStopAllSongs",
    "sosMIDISongDone", "sosMIDISendMIDIData", "sosMIDIInitSong", "sosMIDIUnInitSong", "sosMIDIResetSong",
    "sosMIDISongAlterTempo", "sosMIDISetSongVolume", "sosMIDIGetSongVolume", "sosMIDIFadeSong",
    "sosMIDISetMasterVolume", "sosMIDISetInsData", "sosMIDISendMIDIEvent", "sosMIDIInitSystem",
    "sosMIDIUnInitSystem", "sosMIDIInitDriver", "sosMIDIUnInitDriver", "sosMIDIResetDriver",
    "sosMIDISetActiveWindow", "sosMIDIDetectInit", "sosMIDIDetectUnInit", "sosMIDIDetectFindFirst",
    "sosMIDIDetectFindNext", "sosMIDIGetSongNotesOn", "sosMIDIGetSongLocation", "sosMIDIGetTrackLocation",
    "sosMIDICalculateLocation", "sosDIGIGetSamplePointer", "sosMIDIReleaseDrivers", "sosMIDIAcquireDrivers",
    "sosMIDISetDigitalPatchFile", "sosMIDIReleaseDigitalPatchFile", "sosMIDIFlushDigitalPatches",
};

// The table rows point into this object's own slots, so a copy would still bind and read the
// original's slots. Use it only through binding().
struct Binding {
  SosModuleLookup module = nullptr;
  std::int32_t loadCount = 0;
  std::uint16_t kind = SOS_KIND_NT;
  std::uint32_t version = 0x00000004;  // NT 4
  SosProc slots[kEntryCount] = {};
  SosEntryRow table[kEntryCount + 1] = {};

  Binding() {
    for (std::size_t i = 0; i < kEntryCount; ++i) {
      table[i].slot = &slots[i];
      // Copying at most 31 characters leaves the last byte of the zeroed row as the terminator.
      std::strncpy(table[i].name, kEntryNames[i], sizeof table[i].name - 1);
    }
    // The null slot ends the loops in sound_library_load and sound_entry_slot, which have no other
    // bound.
    table[kEntryCount] = {nullptr, {}};
  }
};

Binding& binding() {
  static Binding b;
  return b;
}

// Both conditions are needed. 0x80000003 is Win32s, but 0x80000004 has major version 4 and
// 0x00000003 has a clear high bit, so those two select the NT library.
[[nodiscard]] bool is_win32s(std::uint32_t version) {
  return (version & 0x80000000u) != 0 && (version & 0xFF) < 4;
}

// The bound slot of a name, cast to the forwarder's type; null when unbound.
template <typename Fn>
[[nodiscard]] Fn* bound(const char* name) {
  // Nothing checks that Fn matches the real entry point, so a wrong signature compiles and fails
  // only when called.
  return reinterpret_cast<Fn*>(sound_entry_slot(name));
}

}  // namespace

std::uint32_t sound_library_load() {
  Binding& b = binding();
  // A nested load only counts. A version word changed in the meantime is not looked at until the
  // count has dropped to zero and the library is loaded again.
  if (b.loadCount > 0) {
    ++b.loadCount;
    return SOS_OK;
  }
  const bool win32s = is_win32s(b.version);
  // The kind is set before the module is found, so a failed load still changes it, while the count
  // stays 0 and the slots stay as they were.
  b.kind = win32s ? SOS_KIND_WIN32S : SOS_KIND_NT;
  const SosModuleLookup module = sos_find_module(win32s ? kWin32sFile : kNtFile);
  if (module == nullptr) return SOS_ERR_LIBRARY;
  b.module = module;
  // A name for which the lookup gives null does not fail the load; it shows up later as
  // SOS_ERR_NO_ENTRY from that one forwarder.
  for (const SosEntryRow* row = b.table; row->slot != nullptr; ++row) *row->slot = module(row->name);
  b.loadCount = 1;
  return SOS_OK;
}

void sound_library_unload() {
  Binding& b = binding();
  // An unload without a load is ignored, which keeps the count from going negative. After two
  // loads, the first unload takes 2 to 1 and leaves the slots bound; the second clears them.
  if (b.loadCount == 0) return;
  if (--b.loadCount > 0) return;
  b.module = nullptr;
  // Clearing the slots makes later forwarder calls return an error instead of jumping into a
  // released module. The kind is left alone.
  for (SosProc& slot : b.slots) slot = nullptr;
}

// Before the first load this gives the default, SOS_KIND_NT.
std::uint16_t sound_library_kind() { return binding().kind; }
std::int32_t sound_library_load_count() { return binding().loadCount; }
void sound_set_version_word(std::uint32_t version) { binding().version = version; }
std::uint32_t sound_version_word() { return binding().version; }
const SosEntryRow* sound_entry_table() { return binding().table; }

SosProc sound_entry_slot(const char* name) {
  for (const SosEntryRow* row = binding().table; row->slot != nullptr; ++row) {
    if (std::strcmp(row->name, name) == 0) return *row->slot;
  }
  return nullptr;
}

// Forwarders: a missing entry answers an error instead of a call through null.
#define SOS_FORWARD(name, params, args)                                   \
  std::uint32_t name params {                                             \
    auto* fn = bound<std::uint32_t params>(#name);                        \
    return fn != nullptr ? fn args : SOS_ERR_NO_ENTRY;                    \
  }

// The macro turns the function's name into the lookup string, so it must match a row of
// kEntryNames exactly; a misspelling compiles but always answers SOS_ERR_NO_ENTRY.
SOS_FORWARD(sosDIGIDetectFindFirst, (SosDriverRecord * record), (record))
SOS_FORWARD(sosDIGIDetectUnInit, (), ())
SOS_FORWARD(sosDIGIInitSystem, (std::uint32_t a, std::uint32_t b), (a, b))
SOS_FORWARD(sosDIGIUnInitSystem, (), ())
SOS_FORWARD(sosTIMERInitSystem, (std::uint32_t rate), (rate))
SOS_FORWARD(sosTIMERUnInitSystem, (), ())
SOS_FORWARD(sosDIGIInitDriver, (SosDriverRecord * record, std::uint16_t * driver), (record, driver))
SOS_FORWARD(sosDIGIUnInitDriver, (std::uint16_t driver), (driver))
SOS_FORWARD(sosDIGISetActiveWindow, (std::uint16_t driver, std::uintptr_t window), (driver, window))
SOS_FORWARD(sosDIGIUserService, (std::uint16_t driver), (driver))
SOS_FORWARD(sosDIGISetBufferSkip, (std::uint16_t driver, std::uint32_t skip), (driver, skip))
SOS_FORWARD(sosDIGIAcquireDriver, (std::uint16_t driver), (driver))
SOS_FORWARD(sosDIGIReleaseDriver, (std::uint16_t driver, std::uint32_t flags), (driver, flags))
SOS_FORWARD(sosDIGIStopAllSamples, (std::uint16_t driver), (driver))
SOS_FORWARD(sosDIGIStartSample, (std::uint16_t driver, SosSampleRecord * record, std::uint32_t * sample),
            (driver, record, sample))
SOS_FORWARD(sosDIGIStopSample, (std::uint16_t driver, std::uint16_t sample), (driver, sample))
SOS_FORWARD(sosDIGISetLoopCount, (std::uint16_t driver, std::uint16_t sample, std::int32_t loops),
            (driver, sample, loops))
SOS_FORWARD(sosDIGISetSampleVolume, (std::uint16_t driver, std::uint16_t sample, std::uint32_t volume),
            (driver, sample, volume))
SOS_FORWARD(sosDIGISetSampleRate, (std::uint16_t driver, std::uint16_t sample, std::uint32_t rate),
            (driver, sample, rate))
SOS_FORWARD(sosDIGISetPanLocation, (std::uint16_t driver, std::uint16_t sample, std::uint32_t pan),
            (driver, sample, pan))

#undef SOS_FORWARD

std::uint32_t sosDIGIDetectInit(std::uint32_t mode, std::uint32_t reserved) {
  auto* fn = bound<std::uint32_t(std::uint32_t, std::uint32_t)>("sosDIGIDetectInit");
  return fn != nullptr ? fn(mode, reserved) : SOS_ERR_NO_ENTRY;
}

std::uint32_t sosPrepare32Memory(const void* data, std::uint32_t length, std::uintptr_t* prepared) {
  // This branch never looks at the slots, so it succeeds even with no library loaded, and length
  // goes unused.
  if (sound_library_kind() == SOS_KIND_NT) {
    *prepared = reinterpret_cast<std::uintptr_t>(data);
    return SOS_OK;
  }
  auto* fn = bound<std::uint32_t(const void*, std::uint32_t, std::uintptr_t*)>("sosPrepare32Memory");
  return fn != nullptr ? fn(data, length, prepared) : SOS_ERR_NO_ENTRY;
}

std::uint32_t sosUnPrepare32Memory(std::uintptr_t prepared) {
  // Mirrors sosPrepare32Memory: an NT handle is just the data address, so there is nothing to
  // undo.
  if (sound_library_kind() == SOS_KIND_NT) return SOS_OK;
  auto* fn = bound<std::uint32_t(std::uintptr_t)>("sosUnPrepare32Memory");
  return fn != nullptr ? fn(prepared) : SOS_ERR_NO_ENTRY;
}

std::uint32_t sosMIDIInitDriver(std::uint16_t* record, std::uint16_t* driver) {
  // The caller's record is changed even if the entry then proves unbound. A null record skips the
  // write but is still passed on.
  if (sound_library_kind() == SOS_KIND_NT && record != nullptr) record[0] = 1;
  auto* fn = bound<std::uint32_t(std::uint16_t*, std::uint16_t*)>("sosMIDIInitDriver");
  return fn != nullptr ? fn(record, driver) : SOS_ERR_NO_ENTRY;
}

std::uint32_t sosMIDIDetectInit(std::uint32_t mode, std::uint32_t reserved) {
  auto* fn = bound<std::uint32_t(std::uint32_t, std::uint32_t)>("sosMIDIDetectInit");
  if (fn == nullptr) return SOS_ERR_NO_ENTRY;
  // On NT a caller's mode of 3 reaches the library as 1; on Win32s it stays 3.
  return fn(sound_library_kind() == SOS_KIND_NT ? 1 : mode, reserved);
}

std::uint32_t sosDIGIGetSamplePointer(std::uint16_t driver, std::uint16_t sample, const void** data) {
  // The kind is tested before the slot, so a Win32s library is refused even if it exports this
  // entry. On either error path *data is left unwritten.
  if (sound_library_kind() != SOS_KIND_NT) return SOS_ERR_NO_ENTRY;
  auto* fn = bound<std::uint32_t(std::uint16_t, std::uint16_t, const void**)>("sosDIGIGetSamplePointer");
  return fn != nullptr ? fn(driver, sample, data) : SOS_ERR_NO_ENTRY;
}
