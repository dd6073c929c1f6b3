/*
 * Builds the demo's models from box, wedge and pyramid meshes and packs them into one volume. Each
 * model function pairs its meshes with a material list, and the small arrays handed to the meshes
 * hold positions in that list, so the two must change together. Textured materials carry a name
 * that make_texture paints as a 16 x 16 bitmap of palette indices. model_for_index stands apart
 * and turns a shape index into a model name.
 */
#include "demo_models.h"

#include <memory>

#include "g_bitmap.h"
#include "kr_mat.h"
#include "kr_part.h"
#include "shape_data_writer.h"
#include "shape_models.h"
#include "volstrm.h"

namespace demomodels {

namespace {

using shapefile::Part;
using shapefile::Shape;

// Palette ramps of the demo palette: 42 + 25 * hue + brightness (0..24).
constexpr std::int32_t ramp(std::int32_t hue, std::int32_t brightness) { return 42 + 25 * hue + brightness; }
// Brightness is not range checked, so 25 would land on the next hue: ramp(kRed, 25) and
// ramp(kOrange, 0) are both 67. The kBrown ramp ends highest, at 42 + 175 + 24 = 241, which still
// fits a byte.
constexpr std::int32_t kRed = 0, kOrange = 1, kYellow = 2, kGreen = 3, kTeal = 4, kBlue = 5, kBrown = 7;
constexpr std::int32_t grey(std::int32_t level) { return 10 + level; }  // 0..31

constexpr std::int32_t kPalette = KrMaterial::Palette, kTexture = KrMaterial::Texture;
constexpr std::int32_t kFlat = KrMaterial::Flat, kSmooth = KrMaterial::Smooth, kUnlit = KrMaterial::Unlit;

Material colour(std::int32_t index, std::int32_t lighting = kFlat) { return {kPalette, lighting, 0, index, ""}; }
Material texture(const std::string& name, std::int32_t lighting = kFlat, std::uint32_t flags = 0) {
  return {kTexture, lighting, flags, 0, name};
}

using M6 = std::int16_t[6];

// A tracked vehicle: a camouflaged hull and a turret with a barrel.
Model tank() {
  // The pieces meet on shared planes: hull top and turret underside are both z 40, and the barrel
  // starts at y 35 where the turret ends.
  const M6 hull = {1, 0, 0, 0, 0, 0}, turret = {1, 0, 0, 0, 0, 0}, barrel = {2, 2, 2, 2, 2, 2};
  return {"tank",
          shapefile::shape_of({shapefile::wedge_mesh(1, {-60, -90, 0}, {60, 90, 40}, 30, hull),
                               shapefile::box_mesh(2, {-35, -30, 40}, {35, 35, 65}, turret),
                               shapefile::box_mesh(3, {-5, 35, 48}, {5, 120, 58}, barrel)}),
          {texture("camo"), colour(ramp(kBrown, 6)), colour(grey(8))}};
}

Model truck() {
  const M6 cab = {2, 0, 1, 0, 0, 0}, bed = {2, 0, 0, 0, 0, 0};
  return {"truck",
          shapefile::shape_of({shapefile::wedge_mesh(1, {-40, 30, 0}, {40, 90, 70}, 45, cab),
                               shapefile::box_mesh(2, {-42, -90, 0}, {42, 30, 60}, bed)}),
          {colour(ramp(kGreen, 10)), colour(ramp(kTeal, 20), kSmooth), colour(grey(6))}};
}

Model sam() {
  const M6 base = {0, 0, 0, 0, 0, 0}, rail = {1, 1, 1, 1, 1, 1};
  const std::int16_t nose[5] = {2, 2, 2, 2, 2};
  return {"sam",
          shapefile::shape_of({shapefile::box_mesh(1, {-50, -50, 0}, {50, 50, 30}, base),
                               shapefile::box_mesh(2, {-8, -60, 30}, {8, 50, 46}, rail),
                               shapefile::pyramid_mesh(3, {-8, 50, 30}, {8, 66, 46}, nose)}),
          {texture("camo"), colour(grey(20)), colour(ramp(kRed, 20))}};
}

Model bunker() {
  const std::int16_t sides[5] = {0, 1, 1, 1, 1};
  return {"bunker", shapefile::shape_of({shapefile::pyramid_mesh(1, {-150, -150, 0}, {150, 150, 120}, sides)}),
          {colour(grey(4)), texture("brick")}};
}

// One level of detail holding the parts: the simulator gives each part of
// the level that stands on the ground a box shadow.
Part detail_of(std::vector<Part> parts) {
  // The base must be taken before the parts are moved away on the next line. The level and the
  // detail around it share it.
  const shapefile::Base base = shapefile::enclosing_base(0, parts);
  Part level = shapefile::part_list(base, std::move(parts));
  Part detail = shapefile::part_list(base, {std::move(level)});
  detail.classId = KR_CLASS_DETAIL_PART;
  detail.thresholds = {0};
  return detail;
}

// size holds half the width and depth but the full wall height. The hangar's {300, 200, 180} gives
// walls from -300 to 300 and -200 to 200, rising to 180, and a roof from 180 to 180 + 90 = 270.
Model building(const std::string& name, const IntPoint3& size, const char* wall) {
  const M6 walls = {0, 2, 1, 1, 1, 1};
  const std::int16_t roof[5] = {0, 2, 2, 2, 2};
  return {name,
          shapefile::shape_of({detail_of({shapefile::box_mesh(1, {-size.x, -size.y, 0}, {size.x, size.y, size.z}, walls),
                                          shapefile::pyramid_mesh(2, {-size.x, -size.y, size.z},
                                                                  {size.x, size.y, size.z + size.z / 2}, roof)})}),
          {colour(grey(3)), texture(wall), texture("roof")}};
}

Model tower() {
  const M6 legs = {0, 0, 1, 1, 1, 1}, hut = {0, 2, 2, 2, 2, 2};
  return {"tower",
          shapefile::shape_of({shapefile::box_mesh(1, {-20, -20, 0}, {20, 20, 300}, legs),
                               shapefile::box_mesh(2, {-60, -60, 300}, {60, 60, 380}, hut)}),
          {colour(grey(3)), texture("metal"), colour(ramp(kBrown, 14))}};
}

// The player aircraft: a wedge fuselage, wings, a fin and a nose cone.
Model q17() {
  const M6 body = {0, 0, 0, 0, 0, 0}, wing = {1, 1, 1, 1, 1, 1}, canopy = {2, 2, 2, 2, 2, 2};
  const std::int16_t nose[5] = {0, 0, 0, 0, 0};
  return {"q17",
          shapefile::shape_of({shapefile::wedge_mesh(1, {-40, -300, -30}, {40, 200, 50}, 10, body),
                               shapefile::box_mesh(2, {-400, -80, -10}, {400, 60, 6}, wing),
                               shapefile::box_mesh(3, {-5, -300, 50}, {5, -200, 160}, wing),
                               shapefile::box_mesh(4, {-25, 60, 20}, {25, 160, 60}, canopy),
                               shapefile::pyramid_mesh(5, {-40, 200, -30}, {40, 280, 10}, nose)}),
          {texture("skin"), colour(ramp(kTeal, 12), kSmooth), colour(ramp(kBlue, 22), kSmooth)}};
}

Model missile() {
  const M6 body = {0, 0, 0, 0, 0, 0};
  const std::int16_t nose[5] = {1, 1, 1, 1, 1};
  return {"missile",
          shapefile::shape_of({shapefile::box_mesh(1, {-6, -60, -6}, {6, 40, 6}, body),
                               shapefile::pyramid_mesh(2, {-6, 40, -6}, {6, 70, 6}, nose)}),
          {colour(grey(26), kSmooth), colour(ramp(kRed, 18))}};
}

Model bomb() {
  const M6 body = {0, 0, 0, 0, 0, 0};
  return {"bomb", shapefile::shape_of({shapefile::box_mesh(1, {-10, -40, -10}, {10, 40, 10}, body)}),
          {colour(ramp(kGreen, 6), kSmooth)}};
}

Model shot() {
  const M6 tracer = {0, 0, 0, 0, 0, 0};
  return {"shot", shapefile::shape_of({shapefile::box_mesh(1, {-2, -20, -2}, {2, 20, 2}, tracer)}),
          {colour(ramp(kYellow, 24), kUnlit)}};
}

Model debris() {
  const std::int16_t sides[5] = {0, 0, 0, 0, 0};
  return {"debris", shapefile::shape_of({shapefile::pyramid_mesh(1, {-15, -15, 0}, {15, 15, 20}, sides)}),
          {colour(grey(5))}};
}

Model wreck() {
  const M6 hull = {0, 0, 0, 0, 0, 0};
  return {"wreck", shapefile::shape_of({shapefile::wedge_mesh(1, {-60, -90, 0}, {60, 90, 30}, 15, hull)}),
          {colour(grey(2))}};
}

// A camera-facing sprite of a texture with see-through texel 0.
Model sprite(const std::string& name, std::int32_t scale) {
  Part frame;
  frame.classId = 0x0014006E;
  // scale is 16.16 fixed point, and the shift drops its fraction. For smoke, 0x40000 gives 4, so
  // the radius is 128 and the centre stands at z 32, half the height of a 16-texel texture at that
  // scale.
  frame.base.radius = (scale >> 16) * 32;
  frame.base.centre.set(0, 0, (scale >> 16) * 8);
  frame.mat = 0;
  frame.xOffset = 8;
  frame.yOffset = 16;
  frame.scale = scale;
  frame.squish = 1;
  return {name, shapefile::shape_of({frame}), {texture(name, kUnlit, KrMaterial::kTransparent)}};
}

Model plain_box() {
  const M6 faces = {0, 0, 0, 0, 0, 0};
  return {"box", shapefile::shape_of({shapefile::box_mesh(1, {-50, -50, 0}, {50, 50, 100}, faces)}),
          {colour(ramp(kOrange, 16))}};
}

std::unique_ptr<GFXBitmap> make_texture(const std::string& name) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(16, 16));
  const auto set = [&](auto f) {
    for (std::int32_t y = 0; y < 16; ++y)
      for (std::int32_t x = 0; x < 16; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(f(x, y));
  };
  // Each branch maps a texel to a palette index. In camo, (0, 0) sums to 0 and is brown, while (4,
  // 0) sums to 1 and is green. Brick shifts its joints by 4 from course to course: x 0 and 8 in
  // rows 1 to 3, x 4 and 12 in rows 5 to 7. Smoke and fire return 0 outside a disc, the
  // see-through texel of their sprites, and their inner colours start at 24 and 81, so nothing
  // inside the disc turns see-through.
  if (name == "camo") set([](int x, int y) { return ((x / 4 + y / 3) % 3 == 0) ? ramp(kBrown, 10) : ramp(kGreen, 9); });
  else if (name == "brick") set([](int x, int y) { return (y % 4 == 0 || (x + (y / 4) * 4) % 8 == 0) ? grey(22) : ramp(kRed, 12); });
  else if (name == "metal") set([](int x, int y) { return (x % 8 == 0 || y % 8 == 0) ? grey(12) : grey(18); });
  else if (name == "roof") set([](int, int y) { return y % 3 == 0 ? ramp(kRed, 8) : ramp(kRed, 14); });
  else if (name == "skin") set([](int x, int y) { return (x + y) % 8 < 4 ? grey(16) : grey(20); });
  else if (name == "smoke") set([](int x, int y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 49 ? grey(14 + (x + y) % 6) : 0; });
  else if (name == "fire") set([](int x, int y) { return (x - 8) * (x - 8) + (y - 9) * (y - 9) < 40 ? ramp(kOrange, 14 + (x * y) % 10) : 0; });
  else return nullptr;
  return b;
}

}  // namespace

