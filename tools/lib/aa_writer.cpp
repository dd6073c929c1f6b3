/*
 * Turns the anti-aircraft values into their stored bytes and writes them to a file. write_aa_file
 * takes the bytes from aa_encode, which appends the fields in file order through put_le, so the
 * layout is set by the order of those calls and not by the struct's memory.
 */
#include "aa_writer.h"

#include <fstream>

namespace {

// Lowest byte first on any machine: 40000 is 0x9C40, so four bytes come out as 40 9C 00 00.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace

AaFileValues demo_aa_values() {
  AaFileValues v;
  v.maxRange = 40000;
  v.nearValue = {2048, 3072, 4096};
  v.farValue = {16384, 20480, 24576};
  v.rangeLimit = {10000, 8000, 5000};
  v.elevationDegrees = {0, 30, 80};
  v.killHits = 3;
  return v;
}

std::vector<std::uint8_t> aa_encode(const AaFileValues& values) {
  std::vector<std::uint8_t> out;
  // 4 for the range, 9 * 4 for the three triples, 3 * 2 for the elevations and 2 for the hits make
  // 48.
  out.reserve(48);
  put_le(out, static_cast<std::uint32_t>(values.maxRange), 4);
  for (const std::int32_t v : values.nearValue) put_le(out, static_cast<std::uint32_t>(v), 4);
  for (const std::int32_t v : values.farValue) put_le(out, static_cast<std::uint32_t>(v), 4);
  for (const std::int32_t v : values.rangeLimit) put_le(out, static_cast<std::uint32_t>(v), 4);
  for (const std::int16_t v : values.elevationDegrees) put_le(out, static_cast<std::uint16_t>(v), 2);
  put_le(out, static_cast<std::uint16_t>(values.killHits), 2);
  return out;
}

bool write_aa_file(const std::filesystem::path& path, const AaFileValues& values, std::string& why) {
  const std::vector<std::uint8_t> bytes = aa_encode(values);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in error as well, so this one test covers both.
  if (!out) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}
