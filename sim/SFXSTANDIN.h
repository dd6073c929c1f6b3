#pragma once
// A recording stand-in for the sound-effect manager's calls, with the
// manager's operation names, for modules not yet connected to the
// simulator's effect manager (sound_effects()). It plays nothing; each
// call is appended to a log that tests read.

#include "m_base.h"
#include "sfx.h"

#include <cstdint>
#include <string>
#include <vector>

struct SfxCall {
  std::string op;        // "obtain", "start", "stop", "setPosition", "setRate", "pause", "resume"
  SoundHandle handle = SOUND_NONE;
  std::int32_t id = -1;  // effect id of obtain
  IntPoint3 position{0, 0, 0};
  float rate = 0.0f;
};

struct SfxStandIn {
  // Every call so far; the effect of each live handle.
  inline static std::vector<SfxCall> log;
  inline static std::vector<SoundHandle> live;
  inline static std::uint32_t next = 0;

  static SoundHandle obtain(std::int32_t id) {
    const SoundHandle h = (++next << 16) | static_cast<std::uint32_t>(id & 0xFFFF);
    live.push_back(h);
    log.push_back({"obtain", h, id, {0, 0, 0}, 0.0f});
    return h;
  }
  static bool start(SoundHandle h) {
    log.push_back({"start", h, -1, {0, 0, 0}, 0.0f});
    return h != SOUND_NONE;
  }
  static void stop(SoundHandle h) {
    log.push_back({"stop", h, -1, {0, 0, 0}, 0.0f});
    std::erase(live, h);
  }
  [[nodiscard]] static bool isDone(SoundHandle h) {
    for (const SoundHandle l : live)
      if (l == h) return false;
    return true;
  }
  static void setPosition(SoundHandle h, const IntPoint3& p) { log.push_back({"setPosition", h, -1, p, 0.0f}); }
  static void setRate(SoundHandle h, float rate) { log.push_back({"setRate", h, -1, {0, 0, 0}, rate}); }
  static void pause() { log.push_back({"pause", SOUND_NONE, -1, {0, 0, 0}, 0.0f}); }
  static void resume() { log.push_back({"resume", SOUND_NONE, -1, {0, 0, 0}, 0.0f}); }
  static void reset() {
    log.clear();
    live.clear();
    next = 0;
  }
};