std::vector<Model> demo_models() {
  return {q17(), tank(), truck(), sam(), bunker(), building("hangar", {300, 200, 180}, "metal"),
          tower(), building("building", {120, 120, 160}, "brick"), missile(), bomb(), shot(), debris(), wreck(),
          sprite("smoke", 0x40000), sprite("fire", 0x30000), plain_box()};
}

// The result points into the caller's vector, which must outlive it and stay unchanged. Null means
// that no model has the name.
const Model* find_model(const std::vector<Model>& models, const std::string& name) {
  for (const Model& m : models)
    if (m.name == name) return &m;
  return nullptr;
}

std::string model_for_index(std::int32_t index, std::int32_t player) {
  if (index == player) return "q17";
  const std::int32_t offset = index - player;
  if (offset < 0) {
    // Fixed places win over the cycle below: index 7 is a hangar though 7 % 4 would pick a
    // building. They count only below the player's index, so with the player at 5, index 7 has
    // offset 2 and is a bomb.
    switch (index) {
      case 0: case 1: return "building";
      case 2: return "bunker";
      case 7: return "hangar";
      case 11: return "tower";
      default: break;
    }
    // index % 4 is used as a subscript, so index must not be negative.
    static const char* const kVehicles[4] = {"tank", "truck", "sam", "building"};
    return kVehicles[index % 4];
  }
  // Offset 0 has returned above, so this covers 1 to 12. The tests after it rely on their order,
  // each range starting where the last ended: 13 is the first weapon in flight, 27 the first
  // debris, 48 the first wreck, 79 the first shot. From 113 on, odd offsets are fire and even ones
  // smoke.
  if (offset <= 12) return offset % 2 == 0 ? "bomb" : "missile";  // the stores
  if (offset < 27) return "missile";                               // weapons in flight
  if (offset < 48) return "debris";
  if (offset < 79) return "wreck";
  if (offset < 113) return "shot";
  return offset % 2 == 0 ? "smoke" : "fire";
}

