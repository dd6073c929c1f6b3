/*
 * Opens a terrain volume and answers point queries by walking its blocks from the root down.
 * Loading reads the header, then the block index, then the root block, and any failure closes
 * everything again. Other blocks are fetched through the index when a search crosses a link, and
 * their quads point into the mapped volume, so blocks must be dropped before the volume closes. A
 * height query finds the square holding the point, builds its corner geometry and evaluates height
 * and normal there.
 */
#include "grid_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int32_t kMaxShift = 20;
// Two log2 sizes of at most 15 sum to at most 30, so 1 << (log2Width + log2Height) still fits a
// signed 32-bit count.
constexpr std::int32_t kMaxLog2 = 15;

std::int32_t get_i32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);  // little-endian host, asserted in grid_square.h
  return static_cast<std::int32_t>(v);
}

// Reads a length word and that many bytes, taking both from remaining, the bytes the entry has
// left. The length is checked before the buffer is allocated, so a damaged one cannot ask for more
// than the entry states. A length of 0 fails, and the text ends at its first zero byte even when
// more bytes were stored.
bool read_text(VolumeRStream& volume, std::uint32_t& remaining, std::string& out) {
  std::uint32_t length = 0;
  if (remaining < 4 || !volume.readU32(length)) return false;
  remaining -= 4;
  if (length == 0 || length > remaining) return false;
  std::string bytes(length, '\0');
  if (!volume.read(length, bytes.data())) return false;
  remaining -= length;
  out.assign(bytes.c_str());
  return true;
}

// Fills the fields in list order, which must therefore match the stored order. After a failure the
// earlier fields already hold new values.
bool read_i32s(StreamIO& s, std::initializer_list<std::int32_t*> fields) {
  for (std::int32_t* f : fields) {
    if (!s.readI32(*f)) return false;
  }
  return true;
}

// Every subdivided square points into the next finer detail; detail 0 has none.
bool subdivisions_fit(const GridDetail& detail, const GridDetail* finer) {
  for (std::int32_t q = 0; q < detail.quadCount; ++q) {
    for (const GridSquare& s : detail.quads[q].square) {
      if (s.kind() != GridSubdivided) continue;
      if (finer == nullptr || s.value() >= finer->quadCount) return false;
    }
  }
  return true;
}

}  // namespace

// ---- GridBlock -----------------------------------------------------------------------------

bool GridBlock::readHeader(std::uint32_t entryId, VolumeRStream& volume) {
  // Ids from the detail flag upwards are refused because a block's detail entry is found by
  // setting that bit in its id.
  if (entryId >= kGridDetailFlag || !volume.openById(entryId) || volume.getStatus() != 0) return false;
  std::uint32_t unused = 0, shared = 0, inherit = 0;
  std::int32_t storedId = 0;
  bool ok = volume.readU32(unused) &&
            read_i32s(volume, {&storedId, &searchDetail, &walkDetail, &firstLevel, &lastLevel, &minHeight, &maxHeight}) &&
            volume.readU32(shared);
  // The 256 heights are stored only when the shared word is 0; otherwise the inherit word follows
  // at once and heights stays unset until linkedBlock lends the linking block's table. Index 255
  // is overwritten whatever was stored, so a corner with that index reads as undefined.
  if (ok && shared == 0) {
    ownHeights = std::make_unique<std::int32_t[]>(256);
    ok = volume.read(256 * 4, ownHeights.get());
    ownHeights[255] = kGridUndefinedHeight;
    heights = ownHeights.get();
  }
  ok = ok && volume.readU32(inherit) && volume.readI32(detailCount);
  volume.close();
  id = static_cast<std::int32_t>(entryId);
  sharedHeights = shared != 0 ? 1 : 0;
  inheritMaterials = inherit != 0 ? 1 : 0;
  materials = nullptr;
  // The stored id must match the entry it came from, and the detail count must equal the level
  // span: levels 2 to 5 need 4 details. Both starting details must index into that count, which
  // later lookups rely on without checking.
  return ok && storedId == id && firstLevel >= 0 && firstLevel <= lastLevel && lastLevel <= kGridMaxLevel &&
         detailCount == lastLevel - firstLevel + 1 && searchDetail >= 0 && searchDetail < detailCount &&
         walkDetail >= 0 && walkDetail < detailCount;
}

