// The sky's and the shadows' pictures: the cloud ceiling of campaign 1
// ("cmp1/cloud.bmp"), the player's shadow ("q17shb.bmp") and the buildings'
// box shadows, loose beside the programs.

#include "demo.h"

#include "g_bitmap.h"
#include "shape_data_writer.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kClear = 0;        // transparent
constexpr std::uint8_t kShadowGrey = 11;  // near black, in the translucent greys

bool write_picture(const fs::path& file, std::int32_t w, std::int32_t h,
                   const std::function<std::uint8_t(std::int32_t, std::int32_t)>& texel, std::string& why) {
  const std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(w, h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *bitmap->pixelAt(x, y) = texel(x, y);
  return write_bmp_file(file, *bitmap, why);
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
  if (!write_bmp_file(dir / "cmp1" / "cloud.bmp", *cloud_picture(), why)) return false;
  if (!write_picture(dir / "q17shb.bmp", 64, 64, aircraft, why)) return false;
  for (const char* name : kBoxShadows)
    if (!write_picture(dir / name, 32, 32, [](std::int32_t, std::int32_t) { return kShadowGrey; }, why)) return false;
  return true;
}
