#pragma once
// The texture manager: every texture is copied into a rectangle of a shared
// 256 x 256 sheet of 8-bit texels (the rasterizer reads 256-wide textures),
// kept by name with a reference count. Texture lists (".txl": names and
// places, bitmaps loaded by name) and sheet files (".txs": the texels
// themselves) load and save whole sets.

#include <cstdint>
#include <string_view>

class GFXBitmap;

class KrTextureManager {
 public:
  static constexpr std::int32_t kSheetSize = 256;
  static constexpr std::int32_t kMaxMaps = 3000;
  // Most sheets one list or sheet file may create.
  static constexpr std::int32_t kMaxFileSheets = 256;
  static constexpr std::size_t kNameSize = 16;

  struct Sheet;

  // One placed texture.
  struct MapDef {
    std::int32_t refCount = 1;
    GFXBitmap* bitmap = nullptr;       // view of its rectangle of the sheet (owned)
    GFXBitmap* sheetBitmap = nullptr;  // not owned
    float x = 0, y = 0, w = 0, h = 0;  // the rectangle on the sheet, texels
    MapDef* next = nullptr;            // next on the same sheet
    Sheet* sheet = nullptr;            // the sheet holding it
  };

  struct Row {
    std::int32_t start;
    std::int32_t length;
  };

  struct Sheet {
    Row rows[kSheetSize];  // the one free interval of each row
    MapDef* maps = nullptr;  // newest first
    GFXBitmap* bitmap = nullptr;  // 256 x 256, owned
    std::int32_t used = 0;  // texels
    Sheet* next = nullptr;
  };

  // The texture called name, its count raised: from the dictionary, else
  // bitmap (or, when null, the bitmap loaded by name through the library's
  // resource search) placed on a sheet. The bitmap is always destroyed.
  // Null when nothing can be loaded or the bitmap is not 8-bit of at most 256 x 256.
  [[nodiscard]] static MapDef* getTexture(const char* name, GFXBitmap* bitmap);
  // Registers bitmap under name without holding it (count 0 when new).
  static MapDef* addTexture(const char* name, GFXBitmap* bitmap);
  // Drops the name at once; the rectangle goes when the last holder lets go,
  // and the sheet is free again when its last texture goes.
  static void releaseTexture(MapDef* map);

  // Formats below. A name whose last component has no '.' gets ".txl" or
  // ".txs". Loaders open through the resource search with the name's folder
  // on the search path; false (nothing loaded) on a missing or bad file.
  static bool loadList(std::string_view fileName);
  static bool saveList(std::string_view fileName);
  static bool loadSheets(std::string_view fileName);
  static bool saveSheets(std::string_view fileName);

  // Destroys every sheet and texture and forgets every name (program end, tests).
  static void destroyAll();

  [[nodiscard]] static std::int32_t sheetCount();
  // The chain's head (the newest sheet, or the first of the last file loaded).
  [[nodiscard]] static Sheet* firstSheet();
  // The dictionary's entry for name, or null; the count is not touched.
  [[nodiscard]] static MapDef* find(const char* name);
  // The name a texture is held under, or null once it was released.
  [[nodiscard]] static const char* nameOf(const MapDef* map);
  [[nodiscard]] static std::int32_t nameCount();
};
