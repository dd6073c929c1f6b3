#pragma once
// A 256-colour palette with the lookup maps the software renderer uses in
// place of colour arithmetic: shade/haze map and translucency map.

#include <cstddef>
#include <cstdint>
#include <string_view>

class StreamIO;

struct GFXPaletteEntry {
  std::uint8_t red, green, blue, flags;
};
static_assert(sizeof(GFXPaletteEntry) == 4);

class GFXPalette {
 public:
  GFXPalette();
  ~GFXPalette();
  GFXPalette(const GFXPalette&) = delete;
  GFXPalette& operator=(const GFXPalette&) = delete;
  // Takes over the other palette's maps; the other keeps its colours but no maps.
  GFXPalette(GFXPalette&& other) noexcept;
  GFXPalette& operator=(GFXPalette&& other) noexcept;

  // Copies `count` entries in / out.
  void setEntries(const GFXPaletteEntry* in);
  void getEntries(GFXPaletteEntry* out) const;
  // All 256 entries from words 0x00RRGGBB (flags 4); out: blue, green, red, 0 per entry.
  void setRGBQuads(const std::uint32_t* quads);
  void getRGBQuads(std::uint8_t* out) const;

  // New palettes; null when memory runs out or the read fails.
  [[nodiscard]] static GFXPalette* create(const GFXPaletteEntry* entries);
  [[nodiscard]] static GFXPalette* createFromRGBQuads(const std::uint32_t* quads);
  [[nodiscard]] static GFXPalette* load(std::string_view name, std::uint32_t flags = 0);
  [[nodiscard]] static GFXPalette* loadFromStream(StreamIO& s, std::uint32_t flags = 0);

  // Readers: false and no maps on a bad file.
  bool readFile(std::string_view name, std::uint32_t flags = 0);
  bool read(StreamIO& s, std::uint32_t flags = 0);
  // Reads a RIFF "PAL " from the start of a file or after its "RIFF" header.
  bool readRIFF(StreamIO& s);
  // Writers: flags bit 31 writes RIFF; true when the stream's status is 0 afterwards.
  bool save(std::string_view name, std::uint32_t flags = 0) const;
  bool write(StreamIO& s, std::uint32_t flags = 0) const;
  bool writeRIFF(StreamIO& s) const;
  // Size word of the palette record.
  [[nodiscard]] std::int32_t getSaveSize() const;

  // Index (10..244) nearest to colour 0x00BBGGRR; ties go to the lower index.
  [[nodiscard]] std::int32_t nearestColor(std::uint32_t bgr) const;
  [[nodiscard]] std::int32_t getMaxHaze() const { return (1 << hazeBits) - 1; }
  // Sets the haze level (clamped to 0..getMaxHaze); returns the previous one.
  std::int32_t setHazeIndex(std::int32_t level);
  // Sets the translucency level (clamped to 0..L-1); returns the previous one.
  std::int32_t setTranslucencyLevel(std::int32_t level);

  // Installs a shade map of 2^h blocks of 2^s rows (copied from `map`, 2^(s+h+8) bytes).
  bool setShadeMap(std::int32_t s, std::int32_t h, const std::uint8_t* map);
  // Installs a translucency table: levels 1..L-2 of n rows of 256 (copied).
  bool setTranslucencyTable(std::int32_t first, std::int32_t n, std::int32_t levels,
                            const std::uint8_t* table);

  // Map queries. shade map index: (haze << (s+8)) | (shade << 8) | colour.
  [[nodiscard]] const std::uint8_t* getShadeMap() const { return shadeMap; }
  [[nodiscard]] const std::uint8_t* getTranslucencyTable() const { return translucencyTable; }
  // True when level is 1..L-2 and colour c has a row in the current map.
  [[nodiscard]] bool hasTranslucentRow(std::int32_t c) const;
  // Byte drawn for source c over destination d at the current level (needs hasTranslucentRow).
  [[nodiscard]] std::uint8_t translucent(std::int32_t c, std::int32_t d) const {
    return translucencyTable[translucencyOffset + c * 256 + d];
  }
  // Offset from the table start to the current map (may be negative).
  [[nodiscard]] std::ptrdiff_t getTranslucencyOffset() const { return translucencyOffset; }
  [[nodiscard]] bool drawsNothing() const {
    return translucencyLevelCount > 0 && translucencyLevel == translucencyLevelCount - 1;
  }

  std::uint16_t version = 0x300;
  std::uint16_t count = 256;
  GFXPaletteEntry entries[256] = {};
  std::int32_t shadeBits = 0;
  std::int32_t hazeBits = 0;
  std::int32_t hazeIndex = 0;
  std::int32_t translucentFirst = 0;
  std::int32_t translucentCount = 0;
  std::int32_t translucencyLevel = 0;
  std::int32_t translucencyLevelCount = 0;

 private:
  void freeMaps();
  bool allocShadeMap(std::int32_t s, std::int32_t h);
  bool readShadeRecord(StreamIO& s, std::uint32_t size);
  bool readTranslucencyRecord(StreamIO& s, std::uint32_t size);

  std::uint8_t* shadeMap = nullptr;       // aligned to 2^(s+8) inside shadeBlock
  std::uint8_t* shadeBlock = nullptr;     // owned
  std::ptrdiff_t translucencyOffset = 0;  // current map = table + offset
  std::uint8_t* translucencyTable = nullptr;  // owned
  std::size_t translucencySize = 0;
};
