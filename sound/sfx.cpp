/*
 * Plays effects by number and hands back handles that can be checked after the sound is gone.
 * Playing finds the profile, reuses, clones or builds a reference through the driver named in the
 * profile's flags, and starts it; later calls go through lookup, which rejects stale handles. The
 * per-frame update services drivers, deletes spent references and sets pan and volume from the
 * listener. The reference table is static and shared, while profiles and drivers are listed per
 * manager. Tables must be allocated, then profiles and drivers registered, before an effect can
 * play.
 */
#include "sfx.h"

#include "m_matrix.h"
#include "m_wrap.h"
#include "platform/clock.h"
#include "sfxdrv.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

SFXSampleReference** SFX::sReferences = nullptr;
std::int32_t SFX::sReferenceCount = 0;
// Advances in steps of 0x10000, so the low 16 bits stay zero for the slot index.
SoundHandle SFX::sGeneration = 0;

namespace {

// True when time a is at or after b on the wrapping millisecond clock.
[[nodiscard]] bool reached(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) >= 0; }

// The slot must fit in 16 bits or it would run into the generation: 0x00030000 with slot 5 gives
// 0x00030005.
[[nodiscard]] SoundHandle with_slot(SoundHandle handle, std::int32_t slot) {
  return (handle & 0xFFFF0000u) | static_cast<std::uint32_t>(slot);
}

}  // namespace

SFX::SFX() = default;

// This also empties the shared reference table, so other managers lose their references too.
SFX::~SFX() { clear(); }

// After 0xFFFE0000 the counter equals SOUND_NONE, which is skipped by wrapping to 0, so values
// repeat after 65535 generations.
SoundHandle SFX::newGeneration() {
  if (sGeneration == SOUND_NONE) sGeneration += 0x10000;
  const SoundHandle taken = sGeneration;
  sGeneration += 0x10000;
  return taken;
}

void SFX::resetGenerations() { sGeneration = 0; }

SFXSampleReference* SFX::referenceAt(std::int32_t index) {
  return sReferences != nullptr && index >= 0 && index < sReferenceCount ? sReferences[index] : nullptr;
}

bool SFX::addDriver(SFXDriver* driver) {
  if (driver == nullptr || findDriver(driver->getId()) != nullptr) return false;
  for (SFXDriver*& slot : drivers) {
    if (slot == nullptr) {
      slot = driver;
      return true;
    }
  }
  return false;
}

// HMI references keep a pointer to their driver and are not deleted here, so the driver object
// must outlive them.
void SFX::removeDriver(SFXDriver* driver) {
  for (SFXDriver*& slot : drivers) {
    if (slot != nullptr && slot == driver) {
      (void)slot->close();
      slot = nullptr;
    }
  }
}

SFXDriver* SFX::findDriver(std::int32_t id) const {
  for (SFXDriver* d : drivers) {
    if (d != nullptr && d->getId() == id) return d;
  }
  return nullptr;
}

void SFX::openDrivers(std::int32_t bits, std::int32_t rate, EntryAddressLookup address, EntryStreamLookup stream,
                      std::uintptr_t window, std::uintptr_t secondWindow, bool stereo) {
  // The format goes first because the HMI driver picks its output format while opening.
  for (SFXDriver* d : drivers) {
    if (d == nullptr) continue;
    (void)d->setFormat(bits, rate, stereo);
    (void)d->open(window, secondWindow, address, stream);
  }
}

void SFX::deleteReferences() {
  for (std::int32_t i = 0; i < sReferenceCount && sReferences != nullptr; ++i) {
    delete sReferences[i];
    sReferences[i] = nullptr;
  }
}

void SFX::freeTables() {
  delete[] sReferences;
  sReferences = nullptr;
  sReferenceCount = 0;
  delete[] profiles;
  profiles = nullptr;
  profileCount = 0;
}

bool SFX::allocate(std::int32_t referenceCount, std::int32_t newProfileCount) {
  deleteReferences();
  freeTables();
  if (referenceCount < 0 || newProfileCount < 0) return false;
  // The trailing parentheses zero the arrays, so every slot starts empty.
  sReferences = new (std::nothrow) SFXSampleReference*[static_cast<std::size_t>(referenceCount)]();
  profiles = new (std::nothrow) SFXProfile*[static_cast<std::size_t>(newProfileCount)]();
  if (sReferences == nullptr || profiles == nullptr) {
    freeTables();
    return false;
  }
  sReferenceCount = referenceCount;
  profileCount = newProfileCount;
  return true;
}

// References go before the drivers close, because an HMI reference's destructor still stops its
// sample through the driver.
void SFX::clear() {
  deleteReferences();
  freeTables();
  for (SFXDriver*& slot : drivers) {
    if (slot == nullptr) continue;
    (void)slot->close();
    slot = nullptr;
  }
}

