// gfxtool: makes the graphics data files, and shows them as BMP pictures.
//
//   gfxtool palette OUT [--riff] [--colours FILE] [--shade-bits S] [--haze-bits H]
//                       [--translucent FIRST COUNT LEVELS]
//   gfxtool bitmap IN.bmp OUT [--palette] [--transparent]
//   gfxtool array OUT IN.bmp... [--ids ID,ID,...] [--palette] [--transparent]
//   gfxtool font OUT [--scale N] [--ink COLOUR] [--spacing N] [--bold]
//   gfxtool export IN OUT.bmp [--entry N] [--colours-from PAL]
//
// --colours reads one colour per line as RRGGBB hex (up to 256 lines, "#"
// starts a comment line); without it the demo palette is made.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filstrm.h"
#include "gfx_make.h"
#include "tool_cli.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kTool = "gfxtool";
constexpr std::int32_t kMaxSide = 32768;  // the bitmaps' own limit

constexpr std::string_view kUsage =
    "usage: gfxtool palette OUT [--riff] [--colours FILE] [--shade-bits S] [--haze-bits H]\n"
    "                           [--translucent FIRST COUNT LEVELS]\n"
    "       gfxtool bitmap IN.bmp OUT [--palette] [--transparent]\n"
    "       gfxtool array OUT IN.bmp... [--ids ID,ID,...] [--palette] [--transparent]\n"
    "       gfxtool font OUT [--scale N] [--ink COLOUR] [--spacing N] [--bold]\n"
    "       gfxtool export IN OUT.bmp [--entry N] [--colours-from PAL]\n"
    "export writes a palette (a 16x16 swatch), a bitmap, entry N of a bitmap array\n"
    "or a font (a sheet of its glyphs) as an 8-bit BMP; pictures without colours of\n"
    "their own take them from PAL, else from the demo palette.\n";

// misuse is for a wrong command line and passes the usage text along; fail is for files and data
// that let the command down. Both hand back an int that the handlers return as their result.
int misuse(std::string_view why) { return tool::misuse(kTool, why, kUsage); }
int fail(const std::string& why) { return tool::fail(kTool, why); }

// The caller must make sure that at + 3 is inside b. Each byte is widened to unsigned before its
// shift, since a top byte of 0x80 or more would not fit a signed int. Bytes 36 04 00 00 give
// 0x436, or 1078.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// Why the bitmap reader refuses a BMP, read from its header.
std::string bmp_refusal(const std::string& path) {
  // Called after the reader has already returned null without a reason. It reads the file again
  // and tests one cause after another, so the first that applies is the one reported.
  Bytes b;
  std::string why;
  if (!tool::read_file(path, b, why)) return why;
  const std::string refused = "cannot take " + path + ": ";
  if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') return refused + "not a BMP (no \"BM\" mark)";
  // 54 is the 14-byte file header plus the 40-byte info header. Every fixed offset read below lies
  // inside that, so this test has to come first.
  if (b.size() < 54) return refused + "cut short inside the header";
  // Offsets count from the start of the file: 14 is the info header's size, 18 the width, 22 the
  // height, 28 the bits per pixel, 30 the compression and 46 the number of palette colours.
  const std::uint32_t info = le32(b, 14), compression = le32(b, 30), colours = le32(b, 46);
  const auto w = static_cast<std::int32_t>(le32(b, 18)), h = static_cast<std::int32_t>(le32(b, 22));
  const std::uint16_t bits = le16(b, 28);
  if (info != 40) return refused + "a header of " + std::to_string(info) + " bytes (only the 40-byte header is taken)";
  if (bits != 8) return refused + std::to_string(bits) + "-bit pixels (only 8-bit BMPs are taken)";
  if (compression != 0) return refused + "compressed pixels (only uncompressed BMPs are taken)";
  if (colours > 256) return refused + std::to_string(colours) + " palette colours (at most 256)";
  // A negative height marks a BMP stored top row first, so only its magnitude counts. It is
  // widened to 64 bits before the sign change because the lowest 32-bit value has no positive
  // counterpart.
  const std::int64_t height = h < 0 ? -static_cast<std::int64_t>(h) : h;
  if (w < 1 || height < 1 || w > kMaxSide || height > kMaxSide)
    return refused + "a size of " + std::to_string(w) + " x " + std::to_string(h) + " (1 to 32768 a side)";
  // Reached by elimination: the header passed every test above, so what remains is data missing
  // after it.
  return refused + "cut short (pixels or palette missing)";
}

