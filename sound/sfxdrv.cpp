/*
 * Plays WAV entries from mapped volumes through the SOS sound library. A driver loads the library,
 * picks an output format and holds the library's driver handle; its references fill a sample
 * record from the entry's header on first start and pass volume, pan, rate and loop changes on
 * while playing. The end of a sound arrives by callback and is resolved through the manager's
 * handle lookup, or under Win32s by a window message matched on sample number. Win32s references
 * play from a prepared copy that clones share and count. The format must be set before open.
 */
#include "sfxdrv.h"

#include "platform/clock.h"
#include "volstrm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Size of the plain WAV header that prepare expects: tags at 0, 8, 12 and 36, data length at 40,
// samples from 44.
constexpr std::uint32_t kWaveHeader = 44;

bool g_direct_sound_probe = false;

[[nodiscard]] std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
[[nodiscard]] std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
[[nodiscard]] bool tag_at(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Truncation toward zero that stays defined for any float.
[[nodiscard]] std::int64_t truncated(float v) {
  // Casting NaN or an out-of-range float to an integer is undefined, so those cases return first.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int64_t>(v);
}

[[nodiscard]] std::uint32_t low16(std::int64_t v) { return static_cast<std::uint32_t>(v) & 0xFFFF; }

// Both 16-bit halves hold the same level: 1.0 gives 0x66666666 and 0.5 gives 0x33333333. The
// usable range is 0 to 2.5, where 2.5 gives 0xFFFF in each half; beyond it the low 16 bits wrap.
[[nodiscard]] std::uint32_t library_volume(float volume) {
  const std::uint32_t v = low16(truncated(26214.0f * volume));
  return v << 16 | v;
}

// Pan 0 gives 0, 0.5 gives 32767 and 1 gives 65535.
[[nodiscard]] std::uint32_t library_pan(float pan) { return low16(truncated(65535.0f * pan)); }

// The stored size of the entry whose bytes lie at data; 0 when the volume
// that maps it does not say, or it is coded (coded bytes cannot play in place).
[[nodiscard]] std::uint32_t stored_entry_size(EntryStreamLookup lookup, const char* name, const void* data) {
  VolumeRStream* volume = lookup != nullptr ? lookup(name) : nullptr;
  // Address and volume come from separate lookups, so this comparison ties the volume's size to
  // these very bytes.
  if (volume == nullptr || volume->addressByName(name) != data) return 0;
  const VolumeEntry* entry = volume->findByName(name);
  if (entry == nullptr || entry->compression != VolumeStored) return 0;
  return entry->size;
}

}  // namespace

bool probe_direct_sound() { return g_direct_sound_probe; }
void set_direct_sound_probe(bool answer) { g_direct_sound_probe = answer; }

// --- SFXSampleReference, SFXDriver ---------------------------------------------------

SFXSampleReference::SFXSampleReference(SFXProfile* p)
    : handle(SFX::newGeneration()),
      profile(p),
      state(p->flags | SFX_IDLE),
      loopCount((p->flags & SFX_LOOPING) != 0 ? -1 : 0),
      expiry(platform::tick_count_ms() + p->duration) {}

SFXDriver::SFXDriver(std::int32_t driverId, SFX* driverOwner) : id(driverId), owner(driverOwner) {}

bool SFXDriver::open(std::uintptr_t w, std::uintptr_t w2, EntryAddressLookup address, EntryStreamLookup stream) {
  window = w;
  secondWindow = w2;
  entryAddress = address;
  entryStream = stream;
  return true;
}

bool SFXDriver::setFormat(std::int32_t, std::int32_t, bool) { return false; }

// --- HMIDriver ------------------------------------------------------------------------

HMIDriver::HMIDriver(SFX* driverOwner) : SFXDriver(kId, driverOwner) { setDirectSound(true); }

HMIDriver::~HMIDriver() { (void)close(); }

