#pragma once
// The demo's models: vehicles, buildings, weapons and effects as small real
// shapes (boxes, wedges, pyramids with lit faces and a few textures), each
// with its material list and the textures it names, and the shapes volume
// that holds them for a mission's shape list.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shape_writer.h"

namespace demomodels {

// A material of a model's ".hml": {type, lighting, flags, palette index, texture name}.
struct Material {
  std::int32_t type;
  std::int32_t lighting;
  std::uint32_t flags;
  std::int32_t paletteIndex;
  std::string texture;
};

struct Model {
  std::string name;  // the stem of its ".hk2" and ".hml"
  shapefile::Shape shape;
  std::vector<Material> materials;
};

// Every demo model by name ("q17", "tank", "truck", "sam", "bunker", "hangar",
// "tower", "building", "missile", "bomb", "shot", "debris", "wreck", "smoke",
// "fire", "box").
[[nodiscard]] std::vector<Model> demo_models();
[[nodiscard]] const Model* find_model(const std::vector<Model>& models, const std::string& name);
// The model named for each index of a mission's shape list of `count`
// entries whose player aircraft sits at `player`.
[[nodiscard]] std::string model_for_index(std::int32_t index, std::int32_t player);

// The ".hml" bytes of a model's materials (one set).
[[nodiscard]] std::vector<std::uint8_t> encode_materials(const std::vector<Material>& materials);
// The BMP bytes of a demo texture ("camo", "brick", "metal", "roof", "skin",
// "smoke", "fire"); empty for another name.
[[nodiscard]] std::vector<std::uint8_t> texture_bmp(const std::string& name);
// The texture names the models use.
[[nodiscard]] std::vector<std::string> texture_names();

// Writes "shapes.vol": every model's ".hk2" and ".hml" and the textures.
bool write_shapes_volume(const std::filesystem::path& path, std::string& why);

}  // namespace demomodels