std::optional<std::int32_t> number_in(const tool::Args& a, std::string_view option, std::size_t i, std::int32_t low,
                                      std::int32_t high) {
  // Reads the option's value number i, counted from 0. Absent, not a number and out of range all
  // give nullopt, so a caller that must tell them apart asks has() first, as take_number does.
  const auto text = a.value(option, i);
  if (!text) return std::nullopt;
  const auto v = tool::parse_signed(*text);
  if (!v || *v < low || *v > high) return std::nullopt;
  return v;
}

std::string range_text(std::string_view what, std::int32_t low, std::int32_t high) {
  return std::string(what) + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
}

// A one-value number option inside low..high into `into` (left as it is when
// the option is absent); false with why when it is given but bad.
bool take_number(const tool::Args& a, std::string_view option, std::int32_t low, std::int32_t high,
                 std::int32_t& into, std::string& why) {
  if (!a.has(option)) return true;
  const auto v = number_in(a, option, 0, low, high);
  if (!v) why = range_text(option, low, high);
  // A bad value leaves the default in place, and the false result is what tells the caller to
  // stop.
  into = v.value_or(into);
  return v.has_value();
}

// One colour a line, RRGGBB; blank lines and "#" lines are skipped.
bool read_colours(const std::string& path, std::vector<std::uint32_t>& out, std::string& why) {
  // Colours are appended to out, so the caller empties it first if it holds defaults.
  Bytes bytes;
  if (!tool::read_file(path, bytes, why)) return false;
  const std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  for (std::int32_t line = 1; at < text.size(); ++line) {
    // A last line without a newline makes find return npos, which min turns into the text's end.
    // at then moves one past the end and the loop stops.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view row(text.data() + at, end - at);
    at = end + 1;
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
    // Carriage returns and blanks were cut from the end of the row only, so a "#" counts as a
    // comment mark just in the first column. Skipped rows still raise line, which keeps the number
    // in the error message true to the file.
    if (row.empty() || row[0] == '#') continue;
    // The length is tested first, so shorter or longer hex is refused instead of being read as
    // another colour. "FF8000" is parsed as 0xFF8000.
    const auto value = row.size() == 6 ? tool::parse_unsigned("0x" + std::string(row)) : std::nullopt;
    if (!value) {
      why = path + ":" + std::to_string(line) + ": not a colour (RRGGBB in hex)";
      return false;
    }
    // Tested before the push, so 256 colours are accepted and the 257th is refused.
    if (out.size() == 256) {
      why = path + ": more than 256 colours";
      return false;
    }
    out.push_back(*value);
  }
  return true;
}

int make_palette(const tool::Args& a) {
  if (a.positional.size() != 1) return misuse("palette takes one output file");
  // Starts from the demo's settings, and each option overrides its own part, so what is not given
  // keeps the demo's value.
  gfxmake::PaletteSpec spec = gfxmake::demo_palette_spec();
  std::string why;
  if (const auto file = a.value("--colours")) {
    spec.colours.clear();
    if (!read_colours(*file, spec.colours, why)) return fail(why);
    // The demo's translucent range refers to the demo's colours, so it is switched off for a
    // colour file. --translucent is handled further down and can set a range again.
    spec.translucentCount = 0;
  }
  if (!take_number(a, "--shade-bits", 0, 12, spec.shadeBits, why) ||
      !take_number(a, "--haze-bits", 0, 12, spec.hazeBits, why))
    return misuse(why);
  // Each number may pass its own limit and still be too much together: 8 and 6 make 14. The sum
  // also counts a default when only one of the two options is given.
  if (spec.shadeBits + spec.hazeBits > 12) return misuse("--shade-bits and --haze-bits add up to at most 12");
  if (a.has("--translucent")) {
    const auto first = number_in(a, "--translucent", 0, 0, 255);
    if (!first) return misuse(range_text("--translucent's FIRST", 0, 255));
    // COUNT's limit depends on FIRST, so that the range ends at colour 255 at the latest: with
    // FIRST 200, COUNT may be 56 at most.
    const auto count = number_in(a, "--translucent", 1, 1, 256 - *first);
    if (!count) return misuse(range_text("--translucent's COUNT", 1, 256 - *first));
    const auto levels = number_in(a, "--translucent", 2, 2, 255);
    if (!levels) return misuse(range_text("--translucent's LEVELS", 2, 255));
    spec.translucentFirst = *first;
    spec.translucentCount = *count;
    spec.translucencyLevels = *levels;
  }
  const auto p = gfxmake::make_palette(spec);
  if (!p) return fail("cannot make the palette maps (out of memory)");
  if (!p->save(a.positional[0], a.has("--riff") ? 0x80000000u : 0)) return fail("cannot write " + a.positional[0]);
  return 0;
}

