/*
 * Sends text, single bytes and on/off codes to a monochrome display driver through one lazily
 * created device. The free functions forward to that device, whose methods do nothing while it is
 * not valid.
 */
#include "monodev.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool enabled_flag = false;

// Low byte first: 300 is stored as 2C 01.
void put_u16(MonoPrintRequest& request, std::size_t at, std::uint32_t value) {
  request[at] = static_cast<std::uint8_t>(value & 0xFF);
  request[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

// The row precedes the column in the request, the reverse of the parameters. Row 2, column 10,
// "Hi" becomes 02 00 0A 00 02 00 48 69. Text stops at MONO_MAX_TEXT, and null text gives length 0.
MonoPrintRequest mono_make_print_request(std::int32_t column, std::int32_t row, const char* text) {
  MonoPrintRequest request{};
  std::size_t length = 0;
  while (text != nullptr && length < MONO_MAX_TEXT && text[length] != '\0') ++length;
  put_u16(request, 0, static_cast<std::uint32_t>(row));
  put_u16(request, 2, static_cast<std::uint32_t>(column));
  put_u16(request, 4, static_cast<std::uint32_t>(length));
  if (length > 0) std::memcpy(request.data() + 6, text, length);
  return request;
}

// No monitor driver exists for this platform: the device is always absent.
std::unique_ptr<MonoDriver> mono_open_driver() { return nullptr; }

MonoDevice::MonoDevice() : driver_(mono_open_driver()) {}

MonoDevice::MonoDevice(std::unique_ptr<MonoDriver> driver) : driver_(std::move(driver)) {}

// After the swap the parameter holds the former driver, so ownership of it passes to the caller.
std::unique_ptr<MonoDriver> MonoDevice::replaceDriver(std::unique_ptr<MonoDriver> driver) {
  driver_.swap(driver);
  return driver;
}

void MonoDevice::print(std::int32_t column, std::int32_t row, const char* text) {
  if (!valid()) return;
  const MonoPrintRequest request = mono_make_print_request(column, row, text);
  driver_->control(MONO_CODE_PRINT, request);
}

void MonoDevice::putByte(std::uint8_t byte) {
  if (!valid()) return;
  driver_->control(MONO_CODE_BYTE, std::span<const std::uint8_t>(&byte, 1));
}

void MonoDevice::enable(bool on) {
  if (!valid()) return;
  driver_->control(on ? MONO_CODE_ON : MONO_CODE_OFF, {});
}

MonoDevice& mono_device() {
  static MonoDevice device;
  return device;
}

void mono_print(std::int32_t column, std::int32_t row, const char* text) {
  mono_device().print(column, row, text);
}

void mono_printf(std::int32_t column, std::int32_t row, const char* format, ...) {
  // Checked first to skip formatting when nothing would be shown.
  if (!mono_device().valid()) return;
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  // Output longer than 255 characters is cut and still terminated.
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  mono_device().print(column, row, buffer);
}

void mono_put_byte(std::uint8_t byte) { mono_device().putByte(byte); }

void mono_enable(bool on) { mono_device().enable(on); }

bool mono_is_enabled() { return enabled_flag; }

// Exactly 1 switches the flag on; any other value, 2 included, switches it off. No code goes to
// the driver, unlike mono_enable.
void mono_set_enabled(std::int32_t flag) { enabled_flag = flag == 1; }
