#pragma once
// Writers of the shape library's data files: texture lists (".txl"), texture
// sheet files (".txs") and material lists (".hml"), each through the
// library's own saver, and the demo's texture pictures.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "kr_mat.h"

struct NamedTexture {
  std::string name;  // at most 15 characters: the list's name field
  std::shared_ptr<GFXBitmap> bitmap;  // 8-bit, at most 256 x 256
};

// Places the textures in a fresh texture manager and saves its list or its
// sheets to file (the manager is emptied again afterwards). False with why
// filled when a texture is refused or the file cannot be written.
[[nodiscard]] bool write_texture_list(const std::filesystem::path& file, const std::vector<NamedTexture>& textures,
                                      std::string& why);
[[nodiscard]] bool write_texture_sheets(const std::filesystem::path& file, const std::vector<NamedTexture>& textures,
                                        std::string& why);

// The list as one stored chunk (the ".hml" file's bytes).
[[nodiscard]] std::vector<std::uint8_t> material_list_bytes(const KrMaterialList& list);
[[nodiscard]] bool write_material_list(const std::filesystem::path& file, const KrMaterialList& list,
                                       std::string& why);

// A material of the stored fields.
[[nodiscard]] KrMaterial make_material(std::int32_t type, std::int32_t lighting, std::uint32_t flags,
                                       std::int32_t paletteIndex, const char* name = "");

// A bitmap's bytes as a Windows BMP (how the demo stores texture pictures).
[[nodiscard]] std::vector<std::uint8_t> bitmap_bmp_bytes(GFXBitmap& bitmap);
// The bitmap as a BMP file; false with why filled when it cannot be written.
[[nodiscard]] bool write_bmp_file(const std::filesystem::path& file, GFXBitmap& bitmap, std::string& why);
// The sky's cloud picture (256 x 256, repeating): sky colour 112 with soft
// clouds in the upper greys.
[[nodiscard]] std::unique_ptr<GFXBitmap> cloud_picture();