// Returns null with why filled on failure. The options apply alike to every image of a command, so
// each entry of an array gets the same treatment.
std::unique_ptr<GFXBitmap> load_image(const std::string& path, const tool::Args& a, std::string& why) {
  auto b = gfxmake::bitmap_from_bmp(path, a.has("--palette"));
  if (!b) {
    why = bmp_refusal(path);
    return nullptr;
  }
  if (a.has("--transparent")) b->attributes |= kBitmapTransparent;
  return b;
}

int make_bitmap(const tool::Args& a) {
  if (a.positional.size() != 2) return misuse("bitmap takes an input BMP and an output file");
  std::string why;
  const auto b = load_image(a.positional[0], a, why);
  if (!b) return fail(why);
  if (!b->save(a.positional[1])) return fail("cannot write " + a.positional[1]);
  return 0;
}

// "3,5,9": ascending ids, one per image.
bool parse_ids(std::string_view list, std::size_t images, std::vector<std::int32_t>& ids, std::string& why) {
  while (!list.empty()) {
    // Without a comma, substr(0, npos) takes the whole rest as the last id, and the list is then
    // set to empty, which ends the loop.
    const auto comma = list.find(',');
    const auto id = tool::parse_signed(list.substr(0, comma));
    // Ids must rise strictly, so "3,3" is refused as well as "5,3". Negative ids are refused too.
    if (!id || *id < 0 || (!ids.empty() && *id <= ids.back())) {
      why = "--ids takes ascending numbers";
      return false;
    }
    ids.push_back(*id);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  // An empty list passes the loop with no ids and is caught here, since the caller has at least
  // one image.
  if (ids.size() != images) why = "--ids needs one id per image";
  return ids.size() == images;
}

int make_array(const tool::Args& a) {
  if (a.positional.size() < 2) return misuse("array takes an output file and at least one BMP");
  std::vector<std::int32_t> ids;
  std::string why;
  // The first positional argument is the output file, hence the minus one. Ids are checked before
  // any image is loaded, so a bad list costs no file reads.
  if (const auto list = a.value("--ids"); list && !parse_ids(*list, a.positional.size() - 1, ids, why))
    return misuse(why);
  // These pointers own the images until assign succeeds. Any earlier return, a failed assign
  // included, frees them here.
  std::vector<std::unique_ptr<GFXBitmap>> images;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    images.push_back(load_image(a.positional[i], a, why));
    if (!images.back()) return fail(why);
  }
  std::vector<GFXBitmap*> bitmaps;
  for (const auto& image : images) bitmaps.push_back(image.get());
  GFXBitmapArray array;
  if (!array.assign(static_cast<std::int32_t>(bitmaps.size()), bitmaps.data(), ids.empty() ? nullptr : ids.data(), 0,
                    nullptr))
    return fail("out of memory");
  // Must follow the successful assign and must not be skipped, or the images would be deleted both
  // here and by the array.
  for (auto& image : images) (void)image.release();  // the array owns them now
  if (!array.save(a.positional[0])) return fail("cannot write " + a.positional[0]);
  return 0;
}

int make_font(const tool::Args& a) {
  if (a.positional.size() != 1) return misuse("font takes one output file");
  gfxmake::FontSpec spec;
  // take_number writes an int32, while the spec keeps the ink in a byte. The detour through a
  // local is lossless because 0 to 255 has been checked by the time it is cast back.
  std::int32_t ink = spec.ink;
  std::string why;
  if (!take_number(a, "--scale", 1, 16, spec.scale, why) || !take_number(a, "--ink", 0, 255, ink, why) ||
      !take_number(a, "--spacing", 0, 64, spec.spacing, why))
    return misuse(why);
  spec.ink = static_cast<std::uint8_t>(ink);
  spec.bold = a.has("--bold");
  const auto font = gfxmake::make_font(spec);
  if (!font) return fail("cannot make the font");
  if (!font->save(a.positional[0])) return fail("cannot write " + a.positional[0]);
  return 0;
}

// ---- export ------------------------------------------------------------------

