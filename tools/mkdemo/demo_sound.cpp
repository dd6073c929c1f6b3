// The demo's sample volumes: "sounds.vol" with a synthesised sample for every
// effect of the table, and "voice.vol" with a few speech lines made of tones.
// Entries are stored uncoded so that they play in place.

#include "demo.h"

#include "SX_NEW.h"
#include "demo_volume.h"
#include "wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 11025;

// A fixed noise source, so every run writes the same bytes.
class Noise {
 public:
  // The state wraps at 32 bits. Dropping its low 8 bits, the least random ones in such a
  // generator, leaves 0 to 2^24 - 1; dividing by 2^23 and taking off 1 gives -1 up to just under
  // 1.
  [[nodiscard]] double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_ = 12345;
};

using Samples = std::vector<double>;  // -1..1

// The clamp comes after the gain, so the cast can't overflow: full scale is 30000, inside the
// 16-bit limit of 32767. With write_volume's gain of 0.9 a sample of 1.0 becomes 27000.
[[nodiscard]] std::vector<std::int16_t> quantised(const Samples& s, double gain) {
  std::vector<std::int16_t> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i] * gain, -1.0, 1.0) * 30000.0));
  }
  return out;
}

[[nodiscard]] std::size_t frames(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

// A hum of whole periods, so a loop has no click: saw plus a fifth.
[[nodiscard]] Samples hum(double hz, double seconds) {
  // The period is cut to whole samples, which shifts the pitch slightly: 55 Hz gives 200 samples,
  // really 55.125 Hz, and one second holds 55 periods, 11000 samples instead of 11025. hz must not
  // exceed kRate, or the period is 0 and dividing by it is undefined.
  const std::size_t period = static_cast<std::size_t>(kRate / hz);
  const std::size_t n = frames(seconds) / period * period;
  Samples s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double phase = static_cast<double>(i % period) / static_cast<double>(period);
    s[i] = 0.6 * (2.0 * phase - 1.0) + 0.3 * std::sin(3.0 * 2.0 * std::numbers::pi * phase);
  }
  return s;
}

[[nodiscard]] Samples tone(double hz, double seconds, double on_s, double off_s) {
  Samples s(frames(seconds));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The tone sounds for the first on_s of each cycle: 0.06 on and 0.06 off gives the chopper
    // about eight pulses a second.
    const bool on = std::fmod(t, on_s + off_s) < on_s;
    s[i] = on ? std::sin(2.0 * std::numbers::pi * hz * t) : 0.0;
  }
  return s;
}

// Noise falling off over decay seconds, smoothed by a one-pole filter.
[[nodiscard]] Samples burst(double seconds, double decay, double smooth, Noise& noise) {
  Samples s(frames(seconds));
  double y = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A smaller smooth follows the noise more slowly and sounds duller: the explosions use 0.08,
    // the short default burst 0.6. The envelope below brings the level down to about 37% at t =
    // decay.
    y += (noise.next() - y) * smooth;
    s[i] = y * std::exp(-t / decay);
  }
  return s;
}

// Rounds of a cannon: short noise clicks at rounds_per_s.
[[nodiscard]] Samples rounds(double seconds, double rounds_per_s, Noise& noise) {
  Samples s(frames(seconds));
  // 60 rounds a second give 183 samples for each round, in which the 0.01 s decay falls to about a
  // fifth before the next click. A rate above kRate would make gap 0 and the modulo undefined.
  const std::size_t gap = static_cast<std::size_t>(kRate / rounds_per_s);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i % gap) / kRate;
    s[i] = noise.next() * std::exp(-t / 0.01);
  }
  return s;
}

