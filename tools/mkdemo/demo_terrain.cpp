// The demo world's terrain: a height field of rolling ground, hills to the
// north and west, a ridge under the tank patrol, a valley by the waypoint, a
// river to the south and a flat airfield under the runway, quantised into the
// height table of one root block (256 x 256 squares of 1024, levels 0-6: with
// the scene's origin (-1, -1) it covers world x and y from -65536 to 196608,
// around the missions' objects, which sit 131072 further out than their
// scenario coordinates), with a material list of four textured materials in
// three sets. Written as "cmp1/ted.vol" and, with the same data, "cmp1/lowted.vol".

#include "demo.h"

#include "filstrm.h"
#include "g_bitmap.h"
#include "grid_writer.h"
#include "kr_mat.h"
#include "persist.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kSquares = 256;
constexpr std::int32_t kLevels = 7;  // the coarsest detail is 4 x 4 squares
constexpr std::int32_t kShift = 10;
constexpr std::int32_t kSquareSize = 1 << kShift;
constexpr std::int32_t kWorldOffset = 131072;  // scenario coordinates + this = world coordinates
// Scenario x and y of lattice corner 0: the world's -65536 with origin (-1, -1).
constexpr std::int32_t kWest = -65536 - kWorldOffset;
constexpr std::int32_t kTableBase = -320;
constexpr std::int32_t kTableStep = 16;
constexpr std::int32_t kWaterLevel = -120;

enum Material : std::uint8_t { Grass, Rock, Concrete, Water, MaterialCount };

struct TextureLook {
  const char* name;
  std::uint8_t base, spread;  // palette indices of the demo palette's ramps
};
const TextureLook kTextures[MaterialCount] = {
    {"grass", 124, 12}, {"rock", 18, 16}, {"concrete", 30, 6}, {"water", 174, 10}};
constexpr std::int32_t kSets = 3;
constexpr std::int32_t kTextureSizes[kSets] = {64, 32, 16};

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Distance outside the airfield's rectangle, 0 inside.
double outside_airfield(double x, double y) {
  const double dx = std::max({-3500.0 - x, x - 3500.0, 0.0});
  const double dy = std::max({-5000.0 - y, y - 18000.0, 0.0});
  return std::hypot(dx, dy);
}

double river_distance(double x, double y) { return std::abs(y - (-14000.0 + 2500.0 * std::sin(x / 9000.0))); }

double natural_height(double x, double y) {
  double h = 120 + 110 * std::sin(x / 5200.0) * std::cos(y / 6100.0) + 60 * std::sin((x + y) / 2300.0);
  h += 2600 * smoothstep((y - 26000) / 18000) * (0.7 + 0.3 * std::sin(x / 7000.0));  // hills to the north
  h += 2200 * smoothstep((-22000 - x) / 20000) * (0.8 + 0.2 * std::cos(y / 5000.0));  // hills to the west
  h += 520 * std::exp(-std::pow((x - 30500) / 3200.0, 2)) * smoothstep((y + 6000) / 8000);  // the patrol's ridge
  h -= 260 * std::exp(-std::pow((x - 20000) / 3000.0, 2));  // the waypoint's valley
  const double river = river_distance(x, y);
  if (river < 2500) h = kWaterLevel + (h - kWaterLevel) * smoothstep((river - 500) / 2000);
  return h;
}

double demo_height(double x, double y) {
  const double blend = smoothstep(outside_airfield(x, y) / 3000);
  return natural_height(x, y) * blend;
}

std::uint8_t height_index(double h) {
  return static_cast<std::uint8_t>(std::clamp<long>(std::lround((h - kTableBase) / kTableStep), 0, 254));
}

Material material_at(double x, double y) {
  if (outside_airfield(x, y) == 0) return Concrete;
  const double h = demo_height(x, y);
  if (h <= kWaterLevel + 20) return Water;
  const double slope = std::abs(demo_height(x + 512, y) - demo_height(x - 512, y)) +
                       std::abs(demo_height(x, y + 512) - demo_height(x, y - 512));
  return h > 1600 || slope > 1000 ? Rock : Grass;
}

std::unique_ptr<GFXBitmap> height_bitmap() {
  std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(kSquares, kSquares));
  for (std::int32_t cy = 0; cy < kSquares; ++cy) {
    for (std::int32_t cx = 0; cx < kSquares; ++cx) {
      const double h = demo_height(kWest + cx * kSquareSize, kWest + cy * kSquareSize);
      *bitmap->pixelAt(cx, kSquares - 1 - cy) = height_index(h);  // rows bottom-up
    }
  }
  return bitmap;
}