std::vector<std::uint8_t> encode_materials(const std::vector<Material>& materials) {
  KrMaterialList list(static_cast<std::int32_t>(materials.size()), 1);
  for (std::size_t i = 0; i < materials.size(); ++i) {
    const Material& m = materials[i];
    *list.getMaterialAt(static_cast<std::int32_t>(i)) =
        make_material(m.type, m.lighting, m.flags, m.paletteIndex, m.texture.c_str());
  }
  return material_list_bytes(list);
}

// Each name needs a branch in make_texture, since an unknown one yields empty bytes, and a texture
// that a material names must be listed here to reach the volume.
std::vector<std::string> texture_names() { return {"camo", "brick", "metal", "roof", "skin", "smoke", "fire"}; }

std::vector<std::uint8_t> texture_bmp(const std::string& name) {
  const std::unique_ptr<GFXBitmap> b = make_texture(name);
  return b != nullptr ? bitmap_bmp_bytes(*b) : std::vector<std::uint8_t>{};
}

bool write_shapes_volume(const std::filesystem::path& path, std::string& why) {
  const std::vector<Model> models = demo_models();
  const std::vector<std::string> textures = texture_names();
  VolumeRWStream volume;
  // Two entries per model, one per texture and 4 spare: 2 * 16 + 7 + 4 = 43 slots for 39 entries.
  bool ok = volume.createVolume(path.string(), static_cast<std::uint32_t>(2 * models.size() + textures.size() + 4), 4096);
  for (const Model& m : models) {
    ok = ok && volume.addBytesByName(m.name + ".hk2", VolumeStored, shapefile::encode_shape(m.shape));
    ok = ok && volume.addBytesByName(m.name + ".hml", VolumeStored, encode_materials(m.materials));
  }
  // Textures go in under their bare names, just as the materials spell them.
  for (const std::string& t : textures) ok = ok && volume.addBytesByName(t, VolumeStored, texture_bmp(t));
  // closeVolume stands first so that it runs even after a failed step; with ok on the left it
  // would be skipped.
  ok = volume.closeVolume() && ok;
  if (!ok) why = "cannot write " + path.string();
  return ok;
}

}  // namespace demomodels
