// voltool: makes, lists and unpacks volume archives, and applies the bare
// entry codings for fixtures.
//
//   voltool create VOL [--slots N] [--strings N]
//   voltool add VOL FILE [--name NAME | --id N] [--coding stored|rle|lzh]
//   voltool remove VOL (NAME | --id N)
//   voltool list VOL
//   voltool extract VOL (NAME | --id N) OUT
//   voltool encode (rle|lzh) IN OUT
//   voltool decode (rle|lzh) IN OUT [--size N]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <platform/files.h>

#include "filstrm.h"
#include "lzhstrm.h"
#include "memstrm.h"
#include "rlestrm.h"
#include "volstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kDefaultSlots = 256;
constexpr std::uint32_t kDefaultStrings = 8 * 1024;

int usage() {
  std::fputs(
      "usage: voltool create VOL [--slots N] [--strings N]\n"
      "       voltool add VOL FILE [--name NAME | --id N] [--coding stored|rle|lzh]\n"
      "       voltool remove VOL (NAME | --id N)\n"
      "       voltool list VOL\n"
      "       voltool extract VOL (NAME | --id N) OUT\n"
      "       voltool encode (rle|lzh) IN OUT\n"
      "       voltool decode (rle|lzh) IN OUT [--size N]\n",
      stderr);
  return 2;
}

int fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "voltool: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  return 1;
}

// Decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> parse_number(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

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
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool read_file(const std::string& path, Bytes& out) { return platform::read_whole_file(path, out) == platform::FILE_OK; }

bool write_file(const std::string& path, const Bytes& bytes) {
  FileWStream out;
  if (!out.create(path)) return false;
  const bool written = bytes.empty() || out.writeBytes(bytes);
  out.close();
  return written && out.getStatus() == StreamIO::NotOpen;
}

// Options after the positional arguments: "--key value" pairs.
struct Options {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;
  bool bad = false;

  [[nodiscard]] std::optional<std::string> get(std::string_view key) const {
    for (const auto& [k, v] : named) {
      if (k == key) return v;
    }
    return std::nullopt;
  }
};

Options parse_options(int argc, char** argv, int from) {
  Options options;
  for (int i = from; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--")) {
      if (i + 1 >= argc) {
        options.bad = true;
        break;
      }
      options.named.emplace_back(std::string(arg.substr(2)), argv[++i]);
    } else {
      options.positional.emplace_back(arg);
    }
  }
  return options;
}

int cmd_create(const Options& o) {
  if (o.positional.size() != 1) return usage();
  const auto slots = parse_number(o.get("slots").value_or(std::to_string(kDefaultSlots)));
  const auto strings = parse_number(o.get("strings").value_or(std::to_string(kDefaultStrings)));
  if (!slots || !strings) return usage();
  VolumeRWStream volume;
  if (!volume.createVolume(o.positional[0], *slots, *strings)) return fail("cannot create", o.positional[0]);
  if (!volume.closeVolume()) return fail("cannot write", o.positional[0]);
  return 0;
}

int cmd_add(const Options& o) {
  if (o.positional.size() != 2) return usage();
  const auto coding = parse_coding(o.get("coding").value_or("stored"));
  const auto name = o.get("name");
  const auto idText = o.get("id");
  if (!coding || (name && idText)) return usage();
  Bytes data;
  if (!read_file(o.positional[1], data)) return fail("cannot read", o.positional[1]);
  VolumeRWStream volume;
  if (!volume.openVolume(o.positional[0])) return fail("not a volume", o.positional[0]);
  bool added = false;
  if (idText) {
    const auto id = parse_number(*idText);
    if (!id) return usage();
    added = volume.addBytesById(*id, *coding, data);
  } else {
    added = volume.addBytesByName(name.value_or(std::string(base_name(o.positional[1]))), *coding, data);
  }
  const bool closed = volume.closeVolume();
  if (!added) return fail("cannot add (no free slot, no room for the name, or a write failed)", o.positional[1]);
  if (!closed) return fail("cannot write", o.positional[0]);
  return 0;
}

int cmd_remove(const Options& o) {
  const auto idText = o.get("id");
  if (o.positional.size() != (idText ? 1u : 2u)) return usage();
  VolumeRWStream volume;
  if (!volume.openVolume(o.positional[0])) return fail("not a volume", o.positional[0]);
  bool removed = false;
  if (idText) {
    const auto id = parse_number(*idText);
    if (!id) return usage();
    removed = volume.removeById(*id);
  } else {
    removed = volume.removeByName(o.positional[1]);
  }
  const bool closed = volume.closeVolume();
  if (!removed) return fail("no such entry", idText ? *idText : o.positional[1]);
  return closed ? 0 : fail("cannot write", o.positional[0]);
}

