#pragma once
// Materials say how a face is filled (nothing, a palette colour, an RGB
// colour resolved to the palette, or a rectangle of a texture sheet), how it
// is lit, and whether a texture is see-through, translucent or drawn with
// perspective. A prepared material has its render mode (1..9) for the draw
// layer. Material lists hold a shape's or the terrain's materials in sets.
// Stored classes 20:31 and 20:30; ".hml" files hold one list.

#include <cstdint>
#include <string_view>

#include "kr_tex.h"
#include "persist.h"

class GFXBitmap;
class GFXPalette;
class KrRenderInterface;
struct GFXTexCoord;

// A face's texture coordinate, nominally 0..1.
struct KrTexCoord {
  float s;
  float t;
};
static_assert(sizeof(KrTexCoord) == 8);

inline constexpr std::uint32_t KR_MATERIAL_ID = class_id(20, 31);
inline constexpr std::uint32_t KR_MATERIAL_LIST_ID = class_id(20, 30);

class KrMaterial : public ClassItem {
 public:
  enum Type : std::int32_t { Null = 0, Palette = 1, RGB = 2, Texture = 3 };
  enum Lighting : std::int32_t { Unlit = 0, Flat = 1, Smooth = 2 };
  // Flag bits.
  static constexpr std::uint32_t kTransparent = 1;
  static constexpr std::uint32_t kTranslucent = 2;
  static constexpr std::uint32_t kPerspective = 4;
  static constexpr std::uint32_t kOrientationMask = 0x38;  // eight UV orientations
  static constexpr std::size_t kNameSize = 20;
  // No mapping selected (not prepared, or not a texture).
  static constexpr std::int32_t kNoMapping = -1;

  KrMaterial();
  // Copies the stored fields; the copy is not prepared.
  KrMaterial(const KrMaterial& other);
  KrMaterial& operator=(const KrMaterial& other);
  ~KrMaterial() override;

  // Preparations nest; only the first does the work: colours resolved (the
  // given palette, else the current render interface's), the texture fetched
  // by name, the render mode chosen. A texture that cannot be found, or a type
  // or lighting out of range, gives mode 0 (drawn as nothing).
  void prepare(const GFXPalette* palette);
  // Undoes one preparation; the last gives the texture back.
  void release();
  // Becomes a texture material on the named bitmap, prepared once (what it
  // held before given up).
  void prepareTexture(std::string_view bitmap);
  // An RGB material takes the interface surface's nearest colour and becomes a palette one.
  void resolveRGB(const KrRenderInterface& ri);
  // Sheet texels of a face coordinate, through the prepared orientation.
  void mapUV(const KrTexCoord& in, GFXTexCoord& out) const;
  // The sheet of the prepared texture, or null.
  [[nodiscard]] const GFXBitmap* getTextureBitmap() const;

  [[nodiscard]] std::int32_t getRenderMode() const { return renderMode; }
  [[nodiscard]] std::int32_t getPrepareCount() const { return prepareCount; }
  [[nodiscard]] const KrTextureManager::MapDef* getTexture() const { return texture; }
  [[nodiscard]] std::int32_t getMapping() const { return mapping; }
  [[nodiscard]] const char* getName() const { return name; }
  // Sets the texture name (cut to 19 characters).
  void setName(std::string_view text);
  // Sets or clears perspective drawing (kPerspective) and chooses the render
  // mode again; the terrain switches it by distance.
  void setPerspective(bool on);

  std::uint32_t getClassId() const override { return KR_MATERIAL_ID; }
  std::uint32_t getStoredSize() const override;
  std::uint32_t getMemorySize() const override { return sizeof(KrMaterial); }
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;

  // Stored fields.
  std::int32_t type = Null;
  std::int32_t wordA = 0;  // kept and written back, not interpreted
  std::int32_t lighting = Unlit;
  std::int32_t wordB = 0;  // kept and written back, not interpreted
  std::int32_t paletteIndex = 0;
  std::uint32_t rgb = 0;  // byte 0 red, 1 green, 2 blue
  std::uint32_t flags = 0;

 private:
  void setRenderMode();
  void unprepare();

  std::uint8_t prepareCount = 0;
  KrTextureManager::MapDef* texture = nullptr;
  std::int32_t renderMode = 0;
  std::int32_t mapping = kNoMapping;
  char name[kNameSize] = {};
};

class KrMaterialList : public ClassItem {
 public:
  KrMaterialList() = default;
  // count materials per set, `sets` sets of default materials.
  KrMaterialList(std::int32_t count, std::int32_t sets);
  // Copies every set's materials (unprepared); the copy's current set is 0.
  KrMaterialList(const KrMaterialList& other);
  KrMaterialList& operator=(const KrMaterialList&) = delete;
  ~KrMaterialList() override;

  // Faces then use set s (ignored when s is not a set of this list).
  void setCurrentSet(std::int32_t s);
  [[nodiscard]] std::int32_t getCurrentSet() const { return currentSet; }
  [[nodiscard]] std::int32_t getCount() const { return fnMaterials; }
  [[nodiscard]] std::int32_t getSetCount() const { return setCount; }
  // Face material m of the current set; null when m is out of range.
  [[nodiscard]] KrMaterial* getMaterial(std::int32_t m) const;
  // Material i of the whole array (set after set); null when out of range.
  [[nodiscard]] KrMaterial* getMaterialAt(std::int32_t i) const;

  void prepare(const GFXPalette* palette);
  void release();
  void resolveRGB(const KrRenderInterface& ri);

  std::uint32_t getClassId() const override { return KR_MATERIAL_LIST_ID; }
  std::uint32_t getStoredSize() const override;
  std::uint32_t getMemorySize() const override;
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;

 private:
  [[nodiscard]] std::int32_t total() const { return fnMaterials * setCount; }
  void destroyMaterials();

  std::int32_t fnMaterials = 0;
  std::int32_t setCount = 1;
  KrMaterial** materials = nullptr;
  std::int32_t currentSet = 0;
  std::int32_t firstIndex = 0;
};

// Loads the one material list of a ".hml" file (found in its folder, or on
// the search path for a bare name) and prepares it; null when the file is
// missing or holds no material list.
[[nodiscard]] KrMaterialList* kr_load_material_list(std::string_view fileName, const GFXPalette* palette);
