/*
 * Saves textures, materials and bitmaps by having the library code them, mostly into a memory
 * block that is cut to the bytes used and then written out. Textures go another way, through the
 * static KrTextureManager, so saving them discards what it held before. The byte-producing
 * functions report failure as an empty vector, which the file writers turn into a reason in why.
 * cloud_picture computes its image from sine waves and needs no input.
 */
#include "shape_data_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "filstrm.h"
#include "kr_tex.h"
#include "memstrm.h"
#include "tool_cli.h"

namespace {

// Copies row by row through pixelAt, so the two bitmaps need not agree on how rows are spaced in
// memory. The result is a raw pointer, null when creation fails.
[[nodiscard]] GFXBitmap* copy_of(const GFXBitmap& source) {
  GFXBitmap* const copy = GFXBitmap::create(source.width, source.height, source.depth);
  if (copy == nullptr) return nullptr;
  for (std::int32_t y = 0; y < source.height; ++y) {
    std::memcpy(copy->pixelAt(0, y), source.pixelAt(0, y), static_cast<std::size_t>(source.width * source.depth / 8));
  }
  return copy;
}

using Saver = bool (*)(std::string_view);

// Shared by both texture writers, which differ only in the saver passed in. The manager gets
// copies, so the caller's shared bitmaps are never handed to it.
bool write_through(const std::filesystem::path& file, const std::vector<NamedTexture>& textures, Saver save,
                   std::string& why) {
  KrTextureManager::destroyAll();
  bool ok = true;
  for (const NamedTexture& t : textures) {
    // The order matters: the null test must come before the bitmap is dereferenced for copying.
    if (t.name.empty() || t.name.size() >= KrTextureManager::kNameSize || t.bitmap == nullptr ||
        KrTextureManager::addTexture(t.name.c_str(), copy_of(*t.bitmap)) == nullptr) {
      why = "texture refused: " + t.name;
      ok = false;
      // Leaves the loop instead of returning, so the manager is still emptied below.
      break;
    }
  }
  if (ok && !save(file.string())) {
    why = "cannot write " + file.string();
    ok = false;
  }
  KrTextureManager::destroyAll();
  return ok;
}

}  // namespace

bool write_texture_list(const std::filesystem::path& file, const std::vector<NamedTexture>& textures,
                        std::string& why) {
  return write_through(file, textures, &KrTextureManager::saveList, why);
}

bool write_texture_sheets(const std::filesystem::path& file, const std::vector<NamedTexture>& textures,
                          std::string& why) {
  return write_through(file, textures, &KrTextureManager::saveSheets, why);
}

std::vector<std::uint8_t> material_list_bytes(const KrMaterialList& list) {
  std::vector<std::uint8_t> block(class_chunk_size(list));
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  if (!class_store(list, stream, nullptr)) return {};
  block.resize(stream.getPosition());
  return block;
}

bool write_material_list(const std::filesystem::path& file, const KrMaterialList& list, std::string& why) {
  const std::vector<std::uint8_t> bytes = material_list_bytes(list);
  FileWStream out;
  // The empty test comes first, so a list that could not be stored does not create or replace the
  // file. The flush counts towards success, and close runs either way.
  const bool ok = !bytes.empty() && out.create(file.string()) &&
                  out.write(static_cast<std::uint32_t>(bytes.size()), bytes.data()) && out.flush();
  out.close();
  if (!ok) why = "cannot write " + file.string();
  return ok;
}

KrMaterial make_material(std::int32_t type, std::int32_t lighting, std::uint32_t flags, std::int32_t paletteIndex,
                         const char* name) {
  KrMaterial m;
  m.type = type;
  m.lighting = lighting;
  m.flags = flags;
  m.paletteIndex = paletteIndex;
  m.setName(name);
  return m;
}

std::vector<std::uint8_t> bitmap_bmp_bytes(GFXBitmap& bitmap) {
  // Room for 8-bit pixels: BMP rows are padded to a multiple of 4 bytes, hence up to 3 more per
  // row, and 4096 covers headers and palette. A 256 x 256 picture gets 260 * 256 + 4096 = 70656
  // bytes.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(bitmap.width + 4) * bitmap.height + 4096);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  if (!bitmap.write(stream, kWriteBMP)) return {};
  block.resize(stream.getPosition());
  return block;
}

bool write_bmp_file(const std::filesystem::path& file, GFXBitmap& bitmap, std::string& why) {
  const std::vector<std::uint8_t> bytes = bitmap_bmp_bytes(bitmap);
  if (bytes.empty()) {
    why = "cannot code " + file.string() + " as a BMP";
    return false;
  }
  return tool::write_file(file.string(), bytes, why);
}

std::unique_ptr<GFXBitmap> cloud_picture() {
  constexpr std::int32_t kSide = 256;
  constexpr std::uint8_t kSky = 112;
  // Waves of whole periods over the side, so the picture repeats without a seam.
  constexpr double k = 2.0 * std::numbers::pi / kSide;
  std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(kSide, kSide));
  for (std::int32_t y = 0; y < kSide; ++y)
    for (std::int32_t x = 0; x < kSide; ++x) {
      const double u = x * k, v = y * k;
      // The factors on u and v must stay whole numbers or the edges no longer meet; 1.7 and 0.5
      // merely shift the waves. Below 0.55 the pixel is sky; above, the index climbs from 33 by 8
      // per unit, so f = 1.05 gives 37, and it stops at 41 from f = 1.55 on.
      const double f = std::sin(u * 2 + std::sin(v * 3)) + std::sin(v * 2 + 1.7) * 0.8 +
                       std::sin((u + v) * 5) * 0.35 + std::sin((u - v) * 7 + 0.5) * 0.2;
      *bitmap->pixelAt(x, y) = f < 0.55 ? kSky : static_cast<std::uint8_t>(std::min(41.0, 33.0 + (f - 0.55) * 8.0));
    }
  return bitmap;
}
