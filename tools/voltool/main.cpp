// voltool: makes, lists and unpacks volume archives, and applies the bare
// entry codings for fixtures.
//
//   voltool create VOL [--slots N] [--strings N] [--force]
//   voltool add VOL FILE [--name NAME | --id N] [--coding stored|rle|lzh]
//   voltool remove VOL (NAME | --id N)
//   voltool list VOL
//   voltool extract VOL (NAME | --id N) OUT
//   voltool encode (rle|lzh) IN OUT
//   voltool decode (rle|lzh) IN OUT [--size N]

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lzhstrm.h"
#include "memstrm.h"
#include "rlestrm.h"
#include "tool_cli.h"
#include "volstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Maps each subcommand to a handler that checks its arguments, opens the volume or reads the
// input, does one operation and reports the outcome as an exit code. The volume commands share
// open_volume, which on failure reads the file again to explain why, and they address entries
// either by name or by number. Encode and decode bypass volumes and run the bare RLE and LZH
// coders over memory buffers. Since the coded bytes carry no length, encode prints the size that
// decode may need.
constexpr std::string_view kTool = "voltool";
constexpr std::uint32_t kDefaultSlots = 256;
constexpr std::uint32_t kDefaultStrings = 8 * 1024;

constexpr std::string_view kUsage =
    "usage: voltool create VOL [--slots N] [--strings N] [--force]\n"
    "       voltool add VOL FILE [--name NAME | --id N] [--coding stored|rle|lzh]\n"
    "       voltool remove VOL (NAME | --id N)\n"
    "       voltool list VOL\n"
    "       voltool extract VOL (NAME | --id N) OUT\n"
    "       voltool encode (rle|lzh) IN OUT\n"
    "       voltool decode (rle|lzh) IN OUT [--size N]\n"
    "create refuses an existing file unless --force; encode tells the size decode needs.\n";

int misuse(std::string_view why) { return tool::misuse(kTool, why, kUsage); }
int fail(const std::string& why) { return tool::fail(kTool, why); }

// Accepts "stored" too; encode and decode refuse it afterwards, because there is nothing to code.
std::optional<VolumeCompression> parse_coding(std::string_view text) {
  if (text == "stored") return VolumeStored;
  if (text == "rle") return VolumeRLE;
  if (text == "lzh") return VolumeLZH;
  return std::nullopt;
}

const char* coding_name(std::uint8_t coding) {
  switch (coding) {
    case VolumeStored: return "stored";
    case VolumeRLE: return "rle";
    case VolumeLZH: return "lzh";
    default: return "unknown";
  }
}

std::string_view base_name(std::string_view path) {
  // Cuts at the last separator of either style, so "art\logo.bmp" and "art/logo.bmp" both give
  // "logo.bmp". The result points into the caller's text and must not outlive it.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Why a file did not open as a volume: unreadable, not one at all, or damaged.
std::string why_not_a_volume(const std::string& path) {
  // openVolume reports only success or failure, so the file is read again to tell the causes
  // apart. One shorter than four bytes counts as having a bad magic.
  Bytes bytes;
  std::string why;
  if (!tool::read_file(path, bytes, why)) return why;
  if (bytes.size() < 4 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "VOL ")
    return "not a volume: " + path + " (bad magic)";
  return "not a volume: " + path + " (damaged header or index)";
}

// A number option: false (misuse) when given but not a number.
bool number_option(const tool::Args& a, std::string_view name, std::uint32_t& value, bool& given) {
  // An absent option is a success that leaves value untouched, so the caller's initial value is
  // the default. A malformed one sets given, puts 0 in value and returns false.
  const auto text = a.value(name);
  given = text.has_value();
  if (!given) return true;
  const auto parsed = tool::parse_unsigned(*text);
  value = parsed.value_or(0);
  return parsed.has_value();
}

// A template so that both the read-only stream and the read-write stream can be opened with the
// same error report.
template <typename Volume>
bool open_volume(Volume& volume, const std::string& path, std::string& why) {
  if (volume.openVolume(path)) return true;
  why = why_not_a_volume(path);
  return false;
}

int cmd_create(const tool::Args& a) {
  if (a.positional.size() != 1) return misuse("create takes one volume");
  // The default is turned into text so that given and default values pass through the same parser
  // and the same check.
  const auto slots = tool::parse_unsigned(a.value("--slots").value_or(std::to_string(kDefaultSlots)));
  const auto strings = tool::parse_unsigned(a.value("--strings").value_or(std::to_string(kDefaultStrings)));
  if (!slots || !strings) return misuse("--slots and --strings take numbers");
  const std::string& path = a.positional[0];
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !a.has("--force"))
    return fail(path + " exists (give --force to replace it)");
  VolumeRWStream volume;
  if (!volume.createVolume(path, *slots, *strings)) return fail("cannot create " + path);
  // Closing can fail on its own, so its result is checked before success is reported.
  if (!volume.closeVolume()) return fail("cannot write " + path);
  return 0;
}

