#pragma once
// Explosions, fires, smoke, debris and puffs: short-lived animated shapes in
// the world, with their sounds; cluster bombs and napalm spread effects that
// act as blasts of the player's weapons; smoke from damaged engines.

#include "WORLD.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t PYRO_RECORDS = 128;

enum PyroKind : std::int16_t {
  PYRO_EXPLOSION = 0, PYRO_DEBRIS = 1, PYRO_PUFF = 2, PYRO_SMOKE = 3, PYRO_BLAST_A = 4, PYRO_BLAST_B = 5,
  PYRO_CLUSTER = 7, PYRO_STATIC = 8, PYRO_ENGINE_SMOKE = 9, PYRO_NAPALM = 10, PYRO_NAPALM_SPREAD = 11,
};

struct PyroRecord : DrawRecord {
  std::int32_t age = 0;  // frame-factor units
  std::int16_t kind = 0;
  std::int16_t speed = 0;

  // The shape's animation frame: the record's one counter.
  [[nodiscard]] std::int8_t frame() const { return counters.empty() ? 0 : static_cast<std::int8_t>(counters[0]); }
  void setFrame(std::int32_t f) {
    if (counters.empty()) counters.resize(1);
    counters[0] = static_cast<std::uint8_t>(f);
  }
};

[[nodiscard]] std::array<PyroRecord, PYRO_RECORDS>& pyro_records();
// Mission start: every record free, no napalm, engines due at once.
void pyro_init();
// A cleared record placed there, no sound, frame 0; null when all are used.
PyroRecord* pyro_alloc(std::uint16_t shape, const IntPoint3& position);
// An explosion of a kind; shape is the exploding object's shape (0 none).
void pyro_explosion(const IntPoint3& position, std::int32_t kind, std::uint16_t shape);
// Kind 2 a small puff, 9 an engine-smoke puff; other kinds nothing.
void pyro_small(const IntPoint3& position, std::int32_t kind);
// Once per simulation step.
void pyro_update();
// The next engine puff's time in milliseconds (0 left, 1 right).
[[nodiscard]] std::uint32_t pyro_engine_next_puff(std::int32_t engine);