// Level-0 materials from the ground; each coarser level takes its quad's first square's.
void paint_materials(GridBlock& root) {
  GridDetail& fine = root.detail(0);
  for (std::int32_t y = 0; y < fine.squaresDown(); ++y) {
    for (std::int32_t x = 0; x < fine.squaresAcross(); ++x) {
      fine.ownedSquare(x, y).material =
          material_at(kWest + x * kSquareSize + kSquareSize / 2, kWest + y * kSquareSize + kSquareSize / 2);
    }
  }
  for (std::int32_t i = 1; i < root.detailCount; ++i) {
    GridDetail& d = root.detail(i);
    const GridDetail& finer = root.detail(i - 1);
    for (std::int32_t y = 0; y < d.squaresDown(); ++y) {
      for (std::int32_t x = 0; x < d.squaresAcross(); ++x) d.ownedSquare(x, y).material = finer.square(2 * x, 2 * y).material;
    }
  }
}

bool file_bytes(const fs::path& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

// A stored object's bytes, through a scratch file beside the output.
template <class Write>
bool stored_bytes(const fs::path& scratch, Write write, std::vector<std::uint8_t>& out) {
  bool ok = false;
  {
    FileWStream file;
    ok = file.create(scratch.string()) && write(file) && file.flush();
  }
  ok = ok && file_bytes(scratch, out);
  std::error_code ec;
  fs::remove(scratch, ec);
  return ok && !out.empty();
}

// A noisy tile of the texture's ramp; smaller sets are coarser copies.
std::unique_ptr<GFXBitmap> texture_bitmap(const TextureLook& look, std::int32_t size) {
  std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(size, size));
  std::uint32_t seed = static_cast<std::uint32_t>(look.base) * 2654435761u;
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      seed = seed * 1103515245u + 12345u;
      *bitmap->pixelAt(x, y) = static_cast<std::uint8_t>(look.base + (seed >> 16) % look.spread);
    }
  }
  return bitmap;
}

std::string texture_name(std::int32_t m, std::int32_t set) { return kTextures[m].name + std::to_string(set); }

bool material_entries(const fs::path& scratch, std::vector<GridVolumeEntry>& out, std::string& why) {
  KrMaterialList list(MaterialCount, kSets);
  for (std::int32_t set = 0; set < kSets; ++set) {
    for (std::int32_t m = 0; m < MaterialCount; ++m) {
      KrMaterial& material = *list.getMaterialAt(set * MaterialCount + m);
      material.type = KrMaterial::Texture;
      material.lighting = KrMaterial::Flat;
      material.paletteIndex = kTextures[m].base;
      material.setName(texture_name(m, set));
      const std::unique_ptr<GFXBitmap> bitmap = texture_bitmap(kTextures[m], kTextureSizes[set]);
      GridVolumeEntry entry{0, texture_name(m, set), {}};
      if (!stored_bytes(scratch, [&](StreamIO& s) { return bitmap->write(s); }, entry.bytes)) {
        why = "cannot make the texture " + entry.name;
        return false;
      }
      out.push_back(std::move(entry));
    }
  }
  GridVolumeEntry hml{0, "ted.hml", {}};
  if (!stored_bytes(scratch, [&](StreamIO& s) { return class_store(list, s, nullptr); }, hml.bytes)) {
    why = "cannot make the terrain material list";
    return false;
  }
  out.push_back(std::move(hml));
  return true;
}

}  // namespace

DEMO_WRITER(650, "terrain") {
  const fs::path cmp = dir / "cmp1";
  std::error_code ec;
  fs::create_directories(cmp, ec);
  GridFile file;
  std::int32_t table[256];
  for (std::int32_t i = 0; i < 256; ++i) table[i] = kTableBase + i * kTableStep;
  if (!file.create(kLevels, *height_bitmap())) {
    why = "cannot build the terrain";
    return false;
  }
  file.setShift(kShift);
  file.setHeightTable(table);
  paint_materials(*file.getRoot());
  file.setOrigin({-1, -1});
  std::vector<GridVolumeEntry> named;
  if (!material_entries(cmp / "terrain.tmp", named, why)) return false;
  return write_terrain_volume(file, (cmp / "ted.vol").string(), named, why) &&
         write_terrain_volume(file, (cmp / "lowted.vol").string(), named, why);
}
