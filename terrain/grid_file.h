#pragma once
// The terrain database: a quadtree of square height grids in one terrain
// volume. Blocks hold detail levels of 2x2 quads of squares; a square is a
// leaf, subdivided (continues one level finer), a link to another block or a
// hole. Blocks load on first use and their quads are used in place from the
// mapped volume. Level 0 is the finest; a level-L square is 2^(shift + L) wide.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid_square.h"
#include "m_base.h"
#include "volstrm.h"

class GFXBitmap;
class KrMaterial;
class KrMaterialList;

inline constexpr std::uint32_t kGridHeaderEntry = 100;
inline constexpr std::uint32_t kGridIndexEntry = 200;
inline constexpr std::uint32_t kGridRootId = 300;
inline constexpr std::uint32_t kGridDetailFlag = 0x40000;
inline constexpr std::int32_t kGridHeaderVersion = 100;
inline constexpr std::int32_t kGridMaxLevel = 9;

struct GridQuad {
  GridSquare square[4];  // (even, even), (odd, even), (even, odd), (odd, odd)
};
static_assert(sizeof(GridQuad) == 32);

// One detail level. The stored record is 24 bytes whose first word (a
// pointer slot) is written as 0 and ignored.
struct GridDetail {
  static constexpr std::uint32_t kStoredSize = 24;

  const GridQuad* quads = nullptr;
  std::int32_t quadCount = 0;
  std::int32_t log2Width = 0;   // quads across = 2^log2Width
  std::int32_t log2Height = 0;
  std::int32_t flags = 1;
  std::int32_t squaresPerRow = 4;
  std::vector<GridQuad> owned;  // the quads of an authored detail

  [[nodiscard]] std::int32_t squaresAcross() const { return 2 << log2Width; }
  [[nodiscard]] std::int32_t squaresDown() const { return 2 << log2Height; }
  [[nodiscard]] bool contains(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < squaresAcross() && y < squaresDown();
  }
  [[nodiscard]] const GridSquare& square(std::int32_t x, std::int32_t y) const {
    return quads[((y >> 1) << log2Width) + (x >> 1)].square[(y & 1) * 2 + (x & 1)];
  }
  // Authoring: only owned quads can change.
  [[nodiscard]] GridSquare& ownedSquare(std::int32_t x, std::int32_t y) {
    return owned[static_cast<std::size_t>(((y >> 1) << log2Width) + (x >> 1))].square[(y & 1) * 2 + (x & 1)];
  }

  // Owned zeroed quads (leaf squares, corner indices 0, material 0).
  bool allocate(std::int32_t log2W, std::int32_t log2H);
  // One square per texel of an 8-bit bitmap of corner indices; the bitmap's
  // sides must be powers of two, at least 2.
  bool fromHeightBitmap(const GFXBitmap& bitmap);
  // One square per quad of the finer detail, subdivided into that quad.
  bool fromFiner(const GridDetail& finer);
  void setAllMaterials(std::uint8_t index);
  // 8-bit grey bitmaps of the (x0, y0) corner indices or of the materials.
  bool writeHeightBitmap(std::string_view name) const;
  bool writeMaterialBitmap(std::string_view name) const;
  bool readMaterialBitmap(std::string_view name);
};

class GridBlock {
 public:
  GridBlock() = default;
  ~GridBlock() = default;
  GridBlock(const GridBlock&) = delete;
  GridBlock& operator=(const GridBlock&) = delete;

  // Reads the block header of entry id; false when it is missing or damaged.
  bool readHeader(std::uint32_t entryId, VolumeRStream& volume);
  // Points the details at the mapped detail entry (id | 0x40000), checking
  // every count, size and square against the entry; false leaves none.
  bool mapDetails(const VolumeRStream& volume);
  void unmapDetails();
  // The same detail entry read through a stream into owned quads, with the
  // same checks; the block is then not mapped.
  bool readDetails(StreamIO& stream, std::uint32_t size);
  void setMaterialList(KrMaterialList* list);
  // heights[corner index] of the four corners.
  void cornerHeights(const GridSquare& square, std::int32_t out[4]) const;

  // Authoring.
  bool create(std::int32_t levelCount, std::string_view heightBitmap);
  bool create(std::int32_t levelCount, const GFXBitmap& heightBitmap);
  void setHeightTable(const std::int32_t table[256]);
  void setCornerIndex(const IntPoint2& corner, std::uint8_t index);

  [[nodiscard]] const GridDetail& detail(std::int32_t i) const { return details[static_cast<std::size_t>(i)]; }
  [[nodiscard]] GridDetail& detail(std::int32_t i) { return details[static_cast<std::size_t>(i)]; }
  [[nodiscard]] const GridDetail& coarsest() const { return details.back(); }
  [[nodiscard]] bool hasDetails() const { return !details.empty(); }

  std::int32_t id = 0;
  std::int32_t searchDetail = 0;
  std::int32_t walkDetail = 0;
  std::int32_t detailCount = 0;
  std::int32_t firstLevel = 0;
  std::int32_t lastLevel = 0;
  const VolumeRStream* mappedFrom = nullptr;
  std::uint8_t sharedHeights = 1;
  std::uint8_t inheritMaterials = 1;
  std::int32_t minHeight = 0;
  std::int32_t maxHeight = 0;
  const std::int32_t* heights = nullptr;  // own table or the linking block's
  KrMaterialList* materials = nullptr;

 private:
  bool checkDetails(std::size_t bytes) const;
  bool checkSubdivisions() const;
  std::vector<GridDetail> details;
  std::unique_ptr<std::int32_t[]> ownHeights;
};

