// Palettes: colours, shade/haze map and translucency table, and their files.
#include "g_pal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "filstrm.h"
#include "g_chunk.h"
#include "v_assert.h"

using namespace gfxchunk;

namespace {
// Largest shade map accepted from a file: s + h + 8 bits of index.
constexpr std::int32_t kMaxShadeIndexBits = 24;
}  // namespace

GFXPalette::GFXPalette() = default;

GFXPalette::~GFXPalette() { freeMaps(); }

// Assignment begins by freeing this object's maps, so the map pointers must already be null when
// it runs.
GFXPalette::GFXPalette(GFXPalette&& other) noexcept { *this = std::move(other); }

// Takes over the maps and copies the colours, leaving the source with its colours but without
// maps. The self test is needed because freeMaps would otherwise destroy the maps about to be
// moved.
GFXPalette& GFXPalette::operator=(GFXPalette&& other) noexcept {
  if (this == &other) return *this;
  freeMaps();
  version = other.version;
  count = other.count;
  std::memcpy(entries, other.entries, sizeof entries);
  shadeBits = other.shadeBits;
  hazeBits = other.hazeBits;
  hazeIndex = other.hazeIndex;
  translucentFirst = other.translucentFirst;
  translucentCount = other.translucentCount;
  translucencyLevel = other.translucencyLevel;
  translucencyLevelCount = other.translucencyLevelCount;
  // shadeMap points into shadeBlock, so the two must move together. translucencyOffset is a
  // distance and not a pointer, so it stays valid with the table's new owner.
  shadeMap = std::exchange(other.shadeMap, nullptr);
  shadeBlock = std::exchange(other.shadeBlock, nullptr);
  translucencyOffset = std::exchange(other.translucencyOffset, 0);
  translucencyTable = std::exchange(other.translucencyTable, nullptr);
  translucencySize = std::exchange(other.translucencySize, 0);
  other.translucencyLevel = 0;
  other.translucencyLevelCount = 0;
  other.shadeBits = other.hazeBits = other.hazeIndex = 0;
  return *this;
}

// Deletes shadeBlock and not shadeMap, which is an aligned address inside it. Colours, shade and
// haze bits and the haze index are left alone; read resets the last three itself.
void GFXPalette::freeMaps() {
  delete[] shadeBlock;
  delete[] translucencyTable;
  shadeBlock = shadeMap = translucencyTable = nullptr;
  translucencyOffset = 0;
  translucencySize = 0;
  translucencyLevelCount = 0;
  translucentFirst = translucentCount = 0;
  translucencyLevel = 0;
}

// Copies count entries, so the array passed in needs at least that many, and entries beyond count
// keep their old colours.
void GFXPalette::setEntries(const GFXPaletteEntry* in) { std::memcpy(entries, in, count * sizeof(GFXPaletteEntry)); }

void GFXPalette::getEntries(GFXPaletteEntry* out) const { std::memcpy(out, entries, count * sizeof(GFXPaletteEntry)); }

void GFXPalette::setRGBQuads(const std::uint32_t* quads) {
  for (std::int32_t i = 0; i < 256; ++i) {
    // Red is in bits 16 to 23 of the word and blue in the lowest byte: 0x00FF8000 becomes red 255,
    // green 128, blue 0. All 256 entries are set, whatever count says.
    entries[i] = {static_cast<std::uint8_t>(quads[i] >> 16), static_cast<std::uint8_t>(quads[i] >> 8),
                  static_cast<std::uint8_t>(quads[i]), 4};
  }
}

// Writes 1024 bytes in blue, green, red, zero order, again without regard to count.
void GFXPalette::getRGBQuads(std::uint8_t* out) const {
  for (std::int32_t i = 0; i < 256; ++i) {
    out[i * 4 + 0] = entries[i].blue;
    out[i * 4 + 1] = entries[i].green;
    out[i * 4 + 2] = entries[i].red;
    out[i * 4 + 3] = 0;
  }
}

GFXPalette* GFXPalette::create(const GFXPaletteEntry* in) {
  auto* p = new (std::nothrow) GFXPalette;
  if (p != nullptr) p->setEntries(in);
  return p;
}

GFXPalette* GFXPalette::createFromRGBQuads(const std::uint32_t* quads) {
  auto* p = new (std::nothrow) GFXPalette;
  if (p != nullptr) p->setRGBQuads(quads);
  return p;
}

// Returns a palette the caller owns, or null if allocation or reading failed.
GFXPalette* GFXPalette::load(std::string_view name, std::uint32_t flags) {
  auto* p = new (std::nothrow) GFXPalette;
  if (p != nullptr && !p->readFile(name, flags)) {
    delete p;
    p = nullptr;
  }
  return p;
}