// Adds up the leading word, the records and the quads, and compares the sum with the entry's size.
// One detail with log2 sizes 1 and 0 must state 2 quads and needs 4 + 24 + 64 = 92 bytes. The log2
// limits are tested before the shift that uses them.
bool GridBlock::checkDetails(std::size_t bytes) const {
  std::size_t used = 4 + GridDetail::kStoredSize * details.size();
  if (used > bytes) return false;
  for (std::size_t i = 0; i < details.size(); ++i) {
    const GridDetail& d = details[i];
    if (d.log2Width < 0 || d.log2Height < 0 || d.log2Width > kMaxLog2 || d.log2Height > kMaxLog2 ||
        d.quadCount != (1 << (d.log2Width + d.log2Height)))
      return false;
    used += sizeof(GridQuad) * static_cast<std::size_t>(d.quadCount);
    if (used > bytes) return false;
  }
  return true;
}

// Needs id and detailCount from readHeader. The records are copied out, but the quads stay in the
// volume's mapping, so the volume must remain open while the details are in use.
bool GridBlock::mapDetails(const VolumeRStream& volume) {
  unmapDetails();
  const std::uint32_t entryId = static_cast<std::uint32_t>(id) | kGridDetailFlag;
  const VolumeEntry* entry = volume.findById(entryId);
  const std::uint8_t* base = volume.addressById(entryId);
  // Only a stored entry can be used in place; a coded one maps its coded bytes.
  if (entry == nullptr || base == nullptr || entry->compression != VolumeStored || detailCount <= 0) return false;
  if (reinterpret_cast<std::uintptr_t>(base) % alignof(GridQuad) != 0) return false;
  const std::size_t bytes = entry->size;
  if (bytes < 4 + GridDetail::kStoredSize * static_cast<std::size_t>(detailCount)) return false;
  details.resize(static_cast<std::size_t>(detailCount));
  for (std::int32_t i = 0; i < detailCount; ++i) {
    const std::uint8_t* r = base + 4 + GridDetail::kStoredSize * static_cast<std::size_t>(i);
    GridDetail& d = details[static_cast<std::size_t>(i)];
    d.quadCount = get_i32(r + 4);
    d.log2Width = get_i32(r + 8);
    d.log2Height = get_i32(r + 12);
    d.flags = get_i32(r + 16);
    d.squaresPerRow = get_i32(r + 20);
  }
  if (!checkDetails(bytes)) {
    details.clear();
    return false;
  }
  // Quads follow the last record, packed in detail order, so each detail starts where the previous
  // one's quads end. The counts were checked above, so the pointer stays within the entry.
  const std::uint8_t* quads = base + 4 + GridDetail::kStoredSize * details.size();
  for (GridDetail& d : details) {
    d.quads = reinterpret_cast<const GridQuad*>(quads);
    quads += sizeof(GridQuad) * static_cast<std::size_t>(d.quadCount);
  }
  if (!checkSubdivisions()) {
    details.clear();
    return false;
  }
  // Set only on success; unmapDetails uses it to tell mapped details from owned ones, which it
  // leaves alone.
  mappedFrom = &volume;
  return true;
}

bool GridBlock::checkSubdivisions() const {
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (!subdivisions_fit(details[i], i == 0 ? nullptr : &details[i - 1])) return false;
  }
  return true;
}

