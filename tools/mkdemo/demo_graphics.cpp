// The demo's graphics: the application palette, the fonts and the bitmap
// arrays the programs load. Each is written as a loose file (the shell reads
// them from its folder) and also into the resolution volumes the simulator
// opens ("640.vol", "320.vol"), and in each of these the side views' panel
// picture "side.dib" at the volume's width.

#include "demo.h"

#include "demo_volume.h"
#include "gfx_make.h"

#include "memstrm.h"

#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FontFile {
  const char* name;
  gfxmake::FontSpec spec;
};

// Ink colours are indices of the demo palette (10-41 grey ramp, 42+ hue ramps).
const FontFile kFonts[] = {
    {"digital.zft", {1, 41, 1, true, false}},   {"push_dn.zft", {1, 20, 1, true, false}},
    {"push_red.zft", {1, 66, 1, true, false}},  {"push_up.zft", {1, 41, 1, true, false}},
    {"title_lg.zft", {3, 41, 2, true, true}},   {"title_sm.zft", {2, 41, 1, true, false}},
    {"bold.zft", {1, 41, 1, true, true}},       {"4x6.zft", {1, 41, 1, true, false}},
};

struct PieceFile {
  const char* name;
  std::int32_t count, w, h;
  std::uint8_t firstColour;
};

// Placeholder art for the arrays the programs load by name.
const PieceFile kPieces[] = {
    {"pieces.zba", 48, 16, 16, 42}, {"cockpit.zba", 24, 16, 16, 67}, {"outmenu.zba", 2, 32, 16, 117},
    {"smap.zba", 16, 8, 8, 92},     {"stath.zba", 16, 24, 16, 142},
};

struct ResolutionVolume {
  const char* name;
  std::int32_t width;
};
const ResolutionVolume kVolumes[] = {{"640.vol", 640}, {"320.vol", 320}};

bool write_loose_files(const fs::path& dir, std::vector<std::string>& names, std::string& why) {
  const auto palette = gfxmake::make_palette(gfxmake::demo_palette_spec());
  if (!palette || !palette->save((dir / "reserved.pal").string())) {
    why = "cannot write reserved.pal";
    return false;
  }
  names.emplace_back("reserved.pal");
  // The simulator's start palette: the same colours with their shade and haze tables.
  if (!palette->save((dir / "ecp.zpl").string())) {
    why = "cannot write ecp.zpl";
    return false;
  }
  names.emplace_back("ecp.zpl");
  for (const FontFile& f : kFonts) {
    const auto font = gfxmake::make_font(f.spec);
    if (!font || !font->save((dir / f.name).string())) {
      why = std::string("cannot write ") + f.name;
      return false;
    }
    names.emplace_back(f.name);
  }
  for (const PieceFile& p : kPieces) {
    const auto array = gfxmake::make_piece_array(p.count, p.w, p.h, p.firstColour);
    if (!array || !array->save((dir / p.name).string())) {
      why = std::string("cannot write ") + p.name;
      return false;
    }
    names.emplace_back(p.name);
  }
  return true;
}

bool read_back(const fs::path& dir, const std::vector<std::string>& names, std::vector<DemoVolumeEntry>& entries,
               std::string& why) {
  for (const std::string& name : names) {
    std::ifstream in(dir / name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      why = "cannot read back " + name;
      return false;
    }
    entries.push_back({name, std::move(bytes)});
  }
  return true;
}

// The canopy sill seen from the side: a grey rail whose top edge climbs
// towards the nose (the right), a light edge along it and rivets; colour 0
// above the edge is the window the world shows through.
std::unique_ptr<GFXBitmap> side_panel(std::int32_t width) {
  const std::int32_t height = width * 3 / 20;
  std::unique_ptr<GFXBitmap> panel(GFXBitmap::create(width, height));
  for (std::int32_t x = 0; x < width; ++x) {
    const double t = static_cast<double>(x) / width;
    const auto top = static_cast<std::int32_t>(height * (0.6 - 0.45 * t * t));
    for (std::int32_t y = 0; y < height; ++y) {
      std::uint8_t c = 0;
      if (y >= top) c = y < top + height / 24 + 1 ? 34 : static_cast<std::uint8_t>(20 - (y - top) * 6 / height);
      if (y == top + height / 6 && x % (width / 20) == width / 40) c = 12;  // rivets
      *panel->pixelAt(x, y) = c;
    }
  }
  return panel;
}

bool side_panel_entry(std::int32_t width, DemoVolumeEntry& out, std::string& why) {
  const std::unique_ptr<GFXBitmap> panel = side_panel(width);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(width) * static_cast<std::size_t>(width) + 2048);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  if (!panel->write(stream, kWriteBMP)) {
    why = "cannot make side.dib";
    return false;
  }
  block.resize(stream.getPosition());
  out = {"side.dib", std::move(block)};
  return true;
}

}  // namespace

DEMO_WRITER(300, "graphics") {
  std::vector<std::string> names;
  if (!write_loose_files(dir, names, why)) return false;
  std::vector<DemoVolumeEntry> entries;
  if (!read_back(dir, names, entries, why)) return false;
  for (const ResolutionVolume& volume : kVolumes) {
    std::vector<DemoVolumeEntry> with_panel = entries;
    with_panel.emplace_back();
    if (!side_panel_entry(volume.width, with_panel.back(), why)) return false;
    if (!write_stored_volume(dir / volume.name, with_panel, 8, why)) return false;
  }
  return true;
}