void HMIDriver::setDirectSound(bool wanted) {
  const bool found = probeDirectSound();
  useDirectSound = wanted && found ? 1 : 0;
}

// Accepts 1 to 30 and keeps the value for the next open. A running driver gets it at once only
// without DirectSound, after its samples are stopped.
void HMIDriver::setBufferSkip(std::int32_t newSkip) {
  if (newSkip == skip || newSkip < 1 || newSkip > 30) return;
  skip = newSkip;
  if (driverHandle != SOS_NO_DRIVER && useDirectSound == 0) {
    (void)sosDIGIStopAllSamples(driverHandle);
    (void)sosDIGISetBufferSkip(driverHandle, static_cast<std::uint32_t>(skip));
  }
}

// Returns 0 when neither the wanted format nor the fallback is fully supported. A rate other than
// 44100 or 22050 asks for 11025, and a depth other than 16 asks for 8 bits.
std::uint16_t HMIDriver::chooseFormat() const {
  const std::uint16_t supported = driverRecord.supportedFormats;
  const std::uint16_t wanted = static_cast<std::uint16_t>(
      (stereo != 0 ? SOS_FORMAT_STEREO : SOS_FORMAT_MONO) |
      (rate == 44100 ? SOS_FORMAT_44100 : rate == 22050 ? SOS_FORMAT_22050 : SOS_FORMAT_11025) |
      (bits == 16 ? SOS_FORMAT_16BIT : SOS_FORMAT_8BIT));
  if ((supported & wanted) == wanted) return wanted;
  const std::uint16_t fallback = (supported & SOS_FORMAT_STEREO) != 0 ? 0x19 : 0x15;
  return (supported & fallback) == fallback ? fallback : 0;
}

// Goes through load, detection, system, timer and driver in turn. A failure after loading leaves
// libraryLoaded set, so a retry does not load twice and close can still unload.
bool HMIDriver::open(std::uintptr_t w, std::uintptr_t w2, EntryAddressLookup address, EntryStreamLookup stream) {
  (void)SFXDriver::open(w, w2, address, stream);
  const std::uint16_t mode = useDirectSound != 0 ? 2 : 1;
  if (libraryLoaded == 0) {
    if (sound_library_load() != SOS_OK) return false;
    libraryLoaded = 1;
  }
  if (sosDIGIDetectInit(mode, 0) != 0) return false;
  const std::uint32_t found = sosDIGIDetectFindFirst(&driverRecord);
  (void)sosDIGIDetectUnInit();
  if (found != 0) return false;
  (void)sosDIGIInitSystem(0, 0);
  const std::uint32_t timer = sosTIMERInitSystem(0);
  // A nonzero result passes when its upper half is 1: 0x00010005 goes on, 0x00020000 fails.
  if (timer != 0 && (timer >> 16) != 1) return false;
  driverRecord.detectMode = mode;
  driverRecord.initFlags = 1;
  const std::uint16_t format = chooseFormat();
  if (format == 0) return false;
  driverRecord.chosenFormat = format;
  driverRecord.secondWindow = secondWindow;
  driverRecord.window = window;
  driverRecord.timerRate = 120;
  driverRecord.bufferSize = 512;
  driverRecord.mixAhead = 30;
  driverRecord.bufferSkip = static_cast<std::uint16_t>(skip);
  driverHandle = SOS_NO_DRIVER;
  if (sosDIGIInitDriver(&driverRecord, &driverHandle) != 0) {
    // A failed start may leave a value behind; no later call may use it.
    driverHandle = SOS_NO_DRIVER;
    return false;
  }
  (void)sosDIGISetActiveWindow(driverHandle, window);
  return true;
}

