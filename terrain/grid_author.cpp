// Authoring: terrain built and edited from bitmaps, on owned blocks only.

#include <algorithm>
#include <bit>
#include <memory>

#include "g_bitmap.h"
#include "g_pal.h"
#include "grid_file.h"

namespace {

// Largest quad index that fromFiner stores in a square's 16-bit node next to the GridSubdivided
// bits, so a level that is to be subdivided into may hold 0x3FFF + 1 = 16384 quads at most.
constexpr std::int32_t kMaxNodeValue = 0x3FFF;

// The undefined marker is skipped so that one missing corner does not hide the real maximum. A
// square with all four corners undefined yields 0. Whoever changes a corner has to store this
// value again in the square's largest.
std::uint8_t largest_below_undefined(const GridSquare& s) {
  std::uint8_t largest = 0;
  for (std::uint8_t c : s.corner) {
    if (c != kGridUndefinedCorner) largest = std::max(largest, c);
  }
  return largest;
}

// Rounds down: 256 has a bit width of 9 and gives 8. Callers check for a power of two first, which
// makes the result exact.
std::int32_t log2_of(std::int32_t v) { return std::bit_width(static_cast<std::uint32_t>(v)) - 1; }

// The minimum is 2 because a quad is two squares on a side, so a one-pixel side could not fill
// one.
bool is_power_of_two_from_2(std::int32_t v) { return v >= 2 && std::has_single_bit(static_cast<std::uint32_t>(v)); }

// Only the upper bounds are clamped, so x and y must not be negative. Asking for one column or row
// past the end repeats the last one, which fromHeightBitmap relies on for its outer corners.
std::uint8_t texel(const GFXBitmap& bitmap, std::int32_t x, std::int32_t y) {
  // Rows are stored bottom-up: row 0 of the terrain is the picture's last row.
  x = std::min(x, bitmap.getWidth() - 1);
  // This clamp has to precede the flip below: y equal to the height would otherwise turn into
  // picture row -1.
  y = std::min(y, bitmap.getHeight() - 1);
  return *bitmap.pixelAt(x, bitmap.getHeight() - 1 - y);
}

// The picture has one pixel per square and a palette in which index i shows as grey i, so the
// stored bytes can be viewed directly. Null when the bitmap cannot be created.
std::unique_ptr<GFXBitmap> grey_bitmap(const GridDetail& detail) {
  std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(detail.squaresAcross(), detail.squaresDown()));
  if (bitmap == nullptr) return nullptr;
  std::uint32_t quads[256];
  // The same value goes into all three colour bytes, for example 128 becomes 0x808080.
  for (std::uint32_t i = 0; i < 256; ++i) quads[i] = (i << 16) | (i << 8) | i;
  bitmap->palette = GFXPalette::createFromRGBQuads(quads);
  return bitmap;
}

// Reads through detail.square, so it needs quads but not owned storage. Rows are flipped the same
// way as in texel, so a saved picture reads back with its rows in place.
template <class Pick>
bool write_square_bitmap(const GridDetail& detail, std::string_view name, Pick pick) {
  if (detail.quads == nullptr) return false;
  const std::unique_ptr<GFXBitmap> bitmap = grey_bitmap(detail);
  if (bitmap == nullptr) return false;
  for (std::int32_t y = 0; y < detail.squaresDown(); ++y) {
    for (std::int32_t x = 0; x < detail.squaresAcross(); ++x) {
      *bitmap->pixelAt(x, detail.squaresDown() - 1 - y) = pick(detail.square(x, y));
    }
  }
  return bitmap->save(name, kWriteBMP);
}

}  // namespace

// ---- GridDetail ---------------------------------------------------------------------------------

bool GridDetail::allocate(std::int32_t log2W, std::int32_t log2H) {
  // The limit on the sum keeps the shifts below in range and caps a level at 1 << 24 quads. A
  // refused size leaves the detail unchanged.
  if (log2W < 0 || log2H < 0 || log2W + log2H > 24) return false;
  log2Width = log2W;
  log2Height = log2H;
  quadCount = 1 << (log2W + log2H);
  flags = 1;
  // A row of quads holds four squares per quad, hence the 2: log2W = 3 means 8 quads and 32
  // squares.
  squaresPerRow = 1 << (log2W + 2);
  owned.assign(static_cast<std::size_t>(quadCount), GridQuad{});
  // quads points into owned, so it has to be set again whenever that storage is replaced or moved
  // to another detail, as GridBlock::create does.
  quads = owned.data();
  return true;
}

