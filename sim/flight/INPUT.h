#pragma once
// The simulator's input: keyboard, an optional joystick and the mouse become
// one record per frame {key, buttons, stick x, stick y} and the pointer state
// of the full-screen modes. Also the joystick's binding, calibration and dead
// zone, the Shift commands, the pause switch and the sound switch.

#include <cstdint>

extern std::int16_t sim_running;        // 0 while paused
extern std::int16_t joystick_in_use;    // the joystick feeds stick, buttons and keys
extern std::int16_t menu_input_mode;    // arrows become Tab and Backspace
extern std::int16_t input_polled;       // 1 once a poll has run
extern std::int16_t mouse_is_present;   // a mouse is assumed present
extern std::int16_t pointer_state[4];   // x, y, left, right

// The frame record the input poll fills.
struct FrameInput {
  std::uint8_t key = 0;
  std::uint8_t buttons = 0;
  std::int16_t stick_x = 0;
  std::int16_t stick_y = 0;
};

// Frame-record button bits.
inline constexpr std::uint8_t INPUT_FIRE = 16;
inline constexpr std::uint8_t INPUT_SECOND = 32;
inline constexpr std::uint8_t INPUT_RUDDER_LEFT = 64;
inline constexpr std::uint8_t INPUT_RUDDER_RIGHT = 128;

// What the poll and the Shift commands call in areas that plug themselves in;
// a null entry does nothing.
struct InputHooks {
  void (*chaff_release)() = nullptr;
  void (*flare_release)() = nullptr;
  void (*toggle_colour_cycling)() = nullptr;
  void (*toggle_sky_layer)() = nullptr;
  void (*toggle_hud)() = nullptr;
  void (*preference_menu)() = nullptr;
  void (*set_no_damage)() = nullptr;
  void (*set_unlimited_ammo)() = nullptr;
  // True while an alert box with the slider flag is open; gives its edges.
  bool (*slider_box)(std::int16_t& left_edge, std::int16_t& right_edge) = nullptr;
};
[[nodiscard]] InputHooks& input_hooks();

// Module start: input_start, then mouse_init.
void input_init();
// Opens the joystick; joystick_in_use stays set only when one is present.
void input_start();
// Reads the frame's input; a quit message ends the simulator with 1.
void input_poll(std::uint8_t& key, std::uint8_t& buttons, std::int16_t& x, std::int16_t& y);
// The same into the frame record.
void input_poll(FrameInput& frame);
// The Shift commands (virtual-key codes).
void key_command(std::uint16_t key);
// The full-screen modes' pointer state from mouse, buttons and keys.
void input_pointer_update(std::uint8_t buttons, std::uint16_t key);
// Menu-like screens take the arrows as Tab and Backspace while on.
void input_menu_mode_on();
void input_menu_mode_off();
// Pointer to (160, 100), the system pointer too when a mouse is present.
void mouse_reset();
// Flips sim_running and pauses or resumes the sound effects.
void input_toggle_pause();
// Sets the sound-effects switch; false when it already had that value.
bool sound_set_enabled(bool on);
// joystick_in_use; flipped only when a joystick is present; cleared; set to
// whether one is present (each presence test rescans the devices).
[[nodiscard]] bool input_joystick_enabled();
void input_toggle_joystick();
void input_joystick_off();
void input_joystick_detect();
// The first held of Up (1), Down (2), Left (4), Right (8), else 0.
[[nodiscard]] std::uint8_t keyboard_arrows();
// True once when joystick button i (0..7) goes down.
bool joystick_button_pressed(std::int32_t i);

// ---- the joystick ----------------------------------------------------------------

// Binds the joystick layer and takes the first device that answers.
bool joystick_open();
// joystick_open, then whether a device was found.
bool joystick_present();
// Releases the joystick layer; no device until the next open.
void joystick_close();
// The bound device has an R (rudder) axis and the extended read; a Z (throttle) axis.
[[nodiscard]] bool joystick_has_rudder();
[[nodiscard]] bool joystick_has_throttle();
// Stores the calibration; a pair with 32768 (never moved) or a value outside
// 0..65535 is kept as not calibrated (-1, -1).
void joystick_set_calibration(std::int32_t min_x, std::int32_t max_x, std::int32_t min_y, std::int32_t max_y,
                              std::int32_t min_t, std::int32_t max_t, std::int32_t min_r, std::int32_t max_r);
// The stored calibration, -1 pairs for axes without one.
void joystick_get_calibration(std::int32_t& min_x, std::int32_t& max_x, std::int32_t& min_y, std::int32_t& max_y,
                              std::int32_t& min_t, std::int32_t& max_t, std::int32_t& min_r, std::int32_t& max_r);
// Raw positions 0..65535 for the calibration screen (32768 without a device).
void joystick_read_axes(std::int32_t& x, std::int32_t& y, std::int32_t& rudder, std::int32_t& throttle);
// Mapped stick -128..127, throttle 1..256, hat 0 (none) or 1..4, rudder.
void joystick_read(std::int16_t& x, std::int16_t& y, std::int16_t& throttle, std::int16_t& hat,
                   std::int16_t& rudder);
// joystick_read with the dead zone on x and y (0 within 39, then quadratic to 127).
void stick_read(std::int16_t& x, std::int16_t& y, std::int16_t& throttle, std::int16_t& hat, std::int16_t& rudder);
// Button i of the last position read.
[[nodiscard]] bool joystick_button(std::int32_t i);
// Maps a raw value of axis 0 (X), 1 (Y), 2 (throttle) or 3 (rudder).
[[nodiscard]] std::int32_t joystick_axis_map(std::int32_t raw, std::int32_t axis);
// The dead zone and curve of one stick value.
[[nodiscard]] std::int16_t stick_dead_zone(std::int16_t v);

// Saves the preferences with the current calibration and joystick switch.
void input_save_preferences();
// Back to the state at load (tests).
void input_reset_for_tests();
