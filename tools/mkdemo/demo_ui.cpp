// The demo's screens: the view files of the front end's first screens and of
// the simulator's menus, each checked with the real loader before it is
// written; the front end's background animation "backgrnd.flc" and the
// backdrop "menuback.bmp" its other screens show.

#include "demo.h"

#include <fstream>
#include <memory>

#include "demo_views.h"
#include "g_bitmap.h"
#include "gfx_make.h"
#include "view_check.h"

namespace {

namespace fs = std::filesystem;

// Turns the screen trees from demoviews, a background animation and a plain backdrop into files in
// the target folder. A screen is first serialised into memory, and its bytes reach the disk after
// check_view has accepted them under the rules of its set, front end or simulator. The part at the
// end runs the steps as one && chain, so the first false result stops it and files written before
// that stay in place.
bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& why) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) return true;
  why = "cannot write " + path.string();
  return false;
}

bool write_screens(const fs::path& dir, const std::vector<demoviews::Screen>& screens, const ViewRules& rules,
                   std::string& why) {
  for (const demoviews::Screen& s : screens) {
    const viewwrite::Bytes bytes = viewwrite::write_view(s.root);
    std::string fault;
    if (!check_view(bytes, rules, fault)) {
      why = s.file + ": " + fault;
      return false;
    }
    if (!write_bytes(dir / s.file, bytes, why)) return false;
  }
  return true;
}

std::array<flcwrite::Rgb, 256> demo_colours() {
  // Entries beyond the palette's own colours stay zero, and colours beyond 256 are ignored. A
  // packed colour is split from its high byte down: 0x102030 becomes 0x10, 0x20, 0x30.
  std::array<flcwrite::Rgb, 256> out{};
  const gfxmake::PaletteSpec spec = gfxmake::demo_palette_spec();
  for (std::size_t i = 0; i < spec.colours.size() && i < 256; ++i) {
    const std::uint32_t c = spec.colours[i];
    out[i] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
  }
  return out;
}

bool write_backdrop(const fs::path& path, std::string& why) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(160, 120));
  if (b == nullptr) return false;
  // A vertical ramp of 16 palette indices, 12 to 27: integer division keeps rows 0 to 7 at 12, row
  // 8 is the first at 13, and row 119 gives 12 + 1904 / 120 = 27.
  for (std::int32_t y = 0; y < 120; ++y)
    for (std::int32_t x = 0; x < 160; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(12 + (y * 16) / 120);
  if (b->save(path.string(), kWriteBMP)) return true;
  why = "cannot write " + path.string();
  return false;
}

}  // namespace

DEMO_WRITER(350, "views") {
  const ViewRules shell{7, 48, 30};
  const ViewRules sim{6, 48, 30};
  return write_screens(dir, demoviews::shell_screens(), shell, why) &&
         write_screens(dir, demoviews::sim_screens(), sim, why) &&
         write_bytes(dir / "backgrnd.flc", flcwrite::write_animation(demoviews::background_animation(demo_colours())), why) &&
         write_backdrop(dir / "menuback.bmp", why);
}
