#pragma once
// Diagnostic text on a second, monochrome monitor. The monitor's driver is
// reached through MonoDriver; when no driver is present (the usual case, and
// always on this platform by default) every call returns at once.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// Device control codes of the monitor driver.
inline constexpr std::uint32_t MONO_CODE_ON = 2;
inline constexpr std::uint32_t MONO_CODE_OFF = 3;
inline constexpr std::uint32_t MONO_CODE_BYTE = 4;
inline constexpr std::uint32_t MONO_CODE_PRINT = 7;

// The print request: u16 row, u16 column, u16 length (at most 80), then the
// text, NUL-terminated; 88 bytes, little-endian.
inline constexpr std::size_t MONO_PRINT_REQUEST_SIZE = 88;
inline constexpr std::size_t MONO_MAX_TEXT = 80;
using MonoPrintRequest = std::array<std::uint8_t, MONO_PRINT_REQUEST_SIZE>;

// Builds the print request for `text` at (column, row); longer texts are cut to 80.
[[nodiscard]] MonoPrintRequest mono_make_print_request(std::int32_t column, std::int32_t row,
                                                       const char* text);

// An opened monitor driver. Control requests carry no output buffer.
class MonoDriver {
 public:
  virtual ~MonoDriver() = default;
  virtual void control(std::uint32_t code, std::span<const std::uint8_t> input) = 0;
};

// Opens the driver, or returns null when it is not installed (always here).
[[nodiscard]] std::unique_ptr<MonoDriver> mono_open_driver();

class MonoDevice {
 public:
  // Tries to open the driver; the device stays usable (doing nothing) without it.
  MonoDevice();
  explicit MonoDevice(std::unique_ptr<MonoDriver> driver);

  [[nodiscard]] bool valid() const { return driver_ != nullptr; }
  // Swaps in another driver (a test's fake, or null) and returns the old one.
  std::unique_ptr<MonoDriver> replaceDriver(std::unique_ptr<MonoDriver> driver);

  // Writes text at (column, row), cut to 80 characters.
  void print(std::int32_t column, std::int32_t row, const char* text);
  // Sends one byte to the device.
  void putByte(std::uint8_t byte);
  // Switches the monitor output on or off.
  void enable(bool on);

 private:
  std::unique_ptr<MonoDriver> driver_;
};

// The program's one monitor, opened on first use and closed at exit.
[[nodiscard]] MonoDevice& mono_device();

// The module's free functions, all on mono_device().
void mono_print(std::int32_t column, std::int32_t row, const char* text);
void mono_printf(std::int32_t column, std::int32_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void mono_put_byte(std::uint8_t byte);
void mono_enable(bool on);

// The module's enabled flag, which the print operations do not consult.
// Only the value 1 sets it.
[[nodiscard]] bool mono_is_enabled();
void mono_set_enabled(std::int32_t flag);