GFXPalette* GFXPalette::loadFromStream(StreamIO& s, std::uint32_t flags) {
  auto* p = new (std::nothrow) GFXPalette;
  if (p != nullptr && !p->read(s, flags)) {
    delete p;
    p = nullptr;
  }
  return p;
}

bool GFXPalette::readFile(std::string_view name, std::uint32_t flags) {
  FileRStream file(name);
  if (!ok(file)) return false;
  return read(file, flags);
}

// Aligns the map to the size of one haze block, 2^(s+8) bytes. The old block must be freed first,
// since its pointer is overwritten. Callers also check the bit total before the shifts here.
bool GFXPalette::allocShadeMap(std::int32_t s, std::int32_t h) {
  const std::size_t align = std::size_t{1} << (s + 8);
  const std::size_t mapSize = std::size_t{1} << (s + h + 8);
  // A shade that extrapolates below 0 reads row 255 of the last haze block:
  // zeroed padding keeps that read inside the allocation.
  constexpr std::size_t pad = 255 * 256;
  shadeBlock = new (std::nothrow) std::uint8_t[align + mapSize + pad]();
  if (shadeBlock == nullptr) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(shadeBlock) + align;
  // Adding align and then rounding down lands 1 to align bytes into the block, which the extra
  // align bytes allow for. With s = 5 and a block at 0x12345, the map starts at 0x14000.
  shadeMap = shadeBlock + ((start & ~(align - 1)) - reinterpret_cast<std::uintptr_t>(shadeBlock));
  shadeBits = s;
  hazeBits = h;
  hazeIndex = 0;
  return true;
}

bool GFXPalette::readShadeRecord(StreamIO& st, std::uint32_t size) {
  std::uint8_t sh[2];
  if (size < 2 || !readAll(st, 2, sh)) return false;
  const std::int32_t s = sh[0], h = sh[1];
  // Both values are bytes from the file, so their sum can reach 510. Testing it before the shift
  // keeps the shift count within 24.
  if (s + h + 8 > kMaxShadeIndexBits) return false;
  const std::uint32_t mapSize = 1u << (s + h + 8);
  // The record must hold the entire map; bytes beyond it are skipped. For s = 5 and h = 2 that is
  // 32768 bytes. These tests run before the old map is freed.
  if (size - 2 < mapSize) return false;
  delete[] shadeBlock;
  shadeBlock = shadeMap = nullptr;
  if (!allocShadeMap(s, h)) return false;
  return readAll(st, mapSize, shadeMap) && skip(st, size - 2 - mapSize);
}

bool GFXPalette::readTranslucencyRecord(StreamIO& st, std::uint32_t size) {
  std::uint8_t hd[3];
  if (size < 3 || !readAll(st, 3, hd)) return false;
  // The row count is stored less one so that 256 fits in a byte. The first and last levels have no
  // rows in the table, hence levels - 2 below: 4 levels of 8 colours take 2 * 8 * 256 = 4096
  // bytes.
  const std::int32_t first = hd[0], n = hd[1] + 1, levels = hd[2];
  if (levels < 2 || first + n > 256) return false;
  const std::uint32_t tableSize = static_cast<std::uint32_t>(levels - 2) * static_cast<std::uint32_t>(n) * 256u;
  if (size - 3 < tableSize) return false;
  delete[] translucencyTable;
  // An empty table still gets a byte of its own. A nonnull pointer is what tells getSaveSize and
  // write that there is a record to store.
  translucencyTable = new (std::nothrow) std::uint8_t[tableSize == 0 ? 1 : tableSize];
  if (translucencyTable == nullptr) return false;
  translucencySize = tableSize;
  translucentFirst = first;
  translucentCount = n;
  translucencyLevelCount = levels;
  if (!readAll(st, tableSize, translucencyTable) || !skip(st, size - 3 - tableSize)) return false;
  // Applies the level kept by read, clamped to the levels this table has, and works out the offset
  // to match.
  setTranslucencyLevel(translucencyLevel);
  return true;
}