int cmd_list(const Options& o) {
  if (o.positional.size() != 1) return usage();
  VolumeRStream volume;
  if (!volume.openVolume(o.positional[0])) return fail("not a volume", o.positional[0]);
  for (const VolumeEntry& entry : volume.entries()) {
    if (entry.isFree()) continue;
    const std::string label = entry.named != 0 ? std::string(volume.entryName(entry)) : "#" + std::to_string(entry.id);
    std::printf("%s\t%s\t%u\n", label.c_str(), coding_name(entry.compression), entry.size);
  }
  return 0;
}

int cmd_extract(const Options& o) {
  const auto idText = o.get("id");
  if (o.positional.size() != (idText ? 2u : 3u)) return usage();
  VolumeRStream volume;
  if (!volume.openVolume(o.positional[0])) return fail("not a volume", o.positional[0]);
  const VolumeEntry* entry = nullptr;
  bool opened = false;
  if (idText) {
    const auto id = parse_number(*idText);
    if (!id) return usage();
    entry = volume.findById(*id);
    opened = entry != nullptr && volume.openById(*id);
  } else {
    entry = volume.findByName(o.positional[1]);
    opened = entry != nullptr && volume.openByName(o.positional[1]);
  }
  if (!opened) return fail("no such entry", idText ? *idText : o.positional[1]);
  Bytes data(entry->size);
  if (!data.empty() && !(volume.read(entry->size, data.data()) && volume.getStatus() == StreamIO::Ok)) {
    return fail("damaged entry", idText ? *idText : o.positional[1]);
  }
  return write_file(o.positional.back(), data) ? 0 : fail("cannot write", o.positional.back());
}

int cmd_encode(const Options& o) {
  if (o.positional.size() != 3) return usage();
  const auto coding = parse_coding(o.positional[0]);
  if (!coding || *coding == VolumeStored) return usage();
  Bytes input;
  if (!read_file(o.positional[1], input)) return fail("cannot read", o.positional[1]);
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
  if (!ok) return fail("cannot encode", o.positional[1]);
  coded.resize(target.getPosition());
  return write_file(o.positional[2], coded) ? 0 : fail("cannot write", o.positional[2]);
}

// RLE data end at a record boundary: decode until the source is used up.
bool decode_rle_all(MemRWStream& source, Bytes& out) {
  RLERStream decoder(source);
  std::uint8_t byte = 0;
  while (decoder.read(1, &byte)) out.push_back(byte);
  return source.getPosition() == source.getSize();
}

int cmd_decode(const Options& o) {
  if (o.positional.size() != 3) return usage();
  const auto coding = parse_coding(o.positional[0]);
  if (!coding || *coding == VolumeStored) return usage();
  const auto sizeText = o.get("size");
  const auto size = sizeText ? parse_number(*sizeText) : std::nullopt;
  if (sizeText && !size) return usage();
  if (*coding == VolumeLZH && !size) return fail("lzh data hold no length", "give --size N");
  Bytes coded;
  if (!read_file(o.positional[1], coded)) return fail("cannot read", o.positional[1]);
  MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  Bytes out;
  bool ok = false;
  if (size) {
    const std::uint32_t wanted = size.value_or(0);
    out.resize(wanted);
    if (*coding == VolumeRLE) {
      RLERStream decoder(source);
      ok = wanted == 0 || decoder.read(wanted, out.data());
    } else {
      LZHRStream decoder(source);
      ok = wanted == 0 || decoder.read(wanted, out.data());
    }
  } else {
    ok = decode_rle_all(source, out);
  }
  if (!ok) return fail("damaged coded data", o.positional[1]);
  return write_file(o.positional[2], out) ? 0 : fail("cannot write", o.positional[2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  const Options options = parse_options(argc, argv, 2);
  if (options.bad) return usage();
  if (command == "create") return cmd_create(options);
  if (command == "add") return cmd_add(options);
  if (command == "remove") return cmd_remove(options);
  if (command == "list") return cmd_list(options);
  if (command == "extract") return cmd_extract(options);
  if (command == "encode") return cmd_encode(options);
  if (command == "decode") return cmd_decode(options);
  return usage();
}
