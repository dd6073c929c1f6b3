/*
 * Turns scenery records into bytes in memory, then writes them to disk in one call. The file has
 * no header or count, so its length alone tells the number of records.
 */
#include "world_writer.h"

#include <fstream>

// A record takes four 2-byte fields and three 4-byte ones, 20 bytes, in the order of the calls
// below.
std::vector<std::uint8_t> world_file_encode(const std::vector<SceneryFileRecord>& records) {
  std::vector<std::uint8_t> out;
  const auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto put32 = [&](std::int32_t value) {
    // Unsigned, so the shifts give the bytes of a negative coordinate, low byte first.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (const SceneryFileRecord& r : records) {
    put16(r.shape);
    put16(static_cast<std::uint16_t>(r.pitch));
    put16(static_cast<std::uint16_t>(r.roll));
    put16(static_cast<std::uint16_t>(r.heading));
    put32(r.position.x);
    put32(r.position.y);
    put32(r.position.z);
  }
  return out;
}

bool write_world_file(const std::filesystem::path& path, const std::vector<SceneryFileRecord>& records,
                      std::string& why) {
  const std::vector<std::uint8_t> bytes = world_file_encode(records);
  // Replaces an existing file. A failed open leaves the stream in a failed state, so the write
  // does nothing and the test after it reports the path.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}