SFXProfile* SFX::findProfile(std::uint32_t id) const {
  for (std::int32_t i = 0; i < profileCount; ++i) {
    if (profiles[i] != nullptr && profiles[i]->id == id) return profiles[i];
  }
  return nullptr;
}

// An older profile of this id is removed first, along with its references, so an id fills at most
// one slot and replacing cannot fail for lack of space.
bool SFX::addProfile(SFXProfile* profile) {
  if (profile == nullptr) return false;
  (void)removeProfile(profile->id);
  for (std::int32_t i = 0; i < profileCount; ++i) {
    if (profiles[i] == nullptr) {
      profiles[i] = profile;
      return true;
    }
  }
  return false;
}

// Profiles are kept by pointer, so the table must outlive their registration.
void SFX::addProfiles(std::int32_t count, SFXProfile* table) {
  for (std::int32_t i = 0; i < count && profiles != nullptr; ++i) (void)addProfile(&table[i]);
}

bool SFX::removeProfile(std::uint32_t id) {
  std::int32_t slot = -1;
  for (std::int32_t i = 0; i < profileCount; ++i) {
    if (profiles[i] != nullptr && profiles[i]->id == id) slot = i;
  }
  if (slot < 0) return false;
  // References point to the profile, so they go before it is dropped. For a looping HMI sound stop
  // only fades it; the delete ends it.
  for (std::int32_t i = 0; i < sReferenceCount; ++i) {
    SFXSampleReference* r = sReferences[i];
    if (r == nullptr || r->handle == SOUND_NONE || r->profile->id != id) continue;
    r->stop();
    delete r;
    sReferences[i] = nullptr;
  }
  profiles[slot] = nullptr;
  return true;
}

void SFX::setListener(const IntPoint3& position, const IntEulerAngles& angles) {
  sideReady = 0;
  listenerPosition = position;
  listenerAngles = angles;
}

void SFX::update3D(SFXSampleReference& reference) {
  if ((reference.state & SFX_POSITIONAL) == 0) return;
  if (sideReady == 0) {
    FixedRotation rotation;
    rotation.setAngles(listenerAngles);
    // The listener's local negative x axis at length 1000, turned by its angles; pan 0 lies this
    // way.
    m_rotate(IntPoint3(-1000, 0, 0), rotation, side);
    sideReady = 1;
  }
  const IntPoint3 rel(wrap::sub(reference.position.x, listenerPosition.x),
                      wrap::sub(reference.position.y, listenerPosition.y),
                      wrap::sub(reference.position.z, listenerPosition.z));
  const float d = static_cast<float>(rel.approxLength());
  // 64-bit: far sounds overflow a 32-bit dot product.
  const std::int64_t dot = std::int64_t{rel.x} * side.x + std::int64_t{rel.y} * side.y + std::int64_t{rel.z} * side.z;
  // Cosine of the angle to the side vector, times 1.2 so that pan reaches its ends about 34
  // degrees before the axis. The tiny addend avoids 0/0 for a sound at the listener, which gets
  // the middle pan, 0.5.
  const double c = std::clamp(1.2 * static_cast<double>(dot) / (static_cast<double>(d) * 1000 + 1e-10), -1.0, 1.0);
  reference.setPan(static_cast<float>(std::acos(c) / std::numbers::pi));
  // Without a range every positional sound is silent rather than 0/0.
  const float r = static_cast<float>(range);
  // Falls linearly: range 1000 and distance 250 give 0.75, and from 1000 on it is 0.
  reference.setVolume(range > 0 && r >= d ? (r - d) / r : 0.0f);
}

void SFX::update() {
  const std::uint32_t now = platform::tick_count_ms();
  if (sReferences == nullptr) return;
  for (SFXDriver* d : drivers) {
    if (d != nullptr) d->service();
  }
  for (std::int32_t i = 0; i < sReferenceCount; ++i) {
    SFXSampleReference* r = sReferences[i];
    if (r == nullptr) continue;
    // A done reference waits for its expiry so that obtain can reuse it; an idle one goes at once.
    // A newly made reference begins idle, so it must be started before the next update to survive.
    if (((r->state & SFX_DONE) != 0 && reached(now, r->expiry)) || (r->state & SFX_IDLE) != 0) {
      delete r;
      sReferences[i] = nullptr;
      continue;
    }
    update3D(*r);
    // Looping sounds run on in silence so they can be heard again when the listener returns.
    if (r->volume < 0.0001f && (r->state & SFX_LOOPING) == 0) r->stop();
  }
}

std::int32_t SFX::windowMessage(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
  for (SFXDriver* d : drivers) {
    if (d != nullptr) (void)d->windowMessage(window, message, wParam, lParam);
  }
  return 0;
}

void SFX::pause() {
  if (active == 0) return;
  active = 0;
  for (std::int32_t i = 0; i < sReferenceCount; ++i) {
    if (sReferences[i] != nullptr) sReferences[i]->pause();
  }
  for (SFXDriver* d : drivers) {
    if (d != nullptr) d->release();
  }
}