int cmd_add(const tool::Args& a) {
  if (a.positional.size() != 2) return misuse("add takes a volume and a file");
  const auto coding = parse_coding(a.value("--coding").value_or("stored"));
  if (!coding) return misuse("--coding is stored, rle or lzh");
  const auto name = a.value("--name");
  std::uint32_t id = 0;
  bool by_id = false;
  if (!number_option(a, "--id", id, by_id)) return misuse("--id takes a number");
  if (name && by_id) return misuse("give --name or --id, not both");
  Bytes data;
  std::string why;
  // The input is read before the volume is opened, so an unreadable file leaves the volume
  // untouched.
  if (!tool::read_file(a.positional[1], data, why)) return fail(why);
  VolumeRWStream volume;
  if (!open_volume(volume, a.positional[0], why)) return fail(why);
  // Without --name or --id the entry is named after the file alone: adding "art/logo.bmp" stores
  // it as "logo.bmp".
  const bool added = by_id ? volume.addBytesById(id, *coding, data)
                        : volume.addBytesByName(name.value_or(std::string(base_name(a.positional[1]))), *coding, data);
  // The volume is closed whether or not the entry was added, and the results are judged
  // afterwards. A failed add is reported first because it is the more specific message.
  const bool closed = volume.closeVolume();
  if (!added) return fail("cannot add " + a.positional[1] + " to " + a.positional[0] +
                          " (no free slot, no room for the name, or a write failed)");
  if (!closed) return fail("cannot write " + a.positional[0]);
  return 0;
}

int cmd_remove(const tool::Args& a) {
  std::uint32_t id = 0;
  bool by_id = false;
  if (!number_option(a, "--id", id, by_id)) return misuse("--id takes a number");
  // With --id the entry's name is left out, so one positional word is expected instead of two.
  if (a.positional.size() != (by_id ? 1u : 2u)) return misuse("remove takes a volume and a name or --id");
  VolumeRWStream volume;
  std::string why;
  if (!open_volume(volume, a.positional[0], why)) return fail(why);
  const bool removed = by_id ? volume.removeById(id) : volume.removeByName(a.positional[1]);
  const bool closed = volume.closeVolume();
  if (!removed) return fail("no such entry in " + a.positional[0] + ": " + (by_id ? *a.value("--id") : a.positional[1]));
  return closed ? 0 : fail("cannot write " + a.positional[0]);
}

int cmd_list(const tool::Args& a) {
  if (a.positional.size() != 1) return misuse("list takes one volume");
  VolumeRStream volume;
  std::string why;
  if (!open_volume(volume, a.positional[0], why)) return fail(why);
  for (const VolumeEntry& entry : volume.entries()) {
    // The entry table also holds unused slots, which are not listed.
    if (entry.isFree()) continue;
    // Entries stored by number have no name and are shown as "#" and the number, for example
    // "#12".
    const std::string label = entry.named != 0 ? std::string(volume.entryName(entry)) : "#" + std::to_string(entry.id);
    std::printf("%s\t%s\t%u\n", label.c_str(), coding_name(entry.compression), entry.size);
  }
  return 0;
}

int cmd_extract(const tool::Args& a) {
  std::uint32_t id = 0;
  bool by_id = false;
  if (!number_option(a, "--id", id, by_id)) return misuse("--id takes a number");
  if (a.positional.size() != (by_id ? 2u : 3u)) return misuse("extract takes a volume, a name or --id, and a file");
  VolumeRStream volume;
  std::string why;
  if (!open_volume(volume, a.positional[0], why)) return fail(why);
  const std::string label = by_id ? *a.value("--id") : a.positional[1];
  // The entry is looked up first because its size is needed for the buffer, then opened by the
  // same key. The null test comes first, so a missing entry is never opened.
  const VolumeEntry* entry = by_id ? volume.findById(id) : volume.findByName(a.positional[1]);
  const bool opened = entry != nullptr && (by_id ? volume.openById(id) : volume.openByName(a.positional[1]));
  if (!opened) return fail("no such entry in " + a.positional[0] + ": " + label);
  Bytes data(entry->size);
  // An empty entry skips the read and still produces an empty output file. Otherwise both the
  // read's result and the stream's status must be good, so a damaged entry writes no output.
  if (!data.empty() && !(volume.read(entry->size, data.data()) && volume.getStatus() == StreamIO::Ok))
    return fail("damaged entry in " + a.positional[0] + ": " + label);
  // The output is the last word in both forms, at index 1 with --id and index 2 with a name.
  return tool::write_file(a.positional.back(), data, why) ? 0 : fail(why);
}