bool GridBlock::readDetails(StreamIO& stream, std::uint32_t size) {
  unmapDetails();
  details.clear();
  std::uint32_t unused = 0;
  bool ok = detailCount > 0 && stream.readU32(unused);
  details.resize(ok ? static_cast<std::size_t>(detailCount) : 0);
  for (GridDetail& d : details) {
    std::uint32_t slot = 0;
    ok = ok && stream.readU32(slot) &&
         read_i32s(stream, {&d.quadCount, &d.log2Width, &d.log2Height, &d.flags, &d.squaresPerRow});
  }
  // Sizes are checked against the entry before any quads are allocated, so the counts in the
  // records cannot cause an allocation larger than the entry states.
  ok = ok && checkDetails(size);
  for (GridDetail& d : details) {
    if (!ok) break;
    d.owned.resize(static_cast<std::size_t>(d.quadCount));
    d.quads = d.owned.data();
    ok = stream.read(static_cast<std::uint32_t>(sizeof(GridQuad) * d.owned.size()), d.owned.data());
  }
  if (!ok || !checkSubdivisions()) {
    details.clear();
    return false;
  }
  return true;
}

void GridBlock::unmapDetails() {
  if (mappedFrom == nullptr) return;
  details.clear();
  mappedFrom = nullptr;
}

// A null list turns inheritance back on, so the next link into this block hands it the linking
// block's materials.
void GridBlock::setMaterialList(KrMaterialList* list) {
  materials = list;
  inheritMaterials = list == nullptr ? 1 : 0;
}

void GridBlock::cornerHeights(const GridSquare& square, std::int32_t out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = heights[square.corner[i]];
}

// ---- GridBlockList ---------------------------------------------------------------------------

GridBlockList::Entry* GridBlockList::find(std::uint32_t id) {
  for (Entry& e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

const GridBlockList::Entry* GridBlockList::find(std::uint32_t id) const {
  return const_cast<GridBlockList*>(this)->find(id);
}

// Loads the block on first request and returns null for an unknown id or a failed load. A failed
// block is not stored, so the next request tries again. Pointers to the block outlast a reordering
// of the entries because the block lives on the heap, but not a purge that drops it.
GridBlock* GridBlockList::getBlock(std::uint32_t id, VolumeRStream& volume) {
  Entry* e = find(id);
  if (e == nullptr) return nullptr;
  if (e->block == nullptr) {
    auto block = std::make_unique<GridBlock>();
    // A block without its details could not answer a search: it fails whole.
    if (block->readHeader(id, volume) && block->mapDetails(volume)) {
      if (e->materials != nullptr) block->setMaterialList(e->materials);
      e->block = std::move(block);
    }
  }
  // Each use takes a newer stamp for purge to rank by; a locked entry keeps its -1.
  if (e->stamp >= 0) e->stamp = clock++;
  return e->block.get();
}

void GridBlockList::lock(std::uint32_t id) {
  if (Entry* e = find(id)) e->stamp = -1;
}

void GridBlockList::touch(std::uint32_t id) {
  if (Entry* e = find(id)) e->stamp = clock++;
}

// Sorts locked entries first, then the most recently used, and frees the blocks from position keep
// on; the entries themselves stay and can load again. With stamps 3, -1 and 7 and keep 2, the
// block stamped 3 goes. A lock only ranks an entry first, so keep 0 frees locked blocks too.
void GridBlockList::purge(std::int32_t keep) {
  const auto key = [](const Entry& e) { return e.stamp < 0 ? 0x2000000 : e.stamp; };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) > key(b); });
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < entries.size(); ++i) entries[i].block.reset();
}