bool GridDetail::fromHeightBitmap(const GFXBitmap& bitmap) {
  if (bitmap.depth != 8 || !is_power_of_two_from_2(bitmap.getWidth()) || !is_power_of_two_from_2(bitmap.getHeight()))
    return false;
  // The sizes are in quads, one power below the picture: 256 pixels across give log2Width 7, that
  // is 128 quads or 256 squares.
  if (!allocate(log2_of(bitmap.getWidth()) - 1, log2_of(bitmap.getHeight()) - 1)) return false;
  for (std::int32_t y = 0; y < squaresDown(); ++y) {
    for (std::int32_t x = 0; x < squaresAcross(); ++x) {
      GridSquare& s = ownedSquare(x, y);
      // Corner order is (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y). A picture of 256 columns
      // has no column 256, so the last square gets equal heights on both sides.
      const std::uint8_t corners[4] = {texel(bitmap, x, y), texel(bitmap, x, y + 1), texel(bitmap, x + 1, y + 1),
                                       texel(bitmap, x + 1, y)};
      // A pixel that happens to equal the undefined marker becomes 254, so a picture cannot punch
      // holes into the terrain.
      for (int i = 0; i < 4; ++i) s.corner[i] = corners[i] == kGridUndefinedCorner ? 254 : corners[i];
      s.material = kGridNoMaterial;
      s.node = GridLeaf;
      s.largest = largest_below_undefined(s);
    }
  }
  return true;
}

// Builds the next coarser level by turning each quad of the finer one into a single square that
// keeps the quad's four outer corners. Heights are picked, not averaged, so both levels agree at
// shared lattice points.
bool GridDetail::fromFiner(const GridDetail& finer) {
  if (finer.quads == nullptr || finer.log2Width < 1 || finer.log2Height < 1 || finer.quadCount > kMaxNodeValue + 1)
    return false;
  if (!allocate(finer.log2Width - 1, finer.log2Height - 1)) return false;
  for (std::int32_t y = 0; y < squaresDown(); ++y) {
    for (std::int32_t x = 0; x < squaresAcross(); ++x) {
      // Quads are numbered row by row: with finer.log2Width = 3, square (5, 2) stands for quad 2 *
      // 8 + 5 = 21.
      const std::int32_t index = (y << finer.log2Width) + x;
      const GridQuad& q = finer.quads[index];
      GridSquare& s = ownedSquare(x, y);
      s.corner[0] = q.square[0].corner[0];
      s.corner[1] = q.square[2].corner[1];
      s.corner[2] = q.square[3].corner[2];
      s.corner[3] = q.square[1].corner[3];
      // The coarse square can hold one material, and the quad's square at (x0, y0) supplies it.
      s.material = q.square[0].material;
      s.node = static_cast<std::uint16_t>(GridSubdivided | index);
      s.largest = largest_below_undefined(s);
    }
  }
  return true;
}

// Walks owned, so a detail without owned blocks is left as it is.
void GridDetail::setAllMaterials(std::uint8_t index) {
  for (GridQuad& q : owned) {
    for (GridSquare& s : q.square) s.material = index;
  }
}

// Saves the (x0, y0) corner of each square, which is the texel fromHeightBitmap reads for that
// corner.
bool GridDetail::writeHeightBitmap(std::string_view name) const {
  return write_square_bitmap(*this, name, [](const GridSquare& s) { return s.corner[0]; });
}

bool GridDetail::writeMaterialBitmap(std::string_view name) const {
  return write_square_bitmap(*this, name, [](const GridSquare& s) { return s.material; });
}

bool GridDetail::readMaterialBitmap(std::string_view name) {
  const std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::load(name));
  // Everything is checked before the first write, so a failed read leaves the materials untouched.
  // Other levels keep their own materials.
  if (bitmap == nullptr || owned.empty() || bitmap->depth != 8 || bitmap->getWidth() != squaresAcross() ||
      bitmap->getHeight() != squaresDown())
    return false;
  for (std::int32_t y = 0; y < squaresDown(); ++y) {
    for (std::int32_t x = 0; x < squaresAcross(); ++x) ownedSquare(x, y).material = texel(*bitmap, x, y);
  }
  return true;
}

