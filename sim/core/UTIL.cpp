/*
 * Formats names and numbers into module-owned strings, runs down the shared delay counter,
 * converts units and loads whole data files. A returned text pointer refers to one of the static
 * strings, so a caller that needs it longer must copy it.
 */
#include "UTIL.h"

#include "MAIN.h"
#include "TIME.h"
#include "filstrm.h"

#include <string>

std::int32_t util_delay = 0;

namespace {

std::string g_extension_name;
std::string g_pad_long;
std::string g_pad_short;

constexpr std::int32_t kLineOpenFailed = 224;
constexpr std::int32_t kLineReadFailed = 226;

// The fill goes in front of a minus sign: -5 at width 4 with '0' gives "00-5".
[[nodiscard]] const char* pad(std::string& buffer, std::int32_t value, std::int32_t width, char fill) {
  buffer = std::to_string(value);
  if (static_cast<std::int32_t>(buffer.size()) < width) {
    buffer.insert(0, static_cast<std::size_t>(width) - buffer.size(), fill);
  }
  return buffer.c_str();
}

}  // namespace

const char* util_set_extension(const char* name, const char* ext) {
  g_extension_name = name;
  const std::size_t dot = g_extension_name.find('.');
  if (dot != std::string::npos) g_extension_name.erase(dot);
  g_extension_name += '.';
  g_extension_name += ext;
  return g_extension_name.c_str();
}

std::uint16_t util_delay_remaining() {
  if (util_delay != 0) {
    // The signed 64-bit difference lets an overshoot show as negative: 5 left with 8 elapsed gives
    // -3, stored as 0.
    const std::int64_t left = std::int64_t{util_delay} - coarse_elapsed();
    util_delay = left < 0 ? 0 : static_cast<std::int32_t>(left);
  }
  return static_cast<std::uint16_t>(util_delay & 0xFFFF);
}

std::int32_t util_distance_units(std::int32_t d) { return d / 1640; }

std::int16_t util_three_fifths(std::int16_t x) { return static_cast<std::int16_t>(std::int32_t{x} * 3 / 5); }

// Angle 0 gives 360, not 0; 16384 gives 270.
std::int32_t util_heading_degrees(std::uint16_t a) { return ((65536 - std::int32_t{a}) * 360) >> 16; }

const char* util_pad_long(std::int32_t value, std::int32_t width, char fill) {
  return pad(g_pad_long, value, width, fill);
}

const char* util_pad_short(std::int16_t value, std::int32_t width, char fill) {
  return pad(g_pad_short, value, width, fill);
}

void util_read_data_file(void* buffer, std::uint32_t count, std::uint32_t size, const char* name) {
  FileRStream stream;
  if (!stream.open(name)) assertvm_fail("UTIL", kLineOpenFailed, name);
  // The product is formed in 64 bits so that an oversized request is refused before the length is
  // narrowed.
  const std::uint64_t bytes = std::uint64_t{count} * size;
  if (bytes > 0xFFFFFFFFu || !stream.read(static_cast<std::uint32_t>(bytes), buffer) ||
      stream.getStatus() != StreamIO::Ok) {
    assertvm_fail("UTIL", kLineReadFailed, name);
  }
  stream.close();
}
