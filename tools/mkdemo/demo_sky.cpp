// The sky's and the shadows' pictures: the cloud ceiling of campaign 1
// ("cmp1/cloud.bmp", repeating every 256 texels), the player's shadow
// ("q17shb.bmp") and the buildings' box shadows, loose beside the programs.

#include "demo.h"

#include "g_bitmap.h"
#include "shape_data_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kSky = 112;        // the sky colour
constexpr std::uint8_t kClear = 0;        // transparent
constexpr std::uint8_t kShadowGrey = 11;  // near black, in the translucent greys

bool write_picture(const fs::path& file, std::int32_t w, std::int32_t h,
                   const std::function<std::uint8_t(std::int32_t, std::int32_t)>& texel, std::string& why) {
  const std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(w, h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *bitmap->pixelAt(x, y) = texel(x, y);
  const std::vector<std::uint8_t> bytes = bitmap_bmp_bytes(*bitmap);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.empty() || !out) {
    why = "cannot write " + file.string();
    return false;
  }
  return true;
}

// Soft clouds on the sky colour: waves of whole periods over 256 texels, so
// the picture repeats without a seam.
std::uint8_t cloud(std::int32_t x, std::int32_t y) {
  constexpr double k = 2.0 * std::numbers::pi / 256.0;
  const double u = x * k, v = y * k;
  const double f = std::sin(u * 2 + std::sin(v * 3)) + std::sin(v * 2 + 1.7) * 0.8 + std::sin((u + v) * 5) * 0.35 +
                   std::sin((u - v) * 7 + 0.5) * 0.2;
  if (f < 0.55) return kSky;
  return static_cast<std::uint8_t>(std::min(41.0, 33.0 + (f - 0.55) * 8.0));  // the upper greys, to white
}

// A top-down aircraft, nose at the top row.
std::uint8_t aircraft(std::int32_t x, std::int32_t y) {
  const std::int32_t dx = std::abs(x - 32);
  const bool fuselage = dx <= 3 && y >= 4 && y <= 60;
  const bool wing = y >= 22 && y <= 34 && dx <= 30 - (y - 22);
  const bool tail = y >= 52 && y <= 58 && dx <= 12;
  return fuselage || wing || tail ? kShadowGrey : kClear;
}

const char* const kBoxShadows[] = {"shadowb.bmp", "arrayb.bmp", "powerb.bmp", "guardb.bmp", "oilderb.bmp", "grdtowb.bmp"};

}  // namespace

DEMO_WRITER(760, "sky") {
  std::error_code ec;
  fs::create_directories(dir / "cmp1", ec);
  if (!write_picture(dir / "cmp1" / "cloud.bmp", 256, 256, cloud, why)) return false;
  if (!write_picture(dir / "q17shb.bmp", 64, 64, aircraft, why)) return false;
  for (const char* name : kBoxShadows)
    if (!write_picture(dir / name, 32, 32, [](std::int32_t, std::int32_t) { return kShadowGrey; }, why)) return false;
  return true;
}