// ---- GridBlock ------------------------------------------------------------------------------------

bool GridBlock::create(std::int32_t levelCount, const GFXBitmap& heightBitmap) {
  details.clear();
  details.emplace_back();
  if (!details[0].fromHeightBitmap(heightBitmap)) {
    details.clear();
    return false;
  }
  // A negative count asks for the full chain down to one quad across: a 256 x 256 picture has
  // log2Width 7 and gets 8 levels.
  const std::int32_t count = levelCount < 0 ? details[0].log2Width + 1 : levelCount;
  if (count < 1 || count > kGridMaxLevel + 1) {
    details.clear();
    return false;
  }
  for (std::int32_t i = 1; i < count; ++i) {
    GridDetail next;
    // The new level is finished before push_back, which may move the vector and with it the finer
    // level being read.
    if (!next.fromFiner(details.back())) {
      details.clear();
      return false;
    }
    details.push_back(std::move(next));
  }
  // The vector moved while it grew: point every detail at its own quads again.
  for (GridDetail& d : details) d.quads = d.owned.data();
  detailCount = count;
  searchDetail = walkDetail = 0;
  firstLevel = 0;
  lastLevel = count - 1;
  mappedFrom = nullptr;
  return true;
}

bool GridBlock::create(std::int32_t levelCount, std::string_view heightBitmap) {
  const std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::load(heightBitmap));
  return bitmap != nullptr && create(levelCount, *bitmap);
}

// Keeps a private copy, so the caller's table may go away afterwards. Entry 255 is overwritten
// with the undefined height whatever the caller put there.
void GridBlock::setHeightTable(const std::int32_t table[256]) {
  ownHeights = std::make_unique<std::int32_t[]>(256);
  std::copy(table, table + 256, ownHeights.get());
  ownHeights[255] = kGridUndefinedHeight;
  heights = ownHeights.get();
  sharedHeights = 0;
  // The range ends at table + 255 to leave that last entry out of the minimum and maximum.
  minHeight = *std::min_element(table, table + 255);
  maxHeight = *std::max_element(table, table + 255);
}

void GridBlock::setCornerIndex(const IntPoint2& corner, std::uint8_t index) {
  for (std::int32_t i = 0; i < detailCount; ++i) {
    const std::int32_t mask = (1 << i) - 1;
    // Level i has lattice points only at multiples of 1 << i. Corner (4, 6) is changed on levels 0
    // and 1 but not on level 2, where 6 & 3 is 2.
    if ((corner.x & mask) != 0 || (corner.y & mask) != 0) continue;
    GridDetail& d = details[static_cast<std::size_t>(i)];
    if (d.owned.empty()) continue;
    const std::int32_t X = corner.x >> i, Y = corner.y >> i;
    // The lattice point is corner 0 of (X, Y), 1 of (X, Y-1), 2 of (X-1, Y-1), 3 of (X-1, Y).
    const struct { std::int32_t x, y, corner; } sharing[4] = {{X, Y, 0}, {X, Y - 1, 1}, {X - 1, Y - 1, 2}, {X - 1, Y, 3}};
    for (const auto& s : sharing) {
      // Points on the terrain's border belong to fewer than four squares.
      if (!d.contains(s.x, s.y)) continue;
      GridSquare& square = d.ownedSquare(s.x, s.y);
      // An undefined corner stays undefined, so editing heights never closes a hole.
      if (square.corner[s.corner] == kGridUndefinedCorner) continue;
      square.corner[s.corner] = index;
      square.largest = largest_below_undefined(square);
    }
  }
}

// ---- GridFile ---------------------------------------------------------------------------------------

bool GridFile::create(std::int32_t levelCount, const GFXBitmap& heightBitmap) {
  // The new block is complete before close runs, so a bad picture or level count leaves the
  // current terrain in place.
  auto block = std::make_unique<GridBlock>();
  if (!block->create(levelCount, heightBitmap)) return false;
  close();
  // Finest squares are 1 << 9 = 512 world units wide until setShift changes it.
  shift = 9;
  origin.set(0, 0);
  setRoot(std::move(block));
  return true;
}

