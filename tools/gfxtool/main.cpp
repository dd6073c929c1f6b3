// gfxtool: makes the graphics data files.
//
//   gfxtool palette OUT [--riff] [--colours FILE] [--shade-bits S] [--haze-bits H]
//                       [--translucent FIRST COUNT LEVELS]
//   gfxtool bitmap IN.bmp OUT [--palette] [--transparent]
//   gfxtool array OUT IN.bmp... [--ids ID,ID,...] [--palette] [--transparent]
//   gfxtool font OUT [--scale N] [--ink COLOUR] [--spacing N] [--bold]
//
// --colours reads one colour per line as RRGGBB hex (up to 256 lines); without
// it the demo palette is made.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx_make.h"

namespace {

int usage() {
  std::fputs(
      "usage: gfxtool palette OUT [--riff] [--colours FILE] [--shade-bits S] [--haze-bits H]\n"
      "                           [--translucent FIRST COUNT LEVELS]\n"
      "       gfxtool bitmap IN.bmp OUT [--palette] [--transparent]\n"
      "       gfxtool array OUT IN.bmp... [--ids ID,ID,...] [--palette] [--transparent]\n"
      "       gfxtool font OUT [--scale N] [--ink COLOUR] [--spacing N] [--bold]\n",
      stderr);
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "gfxtool: %s\n", why.c_str());
  return 1;
}

std::optional<std::int32_t> number(std::string_view text, int base = 10) {
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

struct Args {
  std::vector<std::string> positional;
  std::vector<std::string> options;  // "--name" followed by its values
  [[nodiscard]] bool has(std::string_view name) const {
    for (const auto& o : options)
      if (o == name) return true;
    return false;
  }
  // The i-th value after option `name`.
  [[nodiscard]] std::optional<std::string> value(std::string_view name, std::size_t i = 0) const {
    for (std::size_t k = 0; k < options.size(); ++k)
      if (options[k] == name && k + 1 + i < options.size()) return options[k + 1 + i];
    return std::nullopt;
  }
};

Args parse(int argc, char** argv, int from) {
  Args a;
  bool inOptions = false;
  for (int i = from; i < argc; ++i) {
    const std::string s = argv[i];
    if (s.rfind("--", 0) == 0) inOptions = true;
    (inOptions ? a.options : a.positional).push_back(s);
  }
  return a;
}

bool read_colours(const std::string& path, std::vector<std::uint32_t>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line) && out.size() < 256) {
    if (line.empty() || line[0] == '#') continue;
    const auto v = number(line.substr(0, 6), 16);
    if (!v) return false;
    out.push_back(static_cast<std::uint32_t>(*v));
  }
  return true;
}

int make_palette(const Args& a) {
  if (a.positional.size() != 1) return usage();
  gfxmake::PaletteSpec spec = gfxmake::demo_palette_spec();
  if (const auto file = a.value("--colours")) {
    spec.colours.clear();
    if (!read_colours(*file, spec.colours)) return fail("cannot read colours from " + *file);
    spec.translucentCount = 0;
  }
  if (const auto s = a.value("--shade-bits")) spec.shadeBits = number(*s).value_or(-1);
  if (const auto h = a.value("--haze-bits")) spec.hazeBits = number(*h).value_or(-1);
  if (a.has("--translucent")) {
    const auto f = a.value("--translucent", 0), n = a.value("--translucent", 1), l = a.value("--translucent", 2);
    if (!f || !n || !l) return usage();
    spec.translucentFirst = number(*f).value_or(-1);
    spec.translucentCount = number(*n).value_or(-1);
    spec.translucencyLevels = number(*l).value_or(-1);
  }
  if (spec.shadeBits < 0 || spec.hazeBits < 0 || spec.shadeBits + spec.hazeBits > 12) return fail("bad map sizes");
  const auto p = gfxmake::make_palette(spec);
  if (!p) return fail("cannot make the palette maps");
  if (!p->save(a.positional[0], a.has("--riff") ? 0x80000000u : 0)) return fail("cannot write " + a.positional[0]);
  return 0;
}

std::unique_ptr<GFXBitmap> load_image(const std::string& path, const Args& a) {
  auto b = gfxmake::bitmap_from_bmp(path, a.has("--palette"));
  if (b && a.has("--transparent")) b->attributes |= kBitmapTransparent;
  return b;
}

int make_bitmap(const Args& a) {
  if (a.positional.size() != 2) return usage();
  const auto b = load_image(a.positional[0], a);
  if (!b) return fail("cannot read the 8-bit BMP " + a.positional[0]);
  if (!b->save(a.positional[1])) return fail("cannot write " + a.positional[1]);
  return 0;
}

int make_array(const Args& a) {
  if (a.positional.size() < 2) return usage();
  std::vector<GFXBitmap*> bitmaps;
  GFXBitmapArray array;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    auto b = load_image(a.positional[i], a);
    if (!b) {
      for (GFXBitmap* done : bitmaps) delete done;
      return fail("cannot read the 8-bit BMP " + a.positional[i]);
    }
    bitmaps.push_back(b.release());
  }
  std::vector<std::int32_t> ids;
  if (const auto list = a.value("--ids")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const auto id = number(rest.substr(0, comma));
      if (!id || *id < 0 || (!ids.empty() && *id <= ids.back())) {
        for (GFXBitmap* done : bitmaps) delete done;
        return fail("ids must be ascending numbers");
      }
      ids.push_back(*id);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (ids.size() != bitmaps.size()) {
      for (GFXBitmap* done : bitmaps) delete done;
      return fail("one id per image");
    }
  }
  if (!array.assign(static_cast<std::int32_t>(bitmaps.size()), bitmaps.data(), ids.empty() ? nullptr : ids.data(), 0,
                    nullptr)) {
    for (GFXBitmap* done : bitmaps) delete done;
    return fail("out of memory");
  }
  if (!array.save(a.positional[0])) return fail("cannot write " + a.positional[0]);
  return 0;
}

int make_font(const Args& a) {
  if (a.positional.size() != 1) return usage();
  gfxmake::FontSpec spec;
  if (const auto s = a.value("--scale")) spec.scale = number(*s).value_or(0);
  if (const auto c = a.value("--ink")) spec.ink = static_cast<std::uint8_t>(number(*c).value_or(255));
  if (const auto s = a.value("--spacing")) spec.spacing = number(*s).value_or(1);
  spec.bold = a.has("--bold");
  if (spec.scale < 1 || spec.scale > 16) return fail("scale must be 1 to 16");
  const auto font = gfxmake::make_font(spec);
  if (!font) return fail("cannot make the font");
  if (!font->save(a.positional[0])) return fail("cannot write " + a.positional[0]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view command = argv[1];
  const Args args = parse(argc, argv, 2);
  if (command == "palette") return make_palette(args);
  if (command == "bitmap") return make_bitmap(args);
  if (command == "array") return make_array(args);
  if (command == "font") return make_font(args);
  return usage();
}