bool GridBlockList::readIndex(VolumeRStream& volume) {
  entries.clear();
  // A coded entry states its decoded size, and a cut one reads on as zeros: the
  // stated size alone bounds what the records and names may take.
  constexpr std::int32_t kMaxIndexSize = 16 << 20;
  const std::int32_t size = volume.sizeById(kGridIndexEntry);
  if (size < 8 || size > kMaxIndexSize || !volume.openById(kGridIndexEntry) || volume.getStatus() != 0) return false;
  std::uint32_t unused = 0, count = 0;
  std::uint32_t remaining = static_cast<std::uint32_t>(size) - 8;
  // Dividing instead of multiplying keeps a huge count from overflowing. An entry of 104 bytes
  // leaves 96 after its two leading words, so at most 2 records of 48 bytes pass.
  bool ok = volume.readU32(unused) && volume.readU32(count) && count <= remaining / Entry::kStoredSize;
  if (ok) {
    remaining -= count * Entry::kStoredSize;
    entries.reserve(std::min<std::uint32_t>(count, 4096));
  }
  for (std::uint32_t i = 0; ok && i < count; ++i) {
    Entry& e = entries.emplace_back();
    std::uint32_t name = 0, blockSlot = 0, listSlot = 0, second = 0;
    ok = volume.readU32(name) && volume.readU32(e.id) && volume.readU32(blockSlot) &&
         read_i32s(volume, {&e.log2Width, &e.log2Height, &e.firstLevel, &e.lastLevel, &e.minHeight, &e.maxHeight}) &&
         volume.readU32(listSlot) && volume.readU32(second) && volume.readI32(e.stamp);
    e.hasName = name != 0;
    e.hasSecond = second != 0;
    // The stored stamp is read only to step past it; all entries start equal at the current clock,
    // and none starts locked.
    e.stamp = clock;
  }
  // The texts come after all the records, in record order, with each entry's name before its
  // second text, so they need a second pass.
  for (std::uint32_t i = 0; ok && i < count; ++i) {
    Entry& e = entries[i];
    if (e.hasName) ok = read_text(volume, remaining, e.name);
    if (ok && e.hasSecond) ok = read_text(volume, remaining, e.second);
  }
  volume.close();
  if (!ok) entries.clear();
  return ok;
}

GridBlockList::Entry& GridBlockList::addBlock(std::unique_ptr<GridBlock> block) {
  const std::uint32_t id = static_cast<std::uint32_t>(block->id);
  Entry* e = find(id);
  if (e == nullptr) {
    entries.emplace_back();
    e = &entries.back();
    e->id = id;
    e->stamp = clock;
  }
  e->block = std::move(block);
  return *e;
}

// ---- GridFile ---------------------------------------------------------------------------------

bool GridFile::readHeader() {
  // The header is 13 words, 52 bytes: the version and the twelve fields below.
  if (volume.sizeById(kGridHeaderEntry) < 52 || !volume.openById(kGridHeaderEntry) || volume.getStatus() != 0)
    return false;
  std::uint32_t version = 0;
  bool ok = volume.readU32(version) && version == static_cast<std::uint32_t>(kGridHeaderVersion);
  ok = ok && read_i32s(volume, {&headerValue, &shift, &origin.x, &origin.y, &boundsMin.x, &boundsMin.y, &boundsMax.x,
                                &boundsMax.y, &levelMin, &levelMax, &heightMin, &heightMax});
  volume.close();
  return ok && shift >= 0 && shift <= kMaxShift;
}

bool GridFile::load(std::string_view fileName) {
  close();
  if (!volume.openVolume(fileName)) return false;
  // A header, index or root that cannot be read leaves no root: every point is outside.
  bool ok = readHeader() && blocks.readIndex(volume);
  if (ok) {
    root = blocks.getBlock(kGridRootId, volume);
    blocks.lock(kGridRootId);
    // The root has no linking block to borrow heights from, so it must own a table. Its width is
    // 2^(log2Width + 1) squares of 2^(shift + lastLevel), and the limit of 30 keeps that within a
    // signed 32-bit value: 6 + 9 + 9 + 1 = 25 passes.
    ok = root != nullptr && root->heights != nullptr &&
         root->coarsest().log2Width + shift + root->lastLevel + 1 <= 30 &&
         root->coarsest().log2Height + shift + root->lastLevel + 1 <= 30;
  }
  if (!ok) {
    close();
    return false;
  }
  loaded = 1;
  return true;
}