int cmd_encode(const tool::Args& a) {
  if (a.positional.size() != 3) return misuse("encode takes a coding, an input and an output");
  const auto coding = parse_coding(a.positional[0]);
  if (!coding || *coding == VolumeStored) return misuse("encode codes rle or lzh");
  Bytes input;
  std::string why;
  if (!tool::read_file(a.positional[1], input, why)) return fail(why);
  // Room for half as much again plus 64 bytes: 100 input bytes get 214, and an empty input still
  // gets 64.
  Bytes coded(input.size() + input.size() / 2 + 64);
  MemRWStream target(static_cast<std::uint32_t>(coded.size()), coded.data());
  bool ok = false;
  if (*coding == VolumeRLE) {
    RLEWStream coder(target);
    ok = coder.writeBytes(input) && coder.flush();
  } else {
    LZHWStream coder(target);
    ok = coder.writeBytes(input) && coder.flush();
  }
  if (!ok) return fail("cannot encode " + a.positional[1]);
  // The buffer is cut to what was written. This has to follow the flush, since until then the
  // coder may hold back bytes that the position does not count.
  coded.resize(target.getPosition());
  if (!tool::write_file(a.positional[2], coded, why)) return fail(why);
  // The coded form holds no length: the decoder must be told.
  std::printf("coded %zu bytes into %zu (decode with --size %zu)\n", input.size(), coded.size(), input.size());
  return 0;
}

// The decoded size of RLE data, or nothing when the last record is cut.
std::optional<std::uint32_t> rle_decoded_size(const Bytes& coded) {
  // A control byte below 128 is followed by that many literal bytes; one from 128 up is followed
  // by a single byte to repeat control - 128 times. The bytes 03 41 42 43 85 20 therefore give 3 +
  // 5 = 8. The sum is kept in 64 bits so that a total beyond 32 bits is noticed and refused, and
  // empty input gives 0.
  std::uint64_t size = 0;
  std::size_t at = 0;
  while (at < coded.size()) {
    const std::uint8_t control = coded[at++];
    const std::size_t follows = control < 128 ? control : 1;
    // The position never passes the end, so this subtraction cannot wrap; comparing the remainder
    // catches a record whose bytes are cut off.
    if (coded.size() - at < follows) return std::nullopt;
    at += follows;
    size += control < 128 ? control : control - 128u;
  }
  if (size > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

int cmd_decode(const tool::Args& a) {
  if (a.positional.size() != 3) return misuse("decode takes a coding, an input and an output");
  const auto coding = parse_coding(a.positional[0]);
  if (!coding || *coding == VolumeStored) return misuse("decode decodes rle or lzh");
  std::uint32_t size = 0;
  bool sized = false;
  if (!number_option(a, "--size", size, sized)) return misuse("--size takes a number");
  // RLE data can be measured by walking its records, but for LZH the size has to come from the
  // user.
  if (*coding == VolumeLZH && !sized) return misuse("lzh data hold no length: give --size N");
  Bytes coded;
  std::string why;
  if (!tool::read_file(a.positional[1], coded, why)) return fail(why);
  if (*coding == VolumeRLE) {
    const auto whole = rle_decoded_size(coded);
    if (!whole) return fail("damaged coded data: " + a.positional[1] + " (the last record is cut)");
    // A size smaller than the whole is allowed and decodes just the beginning; a larger one is
    // refused before the decoder runs.
    if (sized && size > *whole)
      return fail("damaged coded data: " + a.positional[1] + " (holds " + std::to_string(*whole) + " bytes, not " +
                  std::to_string(size) + ")");
    if (!sized) size = *whole;
  }
  // An LZH code of at least one bit yields at most 60 bytes; a bigger size
  // would only make the decoder invent data.
  if (*coding == VolumeLZH && size / 480 > coded.size())
    return fail("damaged coded data: " + a.positional[1] + " (" + std::to_string(coded.size()) +
                " coded bytes cannot hold " + std::to_string(size) + ")");
  MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  Bytes out(size);
  bool ok = true;
  // With nothing to decode no decoder is made, and an empty file is written.
  if (!out.empty()) {
    if (*coding == VolumeRLE) {
      RLERStream decoder(source);
      ok = decoder.read(size, out.data());
    } else {
      LZHRStream decoder(source);
      ok = decoder.read(size, out.data());
    }
  }
  if (!ok) return fail("damaged coded data: " + a.positional[1]);
  return tool::write_file(a.positional[2], out, why) ? 0 : fail(why);
}

// Each row holds the command's name, its handler and its options, with the number of values each
// takes. An option a handler reads must be listed in its row.
const std::vector<tool::Command>& commands() {
  static const std::vector<tool::Command> table = {
      {"create", cmd_create, {{"--slots", 1}, {"--strings", 1}, {"--force", 0}}},
      {"add", cmd_add, {{"--name", 1}, {"--id", 1}, {"--coding", 1}}},
      {"remove", cmd_remove, {{"--id", 1}}},
      {"list", cmd_list, {}},
      {"extract", cmd_extract, {{"--id", 1}}},
      {"encode", cmd_encode, {}},
      {"decode", cmd_decode, {{"--size", 1}}},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) { return tool::run_command(argc, argv, kTool, kUsage, commands()); }