bool HMIDriver::close() {
  if (libraryLoaded == 0) return true;
  if (driverHandle != SOS_NO_DRIVER) {
    (void)sosDIGIAcquireDriver(driverHandle);
    (void)sosDIGIStopAllSamples(driverHandle);
    (void)sosDIGISetActiveWindow(driverHandle, 0);
    // On failure the handle and the library stay, so close can be tried again. Otherwise teardown
    // goes on in reverse of open: timer, system, library.
    if (sosDIGIUnInitDriver(driverHandle) != 0) return false;
    driverHandle = SOS_NO_DRIVER;
  }
  (void)sosTIMERUnInitSystem();
  (void)sosDIGIUnInitSystem();
  sound_library_unload();
  libraryLoaded = 0;
  return true;
}

// Only recorded; chooseFormat reads it at the next open.
bool HMIDriver::setFormat(std::int32_t newBits, std::int32_t newRate, bool newStereo) {
  bits = newBits;
  rate = newRate;
  stereo = newStereo ? 1 : 0;
  return true;
}

void HMIDriver::acquire() {
  if (driverHandle != SOS_NO_DRIVER) (void)sosDIGIAcquireDriver(driverHandle);
}

void HMIDriver::release() {
  if (driverHandle != SOS_NO_DRIVER) (void)sosDIGIReleaseDriver(driverHandle, 4096);
}

void HMIDriver::service() {
  if (driverHandle != SOS_NO_DRIVER) (void)sosDIGIUserService(driverHandle);
}

SFXSampleReference* HMIDriver::createReference(SFXProfile* profile) {
  if (sound_library_kind() == SOS_KIND_WIN32S) return new (std::nothrow) HMISampleReference32s(this, profile);
  return new (std::nothrow) HMISampleReference(this, profile);
}

bool HMIDriver::windowMessage(std::uintptr_t, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (sound_library_kind() != SOS_KIND_WIN32S || message != SOS_WIN32S_MESSAGE) return false;
  const std::uint32_t word = static_cast<std::uint32_t>(lParam);
  // The low half of lParam holds the notice and the high half the sample number, so 0x0005 on top
  // means sample 5.
  if (wParam == SOS_WIN32S_SAMPLE_NOTICE && (word & 0xFFFF) == SOS_WIN32S_SAMPLE_DONE) {
    const std::uint16_t sample = static_cast<std::uint16_t>(word >> 16);
    for (std::int32_t i = 0; i < SFX::referenceCount(); ++i) {
      // The notice names no reference, so the shared table is searched; the cast turns empty slots
      // and other reference types into null.
      auto* r = dynamic_cast<HMISampleReference32s*>(SFX::referenceAt(i));
      if (r != nullptr && r->sampleHandle() == sample) r->sampleDone32s();
    }
  }
  return true;
}

// --- HMISampleReference ------------------------------------------------------------------

HMISampleReference::HMISampleReference(HMIDriver* d, SFXProfile* p) : SFXSampleReference(p), driver(d) {}

HMISampleReference::~HMISampleReference() { hardStop(); }

bool HMISampleReference::driverReady() const {
  return driver != nullptr && driver->libraryIsLoaded() && driver->handle() != SOS_NO_DRIVER;
}

void HMISampleReference::hardStop() {
  // A looping sound left to play out would go on reading this record after
  // it is freed, so it ends here at once.
  if ((state & SFX_PLAYING) == 0) return;
  if (driverReady()) (void)sosDIGIStopSample(driver->handle(), sampleHandle());
  setState(SFX_DONE);
}