// Blocks are freed before the volume closes because their quads point into its mapping. The bounds
// collapse to a single point, and since the upper bound is exclusive no point lies inside.
void GridFile::close() {
  if (GridBlockList::Entry* e = blocks.find(kGridRootId)) e->stamp = 0;
  blocks.purge(0);
  blocks.clear();
  root = nullptr;
  if (volume.isOpen()) volume.closeVolume();
  loaded = 0;
  boundsMin = boundsMax = origin;
}

// The origin counts squares of the root's coarsest level. With shift 9 and lastLevel 2 such a
// square is 2048 wide, so origin 1 starts at 2048, and log2Width 3 gives 16 squares, ending at
// 34816.
void GridFile::setOrigin(const IntPoint2& p) {
  origin = p;
  if (root == nullptr || !root->hasDetails()) {
    boundsMin = boundsMax = origin;
    return;
  }
  const std::int32_t s = shift + root->lastLevel;
  boundsMin.set(wrap::shl(origin.x, static_cast<unsigned>(s)), wrap::shl(origin.y, static_cast<unsigned>(s)));
  const GridDetail& d = root->coarsest();
  boundsMax.set(wrap::add(boundsMin.x, wrap::shl(1, static_cast<unsigned>(d.log2Width + s + 1))),
                wrap::add(boundsMin.y, wrap::shl(1, static_cast<unsigned>(d.log2Height + s + 1))));
}

void GridFile::setMaterialList(KrMaterialList* list) {
  if (root != nullptr) root->setMaterialList(list);
}

// The list is kept on the entry as well, so a block that is not loaded yet receives it from
// getBlock.
void GridFile::setBlockMaterialList(std::uint32_t id, KrMaterialList* list) {
  GridBlockList::Entry* e = blocks.find(id);
  if (e == nullptr) return;
  e->materials = list;
  if (e->block != nullptr) e->block->setMaterialList(list);
}

// A block may be linked from several places, so what it borrows is set again on each crossing. Its
// heights and materials are those of the latest link followed; use a search result before another
// search can reach the same block by a different link.
GridBlock* GridFile::linkedBlock(const GridBlock& linking, std::uint32_t id) {
  GridBlock* block = blocks.getBlock(id, volume);
  if (block == nullptr) return nullptr;
  if (block->inheritMaterials != 0) block->materials = linking.materials;
  if (block->sharedHeights != 0) block->heights = linking.heights;
  return block;
}