// The colours of a picture that has none of its own.
std::unique_ptr<GFXPalette> export_colours(const tool::Args& a, std::string& why) {
  // A named palette that cannot be read is an error, with no silent fall back to the demo colours.
  if (const auto file = a.value("--colours-from")) {
    std::unique_ptr<GFXPalette> p(GFXPalette::load(*file));
    if (!p) why = "cannot read the palette " + *file;
    return p;
  }
  auto p = std::make_unique<GFXPalette>();
  p->setRGBQuads(gfxmake::demo_palette_spec().colours.data());
  return p;
}

bool write_bmp(GFXBitmap& picture, const std::string& path, std::string& why) {
  FileWStream out;
  // flush belongs to the test so that a write error that shows only there is still reported.
  if (!out.create(path) || !picture.writeBMP(out) || !out.flush()) {
    why = "cannot write " + path;
    return false;
  }
  return true;
}

// 16 x 16 cells of 8 x 8 pixels, colour 0 at the top left, row by row.
std::unique_ptr<GFXBitmap> palette_swatch(const GFXPalette& colours) {
  std::unique_ptr<GFXBitmap> sheet(GFXBitmap::create(128, 128));
  if (!sheet) return nullptr;
  // Each pixel's value is its cell's number: at x 20, y 9 it is (9 / 8) * 16 + 20 / 8 = 18.
  for (std::int32_t y = 0; y < 128; ++y)
    for (std::int32_t x = 0; x < 128; ++x) *sheet->pixelAt(x, y) = static_cast<std::uint8_t>((y / 8) * 16 + x / 8);
  // The sheet gets a palette object of its own because the caller keeps and frees the one passed
  // in.
  sheet->palette = new GFXPalette;
  sheet->palette->setEntries(colours.entries);
  return sheet;
}

// The glyphs of a font in rows of 16, in character order, on colour 0.
std::unique_ptr<GFXBitmap> font_sheet(const GFXFont& font) {
  // Tries every 16-bit code and keeps those with an 8-bit glyph. A run of codes that share one
  // glyph is shown once, but only the last glyph kept is compared, so the same glyph appears again
  // if it returns after a different one.
  std::vector<std::pair<std::uint32_t, const GFXBitmap*>> glyphs;
  std::int32_t cellW = 1, cellH = 1;
  for (std::uint32_t code = 0; code < 65536; ++code) {
    const GFXBitmap* g = font.glyph(code);
    if (g == nullptr || g->depth != 8 || (!glyphs.empty() && glyphs.back().second == g)) continue;
    glyphs.emplace_back(code, g);
    // Cells are as large as the largest glyph plus one pixel, which leaves a gap to the right of
    // and below each glyph.
    cellW = std::max(cellW, g->width + 1);
    cellH = std::max(cellH, g->height + 1);
  }
  const auto count = static_cast<std::int32_t>(glyphs.size());
  // Fewer than 16 glyphs make a narrower sheet, and rows round up: 3 glyphs give 3 columns and 1
  // row, 95 give 16 columns and (95 + 15) / 16 = 6 rows.
  const std::int32_t columns = std::min(count, 16), rows = (count + 15) / 16;
  if (count == 0 || cellW * columns > kMaxSide || cellH * rows > kMaxSide) return nullptr;
  std::unique_ptr<GFXBitmap> sheet(GFXBitmap::create(cellW * columns, cellH * rows));
  if (!sheet) return nullptr;
  // The whole sheet is set to colour 0 first, since the copy below leaves the gaps and the unused
  // cells of the last row untouched.
  for (std::int32_t y = 0; y < sheet->height; ++y)
    for (std::int32_t x = 0; x < sheet->width; ++x) *sheet->pixelAt(x, y) = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const GFXBitmap& g = *glyphs[static_cast<std::size_t>(i)].second;
    // With cells of 5 x 7, glyph 18 goes to column 2 of row 1, so its left is 10 and its top is 7.
    const std::int32_t left = (i % 16) * cellW, top = (i / 16) * cellH;
    for (std::int32_t y = 0; y < g.height; ++y)
      for (std::int32_t x = 0; x < g.width; ++x) *sheet->pixelAt(left + x, top + y) = *g.pixelAt(x, y);
  }
  return sheet;
}

