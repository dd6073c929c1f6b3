#pragma once
// Joysticks in the form the simulator's input layer expects from the
// multimedia joystick calls: devices numbered from 0, axes 0..65535 with the
// centre at 32768, a button bit word, and a point of view in hundredths of a
// degree clockwise from forward (65535 when centred). The sdl backend reads
// SDL's joysticks; a fake device (tests, harnesses) takes device 0 in either
// backend while it is connected. The headless backend has no other device.

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t JOY_CAPS_HAS_Z = 0x01;    // throttle axis
inline constexpr std::uint32_t JOY_CAPS_HAS_R = 0x02;    // rudder axis
inline constexpr std::uint32_t JOY_CAPS_HAS_POV = 0x10;  // point-of-view hat
inline constexpr std::uint32_t JOY_POV_CENTERED = 65535;

struct JoystickCaps {
  std::uint32_t x_min = 0, x_max = 65535;
  std::uint32_t y_min = 0, y_max = 65535;
  std::uint32_t z_min = 0, z_max = 65535;
  std::uint32_t r_min = 0, r_max = 65535;
  std::uint32_t buttons = 0;  // number of buttons
  std::uint32_t caps = 0;     // JOY_CAPS_* bits
};

struct JoystickPosition {
  std::uint32_t x = 32768, y = 32768, z = 32768, r = 32768;
  std::uint32_t buttons = 0;  // bit i: button i held
  std::uint32_t pov = JOY_POV_CENTERED;
};

// Binds the joystick layer (the sdl backend starts SDL's joystick
// subsystem). False when there is no joystick support at all.
bool joystick_bind();
// Releases every opened device and the subsystem.
void joystick_unbind();
// The number of device numbers to try (joyGetNumDevs).
[[nodiscard]] std::uint32_t joystick_device_count();
// The current position of a device; false when it does not answer.
bool joystick_position(std::uint32_t device, JoystickPosition& out);
// The device's ranges and capability bits; false when it does not answer.
bool joystick_capabilities(std::uint32_t device, JoystickCaps& out);

// Keeps the screen saver from starting while only the joystick is used.
void keep_awake_pulse();
// Pulses sent so far (tests).
[[nodiscard]] std::uint32_t keep_awake_pulses();

// ---- the fake device ---------------------------------------------------------------

// Connects the fake device as device 0 with these capabilities, centred.
void joystick_fake_connect(const JoystickCaps& caps);
// Sets the fake device's position.
void joystick_fake_set(const JoystickPosition& position);
// Disconnects it (SDL's devices, if any, number from 0 again).
void joystick_fake_disconnect();

}  // namespace platform