// Starts at the root's search detail and descends until a leaf, or a subdivided square at or below
// minLevel. Links are followed whatever minLevel says. Every step lowers level, so the loop ends.
// On false, out may be partly written and must not be used.
bool GridFile::findSquare(const IntPoint2& p, GridSquareRef& out, std::int32_t minLevel) {
  if (root == nullptr || !root->hasDetails()) return false;
  if (p.x < boundsMin.x || p.x >= boundsMax.x || p.y < boundsMin.y || p.y >= boundsMax.y) return false;
  GridBlock* block = root;
  std::int32_t level = block->firstLevel + block->searchDetail;
  std::int32_t s = shift + level;
  const unsigned rootShift = static_cast<unsigned>(shift + root->lastLevel);
  // lp is the point relative to the current block's corner, while p stays in world units; s is the
  // log2 width of a square at the current level.
  IntPoint2 lp(wrap::sub(p.x, wrap::shl(origin.x, rootShift)), wrap::sub(p.y, wrap::shl(origin.y, rootShift)));
  const GridDetail* detail = &block->detail(block->searchDetail);
  IntPoint2 c(lp.x >> s, lp.y >> s);
  if (!detail->contains(c.x, c.y)) return false;
  const GridSquare* square = &detail->square(c.x, c.y);
  out.parent = square;
  out.blockOrigin = origin;
  for (bool descending = true; descending;) {
    switch (square->kind()) {
      case GridLeaf: descending = false; break;
      case GridSubdivided: {
        if (level <= minLevel) {
          descending = false;
          break;
        }
        const std::int32_t finer = level - 1 - block->firstLevel;
        if (finer < 0 || square->value() >= block->detail(finer).quadCount) return false;
        --level;
        --s;
        out.parent = square;
        c.set(lp.x >> s, lp.y >> s);
        // The value picks the quad and the low bits of the finer column and row pick the square in
        // it. For lp.x = 5200 and s = 11 the column is 2; at s = 10 it is 5, whose low bit 1
        // selects the odd column.
        square = &block->detail(finer).quads[square->value()].square[(c.y & 1) * 2 + (c.x & 1)];
        break;
      }
      case GridLink: {
        GridBlock* linked = linkedBlock(*block, square->value());
        // A linked block lies wholly inside its linking square.
        if (linked == nullptr || linked->lastLevel >= level) return false;
        // The origin is restated in the linked block's coarsest squares. With shift 9, s = 11, p.x
        // = 5200 and a linked lastLevel of 0, down is 2 and the origin becomes 2 << 2 = 8, which
        // is 8 * 512 = 4096 in world units.
        const unsigned down = static_cast<unsigned>(s - (shift + linked->lastLevel));
        out.blockOrigin.set(wrap::shl(p.x >> s, down), wrap::shl(p.y >> s, down));
        // Drops the whole squares and keeps the offset inside the linking square, 5200 - 4096 =
        // 1104 in that example. It must use the old s, before the level changes below.
        lp.set(lp.x - wrap::shl(lp.x >> s, static_cast<unsigned>(s)), lp.y - wrap::shl(lp.y >> s, static_cast<unsigned>(s)));
        block = linked;
        const std::int32_t searchLevel = block->firstLevel + block->searchDetail;
        if (searchLevel < level) {
          s -= level - searchLevel;
          level = searchLevel;
        }
        detail = &block->detail(block->searchDetail);
        c.set(lp.x >> s, lp.y >> s);
        if (!detail->contains(c.x, c.y)) return false;
        square = &detail->square(c.x, c.y);
        // A fresh block has no coarser square above its first one, so parent equals the square
        // itself, which squareGeometry takes as having no parent.
        out.parent = square;
        break;
      }
      default: return false;  // a hole
    }
  }
  if (block->heights == nullptr) return false;
  out.block = block;
  out.square = square;
  out.level = level;
  out.squarePos.set(p.x >> s, p.y >> s);
  return true;
}

void GridFile::squareGeometry(const GridSquareRef& ref, GridSquareGeometry& out) const {
  out.setHeights(*ref.square, ref.block->heights);
  // Parent and square always belong to the same block, so one height table serves both. Without a
  // parent, undefined corners are not filled here.
  if (ref.parent != ref.square) {
    std::int32_t parent[4];
    ref.block->cornerHeights(*ref.parent, parent);
    out.fillUndefined(ref.squarePos.x, parent);
  }
  out.shift = shift + ref.level;
  out.size = 1 << out.shift;
}

// One record serves all GridFile objects. A point outside the terrain or in a hole resets it to
// height 0, an upright normal and no material.
GridFile::HeightData& GridFile::getHeight(const IntPoint2& p) {
  static HeightData data;
  GridSquareRef ref;
  if (!findSquare(p, ref, 0)) {
    data = HeightData{};
    return data;
  }
  GridSquareGeometry g;
  squareGeometry(ref, g);
  // The offset within the square runs from 0 to size - 1, because squarePos is the world position
  // shifted down by the same g.shift.
  const IntPoint2 local(p.x - wrap::shl(ref.squarePos.x, static_cast<unsigned>(g.shift)),
                        p.y - wrap::shl(ref.squarePos.y, static_cast<unsigned>(g.shift)));
  data.material = ref.square->material < kGridNoMaterial ? grid_material(ref.block->materials, ref.square->material)
                                                         : nullptr;
  g.normalAt(local, data.normal);
  data.height = g.heightAt(local);
  return data;
}