bool HMISampleReference::prepare() {
  record = SosSampleRecord{};
  if (profile->fileName == nullptr || driver->addressLookup() == nullptr) return false;
  const auto* data = static_cast<const std::uint8_t*>(driver->addressLookup()(profile->fileName));
  if (data == nullptr) return false;
  const std::uint32_t size = stored_entry_size(driver->streamLookup(), profile->fileName, data);
  if (size < kWaveHeader) return false;
  if (!tag_at(data, "RIFF") || !tag_at(data + 8, "WAVE") || !tag_at(data + 12, "fmt ") || !tag_at(data + 36, "data")) {
    return false;
  }
  // The header's length is not trusted past the entry's end.
  std::uint32_t length = std::min(le32(data + 40), size - kWaveHeader);
  // A depth other than 8 counts as 16 bits, and a channel count other than 1 as stereo.
  record.bits = le16(data + 34) == 8 ? 8 : 16;
  record.channels = le16(data + 22) == 1 ? 1 : 2;
  // Cuts stereo data to whole frames, 4 bytes at 16 bits and 2 at 8 bits: 1003 becomes 1000 or
  // 1002.
  if (record.channels == 2) length &= record.bits == 16 ? ~3u : ~1u;
  record.length = length;
  record.unsignedFlag = record.bits == 8 ? 0x8000 : 0;
  record.rate = le32(data + 24);
  // Points into the mapped volume without a copy, so the volume must stay mapped while the sample
  // can play.
  record.data = data + kWaveHeader;
  record.owner = driver->getOwner();
  record.doneCallback = &HMISampleReference::sampleDone;
  // Non-null marks the record as prepared, so later starts and clones skip the parsing.
  sampleData = record.data;
  return true;
}

bool HMISampleReference::start() {
  if (sampleData == nullptr && !prepare()) return false;
  // Done until the library accepts the sample, so a failed start leaves a reference that obtain
  // may reuse until it expires.
  setState(SFX_DONE);
  record.volume = library_volume(volume);
  record.pan = library_pan(pan);
  record.loopCount = loopCount;
  record.sampleHandle = 0;
  record.word92 = 0;
  // Refreshed here because the slot index joins the handle only after construction, and sampleDone
  // needs the full handle.
  record.handle = handle;
  if (!driverReady()) return false;
  std::uint32_t out = 0;
  const std::uint32_t result = sosDIGIStartSample(driver->handle(), &record, &out);
  record.sampleHandle = out & 0xFFFF;
  if (result != 0) return false;
  setState(SFX_PLAYING);
  return true;
}

void HMISampleReference::stop() {
  if ((state & SFX_PLAYING) == 0) return;
  if ((state & SFX_LOOPING) != 0) {
    // The current pass plays out nearly silent.
    state &= ~SFX_POSITIONAL;
    if (driverReady()) (void)sosDIGISetLoopCount(driver->handle(), sampleHandle(), 0);
    // With the positional bit gone, update3D leaves this volume alone; it comes to 26 of 65535 per
    // half. The reference stays playing until the library reports the end.
    setVolume(0.001f);
    return;
  }
  if (driverReady()) (void)sosDIGIStopSample(driver->handle(), sampleHandle());
  setState(SFX_DONE);
}

// While playing, the looping bit follows the count, since stop and update test it; otherwise only
// the count is kept, for start to use.
void HMISampleReference::setLoop(std::int32_t count) {
  loopCount = count;
  if ((state & SFX_PLAYING) == 0) return;
  state = count != 0 ? state | SFX_LOOPING : state & ~SFX_LOOPING;
  if (driverReady()) (void)sosDIGISetLoopCount(driver->handle(), sampleHandle(), count);
}

void HMISampleReference::setVolume(float v) {
  volume = v;
  if ((state & SFX_PLAYING) != 0 && driverReady()) {
    (void)sosDIGISetSampleVolume(driver->handle(), sampleHandle(), library_volume(v));
  }
}

void HMISampleReference::setRate(float factor) {
  rate = factor;
  if ((state & SFX_PLAYING) != 0 && driverReady()) {
    // Relative to the file's own rate, so calls do not compound: 22050 with factor 1.5 gives
    // 33075, and 1.0 restores 22050.
    const auto hz = static_cast<std::uint32_t>(truncated(static_cast<float>(record.rate) * factor));
    (void)sosDIGISetSampleRate(driver->handle(), sampleHandle(), hz);
  }
}

void HMISampleReference::setPan(float p) {
  pan = p;
  if ((state & SFX_PLAYING) != 0 && driverReady()) {
    (void)sosDIGISetPanLocation(driver->handle(), sampleHandle(), library_pan(p));
  }
}

