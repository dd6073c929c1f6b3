/*
 * Reads joysticks through SDL under plain device numbers, with an optional fake device that takes
 * number 0 and moves the real ones up by one. joystick_bind() has to start SDL's joystick
 * subsystem before real devices are counted or read, and headless runs see only the fake one.
 * Handles are opened on first use, kept in the shared layer by SDL index, and closed by
 * joystick_unbind(). Keep-awake pulses are counted in the same layer, and the first one outside
 * headless mode turns the screen saver off.
 */
#include "platform/joystick.h"

#include "platform/backend.h"

#include <SDL.h>

#include <vector>

namespace platform {
namespace {

struct Fake {
  bool connected = false;
  JoystickCaps caps;
  JoystickPosition position;
};

struct Layer {
  bool sdl_started = false;
  std::vector<SDL_Joystick*> opened;
  std::uint32_t pulses = 0;
  bool screensaver_held = false;
  Fake fake;
};

Layer& layer() {
  static Layer instance;
  return instance;
}

[[nodiscard]] bool sdl_usable() { return !is_headless() && layer().sdl_started; }

[[nodiscard]] std::uint32_t raw_axis(SDL_Joystick* stick, int axis) {
  // A missing axis reads as centred, the same value an SDL reading of 0 gives below.
  if (axis >= SDL_JoystickNumAxes(stick)) return 32768;
  // Shifts SDL's signed range to unsigned: -32768 becomes 0 and 32767 becomes 65535.
  return static_cast<std::uint32_t>(std::int32_t{SDL_JoystickGetAxis(stick, axis)} + 32768);
}

// Directions are hundredths of a degree clockwise from up, so right is 9000.
[[nodiscard]] std::uint32_t pov_of_hat(std::uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POV_CENTERED;
  }
}

// SDL's device index for a device number (the fake one takes number 0).
[[nodiscard]] int sdl_index(std::uint32_t device) {
  const std::uint32_t first = layer().fake.connected ? 1u : 0u;
  // With the fake connected, device 1 maps to index 0. Device 0 would wrap round to -1, which
  // sdl_device() rejects.
  return static_cast<int>(device - first);
}

[[nodiscard]] SDL_Joystick* sdl_device(std::uint32_t device) {
  if (!sdl_usable()) return nullptr;
  const int index = sdl_index(device);
  if (index < 0 || index >= SDL_NumJoysticks()) return nullptr;
  Layer& l = layer();
  if (l.opened.size() <= static_cast<std::size_t>(index)) l.opened.resize(static_cast<std::size_t>(index) + 1, nullptr);
  // The reference is taken after the resize, which may move the elements. A failed open stores
  // null, so the next call tries again.
  SDL_Joystick*& stick = l.opened[static_cast<std::size_t>(index)];
  if (stick == nullptr || SDL_JoystickGetAttached(stick) == SDL_FALSE) stick = SDL_JoystickOpen(index);
  return stick;
}

[[nodiscard]] bool is_fake(std::uint32_t device) { return layer().fake.connected && device == 0; }

}  // namespace

bool joystick_bind() {
  Layer& l = layer();
  if (is_headless() || l.sdl_started) return true;
  // A failed start still returns true but leaves the flag clear: only the fake device is then
  // visible, and the next bind tries again.
  l.sdl_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  return true;
}

void joystick_unbind() {
  Layer& l = layer();
  if (!l.sdl_started) return;
  for (SDL_Joystick* stick : l.opened)
    if (stick != nullptr) SDL_JoystickClose(stick);
  l.opened.clear();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  l.sdl_started = false;
}

std::uint32_t joystick_device_count() {
  const std::uint32_t fake = layer().fake.connected ? 1u : 0u;
  if (!sdl_usable()) return fake;
  return fake + static_cast<std::uint32_t>(SDL_NumJoysticks());
}

bool joystick_position(std::uint32_t device, JoystickPosition& out) {
  if (is_fake(device)) {
    out = layer().fake.position;
    return true;
  }
  SDL_Joystick* stick = sdl_device(device);
  if (stick == nullptr) return false;
  // Refreshes SDL's stored readings, so the values below are current even if no events were
  // pumped.
  SDL_JoystickUpdate();
  out.x = raw_axis(stick, 0);
  out.y = raw_axis(stick, 1);
  out.z = raw_axis(stick, 2);
  out.r = raw_axis(stick, 3);
  out.buttons = 0;
  const int buttons = SDL_JoystickNumButtons(stick);
  // The mask has 32 bits, so buttons past index 31 are not reported here, though
  // joystick_capabilities() counts them.
  for (int i = 0; i < buttons && i < 32; ++i)
    if (SDL_JoystickGetButton(stick, i) != 0) out.buttons |= 1u << i;
  out.pov = SDL_JoystickNumHats(stick) > 0 ? pov_of_hat(SDL_JoystickGetHat(stick, 0)) : JOY_POV_CENTERED;
  return true;
}

bool joystick_capabilities(std::uint32_t device, JoystickCaps& out) {
  if (is_fake(device)) {
    out = layer().fake.caps;
    return true;
  }
  SDL_Joystick* stick = sdl_device(device);
  if (stick == nullptr) return false;
  out = JoystickCaps{};
  const int axes = SDL_JoystickNumAxes(stick);
  out.buttons = static_cast<std::uint32_t>(SDL_JoystickNumButtons(stick));
  // The thresholds match the axis indexes read in joystick_position(): z is index 2 and r is index
  // 3.
  if (axes >= 3) out.caps |= JOY_CAPS_HAS_Z;
  if (axes >= 4) out.caps |= JOY_CAPS_HAS_R;
  if (SDL_JoystickNumHats(stick) > 0) out.caps |= JOY_CAPS_HAS_POV;
  return true;
}

void keep_awake_pulse() {
  Layer& l = layer();
  ++l.pulses;
  if (!is_headless() && !l.screensaver_held) {
    SDL_DisableScreenSaver();
    l.screensaver_held = true;
  }
}

std::uint32_t keep_awake_pulses() { return layer().pulses; }

void joystick_fake_connect(const JoystickCaps& caps) {
  Fake& f = layer().fake;
  f.connected = true;
  f.caps = caps;
  f.position = JoystickPosition{};
}

void joystick_fake_set(const JoystickPosition& position) { layer().fake.position = position; }

// Clears the fake's capabilities and position too, and real devices move back down to start at
// number 0.
void joystick_fake_disconnect() { layer().fake = Fake{}; }

}  // namespace platform