// Reads either the tagged format or a RIFF palette. As with fonts, expected is -1 until the head
// gives the record count, and unknown records are skipped but counted. The level in use is saved
// around freeMaps, which clears it, so reloading a palette keeps its translucency setting.
bool GFXPalette::read(StreamIO& st, std::uint32_t) {
  const std::int32_t level = translucencyLevel;
  freeMaps();
  translucencyLevel = level;  // re-applied when a table arrives
  shadeBits = hazeBits = hazeIndex = 0;
  std::int32_t expected = -1;
  bool good = true;
  while (good && expected != 0) {
    std::uint32_t t = 0, size = 0;
    if (!readHeader(st, t, size)) { good = false; break; }
    // readRIFF takes over from here, as this format has no head record or count.
    if (t == kRIFF) {
      good = readRIFF(st);
      break;
    }
    if (t == kZPAL) continue;
    if (t == kHead) {
      std::uint32_t n = 0;
      if (size < 4 || !st.readU32(n) || !skip(st, size - 4)) { good = false; break; }
      expected = static_cast<std::int32_t>(n & 0xFFFFFF);
      version = 0x300;
      count = 256;
      continue;
    }
    if (expected < 0) { good = false; break; }
    if (t == kData) {
      // Extra data is skipped, while a short record leaves the remaining colours as they were.
      const std::uint32_t n = std::min<std::uint32_t>(size, sizeof entries);
      good = readAll(st, n, entries) && skip(st, size - n);
    } else if (t == kPspl) {
      good = readShadeRecord(st, size);
    } else if (t == kPtpl) {
      good = readTranslucencyRecord(st, size);
    } else {
      good = skip(st, size);
    }
    --expected;
  }
  good = good && ok(st);
  // On failure the maps go, but colours already read remain. A level saved for a table that did
  // not arrive is dropped as well.
  if (!good) freeMaps();
  if (translucencyTable == nullptr) translucencyLevel = 0;
  return good;
}

bool GFXPalette::readRIFF(StreamIO& st) {
  std::uint32_t t = 0, size = 0;
  if (!readHeader(st, t, size)) return false;
  // read has normally consumed the RIFF header already; this accepts a stream that still stands at
  // it.
  if (t == kRIFF && !readHeader(st, t, size)) return false;
  // t is "PAL " and size holds the "data" tag that followed it.
  if (t != kPAL || size != kData) return false;
  std::uint32_t dataSize = 0;
  std::uint16_t fileVersion = 0, fileCount = 0;
  if (!st.readU32(dataSize) || dataSize < 4 || !st.readU16(fileVersion) || !st.readU16(fileCount)) return false;
  // The colour count comes from the data size, not from the stored count, which is read just to
  // move past it. Four bytes hold version and count, so 1028 / 4 - 1 = 256. The test for at least
  // 4 bytes keeps this from wrapping.
  const std::uint32_t n = std::min<std::uint32_t>(dataSize / 4 - 1, 256);
  version = 0x300;
  count = static_cast<std::uint16_t>(n);
  return readAll(st, n * 4, entries);
}

std::int32_t GFXPalette::getSaveSize() const {
  std::int32_t size = 1048;
  // The 10 is the record's 8-byte header and two bit counts; the 11 below is a header and three
  // bytes.
  if (shadeMap != nullptr) size += (1 << (shadeBits + hazeBits + 8)) + 10;
  if (translucencyTable != nullptr) size += static_cast<std::int32_t>(translucencySize) + 11;
  return size;
}

// The top bit of flags selects the RIFF format, which stores colours and no maps. Otherwise the
// count word covers the colour data and whichever maps exist, and all 256 entries are written.
// Write errors are picked up by the single check at the end.
bool GFXPalette::write(StreamIO& st, std::uint32_t flags) const {
  if (flags & 0x80000000u) return writeRIFF(st);
  writeHeader(st, kZPAL, static_cast<std::uint32_t>(getSaveSize()));
  writeHeader(st, kHead, 4);
  st.writeU32(1u + (shadeMap != nullptr ? 1u : 0u) + (translucencyTable != nullptr ? 1u : 0u));
  writeHeader(st, kData, 1024);
  st.write(1024, entries);
  if (shadeMap != nullptr) {
    const std::uint32_t mapSize = 1u << (shadeBits + hazeBits + 8);
    writeHeader(st, kPspl, mapSize + 2);
    st.writeU8(static_cast<std::uint8_t>(shadeBits));
    st.writeU8(static_cast<std::uint8_t>(hazeBits));
    st.write(mapSize, shadeMap);
  }
  if (translucencyTable != nullptr) {
    writeHeader(st, kPtpl, static_cast<std::uint32_t>(translucencySize) + 3);
    st.writeU8(static_cast<std::uint8_t>(translucentFirst));
    st.writeU8(static_cast<std::uint8_t>(translucentCount - 1));
    st.writeU8(static_cast<std::uint8_t>(translucencyLevelCount));
    st.write(static_cast<std::uint32_t>(translucencySize), translucencyTable);
  }
  return ok(st);
}

bool GFXPalette::writeRIFF(StreamIO& st) const {
  // 16 covers the form tag (4), the data header (8), and version and count (4). A full palette
  // gives 1040.
  writeHeader(st, kRIFF, 16u + 4u * count);
  st.writeU32(kPAL);
  writeHeader(st, kData, 4u + 4u * count);
  st.writeU16(0x300);
  st.writeU16(count);
  st.write(4u * count, entries);
  return ok(st);
}