class GridBlockList {
 public:
  // The index record; stored as 48 bytes whose pointer slots are flags (name,
  // second text) or ignored.
  struct Entry {
    static constexpr std::uint32_t kStoredSize = 48;

    bool hasName = false;
    std::string name;
    std::uint32_t id = 0;
    std::unique_ptr<GridBlock> block;
    std::int32_t log2Width = 0;  // of detail 0, in squares
    std::int32_t log2Height = 0;
    std::int32_t firstLevel = 0;
    std::int32_t lastLevel = 0;
    std::int32_t minHeight = 0;
    std::int32_t maxHeight = 0;
    KrMaterialList* materials = nullptr;
    bool hasSecond = false;
    std::string second;
    std::int32_t stamp = 0;  // -1: locked
  };

  GridBlock* getBlock(std::uint32_t id, VolumeRStream& volume);
  [[nodiscard]] Entry* find(std::uint32_t id);
  [[nodiscard]] const Entry* find(std::uint32_t id) const;
  void lock(std::uint32_t id);
  void touch(std::uint32_t id);
  void purge(std::int32_t keep);
  bool readIndex(VolumeRStream& volume);
  // Authoring: an entry for an owned block (replacing one of the same id).
  Entry& addBlock(std::unique_ptr<GridBlock> block);
  void clear() { entries.clear(); }

  [[nodiscard]] const std::vector<Entry>& all() const { return entries; }
  [[nodiscard]] std::vector<Entry>& all() { return entries; }

 private:
  std::vector<Entry> entries;
  std::int32_t clock = 0;
};

struct GridSquareRef {
  GridBlock* block = nullptr;
  IntPoint2 blockOrigin{0, 0};
  const GridSquare* square = nullptr;
  const GridSquare* parent = nullptr;
  IntPoint2 squarePos{0, 0};
  std::int32_t level = 0;
};

class GridFile {
 public:
  struct HeightData {
    std::int32_t height = 0;
    IntPoint3 normal{0, 0, 0x10000};
    KrMaterial* material = nullptr;
  };

  GridFile() = default;
  ~GridFile() { close(); }
  GridFile(const GridFile&) = delete;
  GridFile& operator=(const GridFile&) = delete;

  // False when the volume cannot be opened or its header, index or root
  // block is missing or damaged; every point is then outside.
  bool load(std::string_view fileName);
  void close();
  void setOrigin(const IntPoint2& p);
  void setMaterialList(KrMaterialList* list);
  void setBlockMaterialList(std::uint32_t id, KrMaterialList* list);

  [[nodiscard]] bool findSquare(const IntPoint2& p, GridSquareRef& out, std::int32_t minLevel);
  // A static record, overwritten by the next call.
  HeightData& getHeight(const IntPoint2& p);
  // The square's corner heights, undefined ones filled from the parent; the
  // geometry's shift and size are those of the square's level.
  void squareGeometry(const GridSquareRef& ref, GridSquareGeometry& out) const;
  GridBlock* linkedBlock(const GridBlock& linking, std::uint32_t id);

  [[nodiscard]] std::int32_t getShift() const { return shift; }
  [[nodiscard]] std::int32_t getHeaderValue() const { return headerValue; }
  [[nodiscard]] IntPoint2 levelRange() const { return {levelMin, levelMax}; }
  [[nodiscard]] IntPoint2 heightRange() const { return {heightMin, heightMax}; }
  [[nodiscard]] GridBlock* getRoot() const { return root; }
  [[nodiscard]] const IntPoint2& getOrigin() const { return origin; }
  [[nodiscard]] const IntPoint2& getBoundsMin() const { return boundsMin; }
  [[nodiscard]] const IntPoint2& getBoundsMax() const { return boundsMax; }
  [[nodiscard]] bool isLoaded() const { return loaded != 0; }
  [[nodiscard]] GridBlockList& blockList() { return blocks; }
  [[nodiscard]] const GridBlockList& blockList() const { return blocks; }

  // Authoring.
  bool create(std::int32_t levelCount, std::string_view heightBitmap);
  bool create(std::int32_t levelCount, const GFXBitmap& heightBitmap);
  void setRoot(std::unique_ptr<GridBlock> block);
  // The world-to-square shift (9 after create); the bounds follow.
  void setShift(std::int32_t worldShift);
  void setHeightTable(const std::int32_t table[256]);
  void setCornerIndex(const IntPoint2& p, std::uint8_t index);
  void setBlockName(std::uint32_t id, std::string_view text);
  void updateRanges();
  bool writeHeightBitmap(std::int32_t level, std::string_view name) const;
  bool readMaterialBitmap(std::int32_t level, std::string_view name);
  bool writeMaterialBitmap(std::int32_t level, std::string_view name) const;

 private:
  bool readHeader();
  [[nodiscard]] const GridDetail* rootDetail(std::int32_t level) const;
  [[nodiscard]] GridDetail* rootDetail(std::int32_t level);

  std::int32_t headerValue = 500;
  std::int32_t shift = 0;
  GridBlock* root = nullptr;
  GridBlockList blocks;
  IntPoint2 origin{0, 0};
  IntPoint2 boundsMin{0, 0};
  IntPoint2 boundsMax{0, 0};
  std::int32_t levelMin = 0;
  std::int32_t levelMax = 0;
  std::int32_t heightMin = 0;
  std::int32_t heightMax = 0;
  std::uint8_t loaded = 0;
  VolumeRStream volume;
};

// The material at index in the list's current set; null for none.
[[nodiscard]] KrMaterial* grid_material(const KrMaterialList* list, std::int32_t index);
