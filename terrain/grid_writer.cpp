/*
 * Turns a terrain database into the entries of a volume and writes them to disk. The encode
 * functions append 32-bit words to a Bytes buffer, so the order of their calls is the format and
 * must match what the reader expects. grid_volume_entries collects the encoded parts, and
 * write_terrain_volume adds the named extras and hands everything to write_grid_volume.
 */
#include "grid_writer.h"

#include <cstring>

namespace {

class Bytes {
 public:
  // Emits the low byte first by shifting, so the output does not depend on the host's byte order.
  Bytes& u32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    out.insert(out.end(), b, b + 4);
    return *this;
  }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
    return *this;
  }
  Bytes& text(const std::string& s) {
    // The length counts the closing zero: the text ab is stored as 3, then a, b and 0.
    u32(static_cast<std::uint32_t>(s.size() + 1));
    return raw(s.c_str(), s.size() + 1);
  }
  std::vector<std::uint8_t> out;
};

}  // namespace

std::vector<std::uint8_t> encode_grid_header(const GridFile& file) {
  Bytes b;
  b.u32(kGridHeaderVersion).i32(file.getHeaderValue()).i32(file.getShift());
  b.i32(file.getOrigin().x).i32(file.getOrigin().y);
  b.i32(file.getBoundsMin().x).i32(file.getBoundsMin().y).i32(file.getBoundsMax().x).i32(file.getBoundsMax().y);
  b.i32(file.levelRange().x).i32(file.levelRange().y).i32(file.heightRange().x).i32(file.heightRange().y);
  return b.out;
}

std::vector<std::uint8_t> encode_grid_index(const GridBlockList& blocks) {
  Bytes b;
  // Two words, then 12 per entry, so two entries take 8 + 96 = 104 bytes before the texts. The
  // texts vary in length and therefore follow all records, in the same order; the two flags tell
  // which of them are present.
  b.u32(0).u32(static_cast<std::uint32_t>(blocks.all().size()));
  for (const GridBlockList::Entry& e : blocks.all()) {
    b.u32(e.hasName ? 1 : 0).u32(e.id).u32(0);
    b.i32(e.log2Width).i32(e.log2Height).i32(e.firstLevel).i32(e.lastLevel).i32(e.minHeight).i32(e.maxHeight);
    b.u32(0).u32(e.hasSecond ? 1 : 0).i32(0);
  }
  for (const GridBlockList::Entry& e : blocks.all()) {
    if (e.hasName) b.text(e.name);
    if (e.hasSecond) b.text(e.second);
  }
  return b.out;
}

std::vector<std::uint8_t> encode_grid_block(const GridBlock& block) {
  Bytes b;
  b.u32(0).i32(block.id).i32(block.searchDetail).i32(block.walkDetail).i32(block.firstLevel).i32(block.lastLevel);
  b.i32(block.minHeight).i32(block.maxHeight).u32(block.sharedHeights);
  // The 256 heights are written only for a block without shared heights: the entry takes 1068
  // bytes with them and 44 without, so sharedHeights has to be read first.
  if (block.sharedHeights == 0) {
    for (int i = 0; i < 255; ++i) b.i32(block.heights[i]);
    // Slot 255 is written as undefined whatever the block holds there, because setHeights looks up
    // corner index 255 like any other and fillUndefined must recognise the result.
    b.i32(kGridUndefinedHeight);
  }
  b.u32(block.inheritMaterials).i32(block.detailCount);
  return b.out;
}

std::vector<std::uint8_t> encode_grid_details(const GridBlock& block) {
  Bytes b;
  b.u32(0);
  // The detail records all precede the first quad, so the quads begin at byte 4 + 24 *
  // detailCount, which is 52 for two details.
  for (std::int32_t i = 0; i < block.detailCount; ++i) {
    const GridDetail& d = block.detail(i);
    b.u32(0).i32(d.quadCount).i32(d.log2Width).i32(d.log2Height).i32(1).i32(1 << (d.log2Width + 2));
  }
  for (std::int32_t i = 0; i < block.detailCount; ++i) {
    const GridDetail& d = block.detail(i);
    b.raw(d.quads, sizeof(GridQuad) * static_cast<std::size_t>(d.quadCount));
  }
  return b.out;
}

std::vector<GridVolumeEntry> grid_volume_entries(const GridFile& file) {
  std::vector<GridVolumeEntry> entries;
  entries.push_back({kGridHeaderEntry, {}, encode_grid_header(file)});
  entries.push_back({kGridIndexEntry, {}, encode_grid_index(file.blockList())});
  for (const GridBlockList::Entry& e : file.blockList().all()) {
    // A block that is not loaded stays listed in the index but gets no entries of its own.
    if (e.block == nullptr) continue;
    entries.push_back({e.id, {}, encode_grid_block(*e.block)});
    entries.push_back({e.id | kGridDetailFlag, {}, encode_grid_details(*e.block)});
  }
  return entries;
}

bool write_grid_volume(std::string_view path, const std::vector<GridVolumeEntry>& entries, std::string& why) {
  std::uint32_t names = 0;
  // The space for names includes one closing zero per name; numbered entries need none.
  for (const GridVolumeEntry& e : entries) names += e.name.empty() ? 0 : static_cast<std::uint32_t>(e.name.size() + 1);
  VolumeRWStream volume;
  bool ok = volume.createVolume(path, static_cast<std::uint32_t>(entries.size()), names);
  for (const GridVolumeEntry& e : entries) {
    ok = ok && (e.name.empty() ? volume.addBytesById(e.id, VolumeStored, e.bytes)
                               : volume.addBytesByName(e.name, VolumeStored, e.bytes));
  }
  // closeVolume stands on the left so that it runs even after a failed step, when the loop has
  // stopped adding entries.
  ok = volume.closeVolume() && ok;
  if (!ok) why = "cannot write " + std::string(path);
  return ok;
}

bool write_terrain_volume(const GridFile& file, std::string_view path, const std::vector<GridVolumeEntry>& named,
                          std::string& why) {
  std::vector<GridVolumeEntry> entries = grid_volume_entries(file);
  // An extra with an empty name would be stored under its id, like the numbered entries.
  entries.insert(entries.end(), named.begin(), named.end());
  return write_grid_volume(path, entries, why);
}