int export_picture(GFXBitmap& picture, const tool::Args& a) {
  std::string why;
  if (picture.depth != 8) return fail("only 8-bit pictures export; this one has " + std::to_string(picture.depth));
  // Colours are looked up only for a picture without its own, so --colours-from has no effect on
  // one that brings a palette.
  if (picture.palette == nullptr) {
    auto colours = export_colours(a, why);
    if (!colours) return fail(why);
    picture.palette = colours.release();  // the picture owns it now
  }
  return write_bmp(picture, a.positional[1], why) ? 0 : fail(why);
}

int export_file(const tool::Args& a) {
  if (a.positional.size() != 2) return misuse("export takes an input file and an output BMP");
  const std::string& in = a.positional[0];
  Bytes bytes;
  std::string why;
  if (!tool::read_file(in, bytes, why)) return fail(why);
  // The first four bytes, not the file name, decide which loader runs. A shorter file gives an
  // empty tag, which matches no branch and ends in the last return.
  const std::string tag = bytes.size() >= 4 ? std::string(bytes.begin(), bytes.begin() + 4) : std::string();
  // Checked before the branches, so a stray --entry is refused for every other kind of file
  // instead of being ignored.
  if (a.has("--entry") && tag != "ZBMA") return misuse("--entry is for bitmap arrays");
  if (tag == "ZPAL" || tag == "RIFF") {
    std::unique_ptr<GFXPalette> palette(GFXPalette::load(in));
    if (!palette) return fail("damaged palette: " + in);
    const auto swatch = palette_swatch(*palette);
    if (!swatch) return fail("out of memory");
    // Written directly, not through export_picture, because the swatch is always 8 bits deep and
    // already carries its colours.
    return write_bmp(*swatch, a.positional[1], why) ? 0 : fail(why);
  }
  if (tag == "ZBMP") {
    std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::load(in, kReadPalette));
    if (!bitmap) return fail("damaged bitmap: " + in);
    return export_picture(*bitmap, a);
  }
  if (tag == "ZBMA") {
    std::unique_ptr<GFXBitmapArray> array(GFXBitmapArray::load(in));
    if (!array) return fail("damaged bitmap array: " + in);
    std::int32_t entry = 0;
    if (a.has("--entry")) {
      const auto n = number_in(a, "--entry", 0, 0, array->count - 1);
      if (!n) return fail(in + " has entries 0 to " + std::to_string(array->count - 1) + ", not " + *a.value("--entry"));
      entry = *n;
    }
    // The count is tested first because entry stays 0 for an empty array. The picture is only
    // borrowed: the array must live until export_picture returns, and it keeps the picture with
    // any palette attached there.
    GFXBitmap* picture = array->count > 0 ? array->bitmaps[entry] : nullptr;
    if (picture == nullptr) return fail(in + " has no bitmap at entry " + std::to_string(entry));
    return export_picture(*picture, a);
  }
  if (tag == "ZFNT") {
    std::unique_ptr<GFXFont> font(GFXFont::load(in));
    if (!font) return fail("damaged font: " + in);
    const auto sheet = font_sheet(*font);
    if (!sheet) return fail(in + ": no 8-bit glyphs to show");
    // The entries go into a new palette so that font and sheet each own one. Without a font
    // palette the sheet's stays null, and export_picture then chooses the colours.
    if (font->palette != nullptr) {
      sheet->palette = new GFXPalette;
      sheet->palette->setEntries(font->palette->entries);
    }
    return export_picture(*sheet, a);
  }
  return fail("not a palette, bitmap, bitmap array or font: " + in);
}

// Each row holds a command's name, its handler and its options with the number of values each
// takes. The counts must agree with the handlers: --translucent has 3 because make_palette reads
// its values 0, 1 and 2. An option added to a handler needs an entry here too.
const std::vector<tool::Command>& commands() {
  static const std::vector<tool::Command> table = {
      {"palette",
       make_palette,
       {{"--riff", 0}, {"--colours", 1}, {"--shade-bits", 1}, {"--haze-bits", 1}, {"--translucent", 3}}},
      {"bitmap", make_bitmap, {{"--palette", 0}, {"--transparent", 0}}},
      {"array", make_array, {{"--ids", 1}, {"--palette", 0}, {"--transparent", 0}}},
      {"font", make_font, {{"--scale", 1}, {"--ink", 1}, {"--spacing", 1}, {"--bold", 0}}},
      {"export", export_file, {{"--entry", 1}, {"--colours-from", 1}}},
  };
  return table;
}

}  // namespace

int main(int argc, char** argv) { return tool::run_command(argc, argv, kTool, kUsage, commands()); }