// Only the drivers come back; no reference is restarted here.
void SFX::resume() {
  if (active != 0) return;
  active = 1;
  for (SFXDriver* d : drivers) {
    if (d != nullptr) d->acquire();
  }
}

SoundHandle SFX::makeReference(std::int32_t slot, std::uint32_t id) {
  SFXProfile* profile = findProfile(id);
  if (profile == nullptr) return SOUND_NONE;
  // The slot is emptied before creation, so a missing driver or a failed creation leaves it null.
  delete sReferences[slot];
  sReferences[slot] = nullptr;
  SFXDriver* driver = findDriver(static_cast<std::int32_t>(profile->flags & SFX_DRIVER_MASK));
  if (driver == nullptr) return SOUND_NONE;
  SFXSampleReference* created = driver->createReference(profile);
  if (created == nullptr) return SOUND_NONE;
  created->handle = with_slot(created->handle, slot);
  sReferences[slot] = created;
  return created->handle;
}

SoundHandle SFX::obtain(std::uint32_t id) {
  std::int32_t freeSlot = -1;
  SFXSampleReference* reusable = nullptr;
  SFXSampleReference* live = nullptr;
  for (std::int32_t i = 0; i < sReferenceCount; ++i) {
    SFXSampleReference* r = sReferences[i];
    // The last empty slot seen is used. An entry without a handle counts as empty, which is why
    // the slot is deleted before it is filled.
    if (r == nullptr || r->handle == SOUND_NONE) {
      freeSlot = i;
      continue;
    }
    if (r->profile->id != id) continue;
    if ((r->state & SFX_DONE) != 0) {
      reusable = r;
      break;
    }
    live = r;
  }
  if (reusable != nullptr) {
    // The profile's flags replace changes made while playing, such as setLoop's looping bit. The
    // handle stays the same, so earlier holders now address the new sound.
    reusable->state = (reusable->profile->flags & SFX_STATE_CLEAR) | SFX_DONE;
    return reusable->handle;
  }
  if (freeSlot < 0) return SOUND_NONE;
  if (live != nullptr) {
    delete sReferences[freeSlot];
    sReferences[freeSlot] = nullptr;
    if (SFXSampleReference* copy = live->clone()) {
      copy->handle = with_slot(copy->handle, freeSlot);
      sReferences[freeSlot] = copy;
      return copy->handle;
    }
  }
  return makeReference(freeSlot, id);
}

SoundHandle SFX::play(std::uint32_t id) {
  const SoundHandle handle = obtain(id);
  (void)start(handle);
  return handle;
}

SoundHandle SFX::playAt(std::uint32_t id, const IntPoint3& position) {
  const SoundHandle handle = obtain(id);
  // Set before start, whose 3-D update then gives the first pan and volume.
  setPosition(handle, position);
  (void)start(handle);
  return handle;
}

SFXSampleReference* SFX::lookup(SoundHandle handle) const {
  if (handle == SOUND_NONE || sReferences == nullptr) return nullptr;
  const std::uint32_t index = handle & 0xFFFF;
  if (index >= static_cast<std::uint32_t>(sReferenceCount)) return nullptr;
  SFXSampleReference* r = sReferences[index];
  // The whole handle must match: once slot 5 is refilled as 0x00040005, the old 0x00030005 yields
  // null.
  return r != nullptr && r->handle == handle ? r : nullptr;
}

bool SFX::start(SoundHandle handle) {
  SFXSampleReference* r = lookup(handle);
  if (r == nullptr) return false;
  update3D(*r);
  return r->start();
}

void SFX::stop(SoundHandle handle) {
  if (SFXSampleReference* r = lookup(handle)) r->stop();
}

void SFX::pauseSample(SoundHandle handle) {
  if (SFXSampleReference* r = lookup(handle)) r->pause();
}

void SFX::setVolume(SoundHandle handle, float volume) {
  if (SFXSampleReference* r = lookup(handle)) r->setVolume(volume);
}

void SFX::setRate(SoundHandle handle, float factor) {
  if (SFXSampleReference* r = lookup(handle)) r->setRate(factor);
}

void SFX::setPan(SoundHandle handle, float pan) {
  if (SFXSampleReference* r = lookup(handle)) r->setPan(pan);
}

void SFX::setLoop(SoundHandle handle, std::int32_t count) {
  if (SFXSampleReference* r = lookup(handle)) r->setLoop(count);
}

void SFX::setPosition(SoundHandle handle, const IntPoint3& position) {
  if (SFXSampleReference* r = lookup(handle)) r->position = position;
}

bool SFX::isDone(SoundHandle handle) const {
  const SFXSampleReference* r = lookup(handle);
  return r == nullptr || r->isDone();
}

float SFX::getVolume(SoundHandle handle) const {
  const SFXSampleReference* r = lookup(handle);
  return r != nullptr ? r->volume : 0.0f;
}
