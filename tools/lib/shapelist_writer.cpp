/*
 * Encodes a shape list and writes it to a file: the name count and player index, a 4-byte entry
 * per kind, an offset per name, then the size of the name block and the block. All numbers go out
 * low byte first.
 */
#include "shapelist_writer.h"

#include <fstream>

std::vector<std::uint8_t> shape_list_encode(const ShapeList& list) {
  std::vector<std::uint8_t> out;
  const auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const std::size_t n = list.names.size();
  put16(static_cast<std::uint32_t>(n));
  put16(list.player);
  for (std::size_t i = 0; i < n; ++i) {
    // The names set the number of entries; a name without a kind gets 0.
    put16(static_cast<std::uint16_t>(i < list.kinds.size() ? list.kinds[i] : 0));
    put16(0);
  }
  std::vector<std::uint8_t> block;
  for (const std::string& name : list.names) {
    // The offset is the block's length before the name is added: "ab" and "cde" start at 0 and 3,
    // and the block is 7 bytes with its closing zeros.
    const auto at = static_cast<std::uint32_t>(block.size());
    put16(at & 0xFFFF);
    put16(at >> 16);
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
  }
  // This size has 16 bits, so the names and their zeros must stay below 65536 bytes.
  put16(static_cast<std::uint32_t>(block.size()));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

bool write_shape_list(const std::filesystem::path& path, const ShapeList& list, std::string& why) {
  const std::vector<std::uint8_t> bytes = shape_list_encode(list);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}