bool GFXPalette::save(std::string_view name, std::uint32_t flags) const {
  FileWStream file;
  if (!file.create(name)) return false;
  return write(file, flags) && file.flush();
}

// Least squared distance over entries 10 to 244; an exact match outside that range is not found.
// Red is the lowest byte of the argument. The starting distance, 196608, exceeds the largest
// possible, 3 * 255 * 255 = 195075, so entry 10 is taken first, and ties go to the lower index.
std::int32_t GFXPalette::nearestColor(std::uint32_t bgr) const {
  const std::int32_t r = static_cast<std::int32_t>(bgr & 0xFF);
  const std::int32_t g = static_cast<std::int32_t>((bgr >> 8) & 0xFF);
  const std::int32_t b = static_cast<std::int32_t>((bgr >> 16) & 0xFF);
  std::int32_t best = 0x30000, bestIndex = 10;
  for (std::int32_t i = 10; i <= 244; ++i) {
    const std::int32_t dr = entries[i].red - r, dg = entries[i].green - g, db = entries[i].blue - b;
    const std::int32_t d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  return bestIndex;
}

std::int32_t GFXPalette::setHazeIndex(std::int32_t level) {
  if constexpr (vantor_shell_build) {
    if (level < 0 || level > getMaxHaze())
      vantor_report(ASSERT_ERROR, "..\\vantor\\inc\\g_pal", "GFXPalette::setHazeIndex: Haze value out of range.", 161);
  }
  const std::int32_t previous = hazeIndex;
  // The value is clamped in either kind of build; the shell build reports it as well.
  hazeIndex = std::clamp(level, 0, getMaxHaze());
  return previous;
}

std::int32_t GFXPalette::setTranslucencyLevel(std::int32_t level) {
  const std::int32_t previous = translucencyLevel;
  translucencyLevel = translucencyLevelCount > 0 ? std::clamp(level, 0, translucencyLevelCount - 1) : 0;
  // Set so that offset + colour * 256 is the colour's row at this level. With first colour 16, 8
  // colours and level 2 it is (8 - 16) * 256 = -2048; colour 20 then lands on 3072, row 12, the
  // fifth row of the second block. The offset can be negative, so add the colour before forming a
  // pointer.
  translucencyOffset = (static_cast<std::ptrdiff_t>(translucencyLevel - 1) * translucentCount - translucentFirst) * 256;
  return previous;
}

// Ask this before using the offset. Level 0 and the highest level have no rows stored, nor do
// colours outside the table's range.
bool GFXPalette::hasTranslucentRow(std::int32_t c) const {
  return translucencyTable != nullptr && translucencyLevel >= 1 && translucencyLevel <= translucencyLevelCount - 2 &&
         c >= translucentFirst && c < translucentFirst + translucentCount;
}

// Copies the map, so the caller keeps its own. The old map is freed before the copy and must not
// be the source. Bad arguments leave the old map in place, but a failed allocation loses it.
bool GFXPalette::setShadeMap(std::int32_t s, std::int32_t h, const std::uint8_t* map) {
  if (s < 0 || h < 0 || s + h + 8 > kMaxShadeIndexBits) return false;
  delete[] shadeBlock;
  shadeBlock = shadeMap = nullptr;
  if (!allocShadeMap(s, h)) return false;
  std::memcpy(shadeMap, map, std::size_t{1} << (s + h + 8));
  return true;
}

bool GFXPalette::setTranslucencyTable(std::int32_t first, std::int32_t n, std::int32_t levels,
                                      const std::uint8_t* table) {
  // The file format keeps levels in one byte, hence the limit of 255. A rejected call changes
  // nothing.
  if (levels < 2 || levels > 255 || n < 1 || first < 0 || first + n > 256) return false;
  const std::size_t size = static_cast<std::size_t>(levels - 2) * static_cast<std::size_t>(n) * 256;
  delete[] translucencyTable;
  translucencyTable = new (std::nothrow) std::uint8_t[size == 0 ? 1 : size];
  if (translucencyTable == nullptr) {
    // With no levels, setTranslucencyLevel settles on 0 whatever it is asked for.
    translucencyLevelCount = 0;
    return false;
  }
  std::memcpy(translucencyTable, table, size);
  translucencySize = size;
  translucentFirst = first;
  translucentCount = n;
  translucencyLevelCount = levels;
  // Unlike read, installing a table here does not carry the old level over.
  translucencyLevel = 0;
  setTranslucencyLevel(0);
  return true;
}