// A rising or falling sweep, for gear, rockets and the speech stand-ins.
[[nodiscard]] Samples sweep(double from_hz, double to_hz, double seconds) {
  Samples s(frames(seconds));
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double f = from_hz + (to_hz - from_hz) * static_cast<double>(i) / static_cast<double>(s.size());
    // The phase is summed step by step so that the wave stays continuous while its frequency
    // changes.
    phase += 2.0 * std::numbers::pi * f / kRate;
    // Fades in and out over 200 samples, about 18 ms, so that sweeps joined end to end meet near
    // silence without a click. i is below the size, so the unsigned difference can't wrap.
    const double edge = std::min(1.0, std::min(i, s.size() - i) / 200.0);
    s[i] = std::sin(phase) * edge;
  }
  return s;
}

[[nodiscard]] Samples effect_sample(const std::string& name, Noise& noise) {
  if (name == "engint.wav") return hum(55.0, 1.0);
  if (name == "engext.wav") return hum(90.0, 1.0);
  if (name == "chopper.wav") return tone(70.0, 1.0, 0.06, 0.06);
  if (name == "mloop.wav") return hum(300.0, 0.5);
  if (name == "irswrn.wav") return tone(1200.0, 0.5, 0.12, 0.13);
  if (name == "lowalt.wav") return tone(700.0, 0.6, 0.3, 0.3);
  if (name == "aveng2.wav") return rounds(0.6, 60.0, noise);
  if (name == "gearup.wav") return sweep(200.0, 400.0, 0.4);
  if (name == "geardn.wav") return sweep(400.0, 200.0, 0.4);
  if (name == "mrocket.wav" || name == "mmavrk.wav" || name == "msidew.wav") return burst(1.0, 0.6, 0.5, noise);
  if (name.starts_with("explo") || name == "fae.wav" || name.starts_with("napalm") || name == "cluster1.wav") {
    return burst(1.5, 0.4, 0.08, noise);
  }
  if (name.starts_with("aaburst") || name == "mhit.wav" || name == "aaadhit.wav") return burst(0.5, 0.12, 0.2, noise);
  return burst(0.3, 0.08, 0.6, noise);  // chaff, flare, tires, release
}

struct SpeechLine {
  const char* name;
  double from_hz, to_hz;
};

constexpr SpeechLine kSpeech[] = {
    {"v_hit", 220, 160}, {"v_evade", 180, 260}, {"v_bandit", 200, 200}, {"v_goal", 160, 240}, {"v_home", 240, 150},
};

[[nodiscard]] bool write_volume(const std::filesystem::path& file,
                                const std::vector<std::pair<std::string, Samples>>& entries, std::string& why) {
  std::vector<DemoVolumeEntry> waves;
  for (const auto& [name, samples] : entries) {
    waves.push_back({name, make_wave(kRate, 16, 1, pcm16_bytes(quantised(samples, 0.9)))});
  }
  return write_stored_volume(file, waves, 4, why);
}

}  // namespace

DEMO_WRITER(500, "sound") {
  // One source runs through all the effects, so the noise in a sample depends on the samples made
  // before it. Changing the table's order or the length of one noise sample changes the bytes of
  // those that follow.
  Noise noise;
  std::vector<std::pair<std::string, Samples>> effects;
  const SFXProfile* table = sound_effect_table();
  for (std::uint32_t id = 0; id < kEffectCount; ++id) {
    if (table[id].fileName != nullptr) effects.emplace_back(table[id].fileName, effect_sample(table[id].fileName, noise));
  }
  std::vector<std::pair<std::string, Samples>> speech;
  for (const SpeechLine& line : kSpeech) {
    // Each line glides there and back: v_hit goes from 220 to 160 Hz, then from 160 up to 242.
    Samples s = sweep(line.from_hz, line.to_hz, 0.25);
    const Samples second = sweep(line.to_hz, line.from_hz * 1.1, 0.3);
    s.insert(s.end(), second.begin(), second.end());
    speech.emplace_back(std::string(line.name) + ".wav", std::move(s));
  }
  return write_volume(dir / "sounds.vol", effects, why) && write_volume(dir / "voice.vol", speech, why);
}
