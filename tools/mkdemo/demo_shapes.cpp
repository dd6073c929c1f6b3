// The demo's textures and materials: texture pictures, the texture list each
// mission of campaign 1 loads ("10.txl" to "12.txl") and the material list of
// the demo shape ("box.hml"), added to the shapes volume the missions open.

#include "demo.h"

#include "demo_volume.h"
#include "shape_data_writer.h"
#include "volstrm.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The stone joints repeat every 32 pixels, the rivets and the canvas squares every 16. Both divide
// 64, so these patterns run on across the edge when a texture is tiled; another size should keep
// to multiples of 32.
constexpr std::int32_t kSide = 64;

// Pictures in the demo palette: 10-41 the grey ramp, 42 and on the hue ramps.
std::shared_ptr<GFXBitmap> picture(std::uint8_t (*texel)(std::int32_t x, std::int32_t y)) {
  std::shared_ptr<GFXBitmap> b(GFXBitmap::create(kSide, kSide));
  for (std::int32_t y = 0; y < kSide; ++y)
    for (std::int32_t x = 0; x < kSide; ++x) *b->pixelAt(x, y) = texel(x, y);
  return b;
}

// Odd rows shift their upright joints by half a stone: row 0 has them at x 0 and 32, row 1 at 16
// and 48. The stones take greys 26 to 30 and the mortar a darker 14.
std::uint8_t stone(std::int32_t x, std::int32_t y) {
  const std::int32_t row = y / 16;
  const bool mortar = y % 16 == 0 || (x + (row % 2) * 16) % 32 == 0;
  return static_cast<std::uint8_t>(mortar ? 14 : 26 + ((x * 7 + y * 13) % 5));
}

std::uint8_t metal(std::int32_t x, std::int32_t y) {
  const bool rivet = x % 16 == 3 && y % 16 == 3;
  return static_cast<std::uint8_t>(rivet ? 40 : 30 + (x + y) % 3);
}

std::uint8_t canvas(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) != 0 ? 70 : 74);
}

const char* const kMissionLists[] = {"10.txl", "11.txl", "12.txl"};

std::vector<NamedTexture> demo_textures() {
  return {{"stone.bmp", picture(&stone)}, {"metal.bmp", picture(&metal)}, {"canvas.bmp", picture(&canvas)}};
}

// The box's six faces: textured, palette and RGB materials in one set.
KrMaterialList demo_box_materials() {
  KrMaterialList list(6, 1);
  *list.getMaterialAt(0) = make_material(KrMaterial::Texture, KrMaterial::Flat, 0, 0, "stone.bmp");
  *list.getMaterialAt(1) = make_material(KrMaterial::Texture, KrMaterial::Smooth, 8, 0, "metal.bmp");
  *list.getMaterialAt(2) = make_material(KrMaterial::Texture, KrMaterial::Unlit, KrMaterial::kTransparent, 0,
                                         "canvas.bmp");
  *list.getMaterialAt(3) = make_material(KrMaterial::Palette, KrMaterial::Flat, 0, 30);
  *list.getMaterialAt(4) = make_material(KrMaterial::RGB, KrMaterial::Smooth, 0, 0);
  // The bytes are packed lowest first, 200, 80, 40, which makes 0x2850C8; << binds tighter than |,
  // so no brackets are needed.
  list.getMaterialAt(4)->rgb = 200 | 80 << 8 | 40 << 16;
  *list.getMaterialAt(5) = make_material(KrMaterial::Texture, KrMaterial::Flat, KrMaterial::kPerspective, 0,
                                         "stone.bmp");
  return list;
}

// The buffer iterators leave the stream's state alone, so a full read ends with good() still true.
// A file that can't be opened gives false and an empty out.
bool read_bytes(const fs::path& file, std::vector<std::uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), {});
  return in.good() || in.eof();
}

// The entries already in the volume; ours replace those of the same name.
bool existing_entries(const fs::path& volume_file, std::vector<DemoVolumeEntry>& entries) {
  VolumeRStream volume;
  // A volume that doesn't exist counts as empty, so a new one can be started. One that exists but
  // won't open gives false, since rewriting it would lose its entries.
  if (!volume.openVolume(volume_file.string())) return !fs::exists(volume_file);
  for (const VolumeEntry& e : volume.entries()) {
    if (e.isFree() || e.named == 0) continue;
    const std::string name(volume.entryName(e));
    DemoVolumeEntry entry{name, std::vector<std::uint8_t>(e.size)};
    if (!volume.openByName(name) || (e.size != 0 && !volume.read(e.size, entry.bytes.data()))) return false;
    entries.push_back(std::move(entry));
  }
  return true;
}

// Names are matched with the volume's own comparison and a match is replaced in place, so a
// repeated run doesn't add second copies. New names go to the end.
void put_entry(std::vector<DemoVolumeEntry>& entries, DemoVolumeEntry entry) {
  for (DemoVolumeEntry& e : entries) {
    if (volume_name_compare(e.name, entry.name) == 0) {
      e = std::move(entry);
      return;
    }
  }
  entries.push_back(std::move(entry));
}

}  // namespace

// Reads the whole volume into memory, changes the entries and writes it anew, so the models stored
// at rank 650 are carried over. The stream in existing_entries is gone by the time the file is
// rewritten.
DEMO_WRITER(750, "shapes") {
  const fs::path volume_file = dir / "shapes.vol";
  std::vector<DemoVolumeEntry> entries;
  if (!existing_entries(volume_file, entries)) {
    why = "cannot read " + volume_file.string();
    return false;
  }
  const std::vector<NamedTexture> textures = demo_textures();
  for (const NamedTexture& t : textures) {
    put_entry(entries, {t.name, bitmap_bmp_bytes(*t.bitmap)});
  }
  // write_texture_list writes to a path, so the list goes through a scratch file to get at its
  // bytes. The same bytes are then stored under all three mission names.
  const fs::path scratch = dir / "demo_shapes.txl";
  std::vector<std::uint8_t> list;
  if (!write_texture_list(scratch, textures, why) || !read_bytes(scratch, list)) return false;
  std::error_code ec;
  fs::remove(scratch, ec);
  for (const char* name : kMissionLists) put_entry(entries, {name, list});
  put_entry(entries, {"box.hml", material_list_bytes(demo_box_materials())});
  return write_stored_volume(volume_file, entries, 8, why);
}