bool GridFile::create(std::int32_t levelCount, std::string_view heightBitmap) {
  const std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::load(heightBitmap));
  return bitmap != nullptr && create(levelCount, *bitmap);
}

void GridFile::setRoot(std::unique_ptr<GridBlock> block) {
  block->id = static_cast<std::int32_t>(kGridRootId);
  // root is a plain pointer to a block that the list owns from the next line on, so it has to be
  // taken before the move.
  root = block.get();
  blocks.addBlock(std::move(block));
  updateRanges();
  setOrigin(origin);
}

void GridFile::setShift(std::int32_t worldShift) {
  shift = worldShift;
  setOrigin(origin);
}

void GridFile::setHeightTable(const std::int32_t table[256]) {
  if (root == nullptr) return;
  root->setHeightTable(table);
  updateRanges();
}

void GridFile::setCornerIndex(const IntPoint2& p, std::uint8_t index) {
  if (root == nullptr) return;
  // The origin counts squares of the root's coarsest level. With shift 9 and lastLevel 7, origin 1
  // is 65536 units, and world x 66560 becomes corner (66560 - 65536) >> 9 = 2. Positions between
  // corners round down.
  const unsigned rootShift = static_cast<unsigned>(shift + root->lastLevel);
  const IntPoint2 corner(wrap::sub(p.x, wrap::shl(origin.x, rootShift)) >> shift,
                         wrap::sub(p.y, wrap::shl(origin.y, rootShift)) >> shift);
  root->setCornerIndex(corner, index);
}

void GridFile::setBlockName(std::uint32_t id, std::string_view text) {
  if (GridBlockList::Entry* e = blocks.find(id)) {
    e->name.assign(text);
    e->hasName = true;
  }
}

// Has to run after a block, its levels or its height table change, because the file's ranges are
// rebuilt from the list entries.
void GridFile::updateRanges() {
  levelMin = heightMin = kGridUndefinedHeight;
  levelMax = heightMax = INT32_MIN;
  for (GridBlockList::Entry& e : blocks.all()) {
    // An entry without a block in memory keeps its recorded numbers, and these still count towards
    // the ranges.
    if (const GridBlock* b = e.block.get()) {
      e.id = static_cast<std::uint32_t>(b->id);
      e.firstLevel = b->firstLevel;
      e.lastLevel = b->lastLevel;
      e.log2Width = b->hasDetails() ? b->detail(0).log2Width + 1 : 0;
      e.log2Height = b->hasDetails() ? b->detail(0).log2Height + 1 : 0;
      // A block with shared heights reports the same values the ranges start from, so it does not
      // affect them.
      e.minHeight = b->sharedHeights != 0 ? kGridUndefinedHeight : b->minHeight;
      e.maxHeight = b->sharedHeights != 0 ? INT32_MIN : b->maxHeight;
    }
    levelMin = std::min(levelMin, e.firstLevel);
    levelMax = std::max(levelMax, e.lastLevel);
    heightMin = std::min(heightMin, e.minHeight);
    heightMax = std::max(heightMax, e.maxHeight);
  }
}

const GridDetail* GridFile::rootDetail(std::int32_t level) const {
  if (root == nullptr) return nullptr;
  // Levels are absolute while details are numbered from the block's firstLevel. Levels outside the
  // block give null, which the bitmap methods below turn into false.
  const std::int32_t i = level - root->firstLevel;
  return i >= 0 && i < root->detailCount ? &root->detail(i) : nullptr;
}

GridDetail* GridFile::rootDetail(std::int32_t level) {
  // Dropping const is legitimate because this overload runs on a non-const file.
  return const_cast<GridDetail*>(static_cast<const GridFile*>(this)->rootDetail(level));
}

bool GridFile::writeHeightBitmap(std::int32_t level, std::string_view name) const {
  const GridDetail* d = rootDetail(level);
  return d != nullptr && d->writeHeightBitmap(name);
}

bool GridFile::readMaterialBitmap(std::int32_t level, std::string_view name) {
  GridDetail* d = rootDetail(level);
  return d != nullptr && d->readMaterialBitmap(name);
}

bool GridFile::writeMaterialBitmap(std::int32_t level, std::string_view name) const {
  const GridDetail* d = rootDetail(level);
  return d != nullptr && d->writeMaterialBitmap(name);
}