// Takes over the sound but not its playback: volume, pan and rate return to defaults and the state
// goes idle. The copy keeps its own handle, so its end is not credited to the original.
void HMISampleReference::copySample(const HMISampleReference& other) {
  record = other.record;
  sampleData = other.sampleData;
  position = other.position;
  profile = other.profile;
  state = other.state;
  loopCount = other.loopCount;
  expiry = other.expiry;
  setState(SFX_IDLE);
  volume = 1.0f;
  pan = 0.5f;
  rate = 1.0f;
  record.owner = driver->getOwner();
  record.handle = handle;
}

SFXSampleReference* HMISampleReference::clone() {
  auto* copy = new (std::nothrow) HMISampleReference(driver, profile);
  if (copy != nullptr) copy->copySample(*this);
  return copy;
}

// Reaches the reference by handle, so a deleted or replaced one is simply not found. Going idle
// lets the manager's next update delete it.
void HMISampleReference::sampleDone(SosSampleRecord* r) {
  auto* manager = static_cast<SFX*>(r->owner);
  if (manager == nullptr) return;
  auto* reference = dynamic_cast<HMISampleReference*>(manager->lookup(r->handle));
  if (reference == nullptr) return;
  reference->setState(SFX_IDLE);
  reference->expiry = platform::tick_count_ms() + reference->profile->duration;
}

// --- HMISampleReference32s ------------------------------------------------------------------

HMISampleReference32s::HMISampleReference32s(HMIDriver* d, SFXProfile* p) : HMISampleReference(d, p) {}

// Stops first, so the block is not being played when the last holder frees it. The byte block[0]
// counts the holders, and the samples start at block + 1.
HMISampleReference32s::~HMISampleReference32s() {
  hardStop();
  if (block == nullptr) return;
  if (--block[0] == 0) {
    (void)sosUnPrepare32Memory(record.preparedHandle);
    delete[] block;
  }
  block = nullptr;
}

// The base runs first to find the samples and their length; its pointer into the volume is then
// replaced by a prepared copy.
bool HMISampleReference32s::prepare() {
  if (!HMISampleReference::prepare()) return false;
  const std::uint32_t length = record.length;
  const std::uint8_t* source = record.data;
  record.doneCallback = nullptr;
  record.owner = this;
  // Stays null until the copy is ready, so that after a failure start prepares again instead of
  // playing without data.
  sampleData = nullptr;
  record.data = nullptr;
  if (length >= kMaxLength) return false;
  auto* copy = new (std::nothrow) std::uint8_t[length + 1]();
  if (copy == nullptr) return false;
  std::memcpy(copy + 1, source, length);
  if (sosPrepare32Memory(copy + 1, length, &record.preparedHandle) != 0) {
    delete[] copy;
    return false;
  }
  copy[0] = 1;
  block = copy;
  record.data = copy + 1;
  sampleData = record.data;
  return true;
}

SFXSampleReference* HMISampleReference32s::clone() {
  auto* copy = new (std::nothrow) HMISampleReference32s(driver, profile);
  if (copy == nullptr) return nullptr;
  copy->copySample(*this);
  // Here the owner is the reference itself, as in prepare, while copySample has just set the
  // manager.
  copy->record.owner = copy;
  copy->block = block;
  // Shares the block instead of copying it. The count is a single byte, so at most 255 holders
  // fit.
  if (block != nullptr) ++block[0];
  return copy;
}

void HMISampleReference32s::sampleDone32s() {
  state &= SFX_STATE_CLEAR;
  // While others share the block this reference is spare and goes idle for deletion. A sole holder
  // becomes done and waits for its expiry, keeping the prepared block for reuse: of three holders
  // ending in turn, with an update after each, two go and the third stays.
  if (block != nullptr && block[0] > 1) {
    state |= SFX_IDLE;
  } else {
    state |= SFX_DONE;
    expiry = platform::tick_count_ms() + profile->duration;
  }
}
