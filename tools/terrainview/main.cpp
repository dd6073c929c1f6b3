// terrainview: renders the demo world's terrain from a position and heading
// into a BMP, so a person can look at the terrain renderer's output.
//   terrainview DIR OUT.bmp [--eye NAME | --at X Y Z] [--heading DEG] [--down DEG] [--size WxH]

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terrain_view.h"

namespace {

// Parses the command line in two stages, first sorting words into positional arguments and options
// with their raw values, then checking and converting each option that was given. Only after that
// is the world loaded from DIR, a frame drawn from the chosen eye and the picture written as a
// BMP. Misuse of the command line returns 2 with the usage text, while trouble with the data, the
// renderer or the output returns 1 with one line.
constexpr std::string_view kTool = "terrainview";
constexpr std::string_view kUsage =
    "usage: terrainview DIR OUT.bmp [--eye NAME | --at X Y Z] [--heading DEG] [--down DEG] [--size WxH]\n"
    "Renders the terrain of the demo data set that mkdemo wrote into DIR. X and Y are\n"
    "scenario coordinates, Z the height; heading in degrees clockwise from north, down\n"
    "in degrees below the horizon. Eyes: airfield, hills, sun (the default: airfield).\n";

// The number of words an option takes after itself; the parser in main relies on it to fill the
// option's value list.
struct Option {
  std::string_view name;
  int values;
};
constexpr Option kOptions[] = {{"--eye", 1}, {"--at", 3}, {"--heading", 1}, {"--down", 1}, {"--size", 1}};

int misuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n%s", kTool.data(), why.c_str(), kUsage.data());
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kTool.data(), why.c_str());
  return 1;
}

std::optional<std::int32_t> integer(const std::string& text) {
  std::int32_t v = 0;
  // The whole text must be a number: "12x" stops early and is refused, as are a leading plus sign
  // or space and a value outside 32 bits.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> degrees(const std::string& text) {
  const std::optional<std::int32_t> v = integer(text);
  if (!v || *v < -360 || *v > 360) return std::nullopt;
  return static_cast<double>(*v);
}

}  // namespace

int main(int argc, char** argv) {
  // Help is looked for in a pass of its own, so it wins even when other arguments are wrong.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
  }
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" counts as a positional word, not as an option.
    if (a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    const Option* spec = nullptr;
    for (const Option& o : kOptions) spec = o.name == a ? &o : spec;
    if (spec == nullptr) return misuse("unknown option " + a);
    if (options.count(a) != 0) return misuse("option " + a + " given twice");
    // Counts the words left after this one: with argc 5 and "--at" at index 2, 5 - 1 - 2 = 2 is
    // less than 3, so it is refused.
    if (argc - 1 - i < spec->values) return misuse("option " + a + " needs " + std::to_string(spec->values) + " value(s)");
    // Values are taken without looking at their first character, so negative numbers such as
    // "--down -30" work. From here on a present option has its full count of values, which the
    // fixed indices below depend on.
    for (int k = 0; k < spec->values; ++k) options[a].push_back(argv[++i]);
  }
  if (positional.size() != 2) return misuse("needs DIR and OUT.bmp");
  if (options.count("--eye") != 0 && options.count("--at") != 0) return misuse("--eye and --at exclude each other");

  terrainview::Eye eye;
  const std::string name = options.count("--eye") != 0 ? options["--eye"][0] : "airfield";
  // A named eye is filled in first in every case. With --at only the position is replaced, so
  // heading and down keep the airfield's values unless their own options are given.
  if (!terrainview::named_eye(name, eye)) return misuse("unknown eye " + name);
  if (options.count("--at") != 0) {
    const auto x = integer(options["--at"][0]), y = integer(options["--at"][1]), z = integer(options["--at"][2]);
    if (!x || !y || !z || *x < -1000000 || *x > 1000000 || *y < -1000000 || *y > 1000000 || *z < 0 || *z > 200000)
      return misuse("--at needs X Y within +-1000000 and Z within 0..200000");
    // The user gives scenario coordinates and the renderer works in world ones; only x and y are
    // shifted, the height is not.
    eye.position = IntPoint3(*x + terrainview::kWorldOffset, *y + terrainview::kWorldOffset, *z);
  }
  if (options.count("--heading") != 0) {
    const auto h = degrees(options["--heading"][0]);
    if (!h) return misuse("--heading needs whole degrees within -360..360");
    eye.heading = *h;
  }
  if (options.count("--down") != 0) {
    const auto d = degrees(options["--down"][0]);
    // Narrower than the range degrees() accepts, so the view stops short of straight up and
    // straight down.
    if (!d || *d < -89 || *d > 89) return misuse("--down needs whole degrees within -89..89");
    eye.down = *d;
  }
  std::int32_t w = 320, h = 240;
  if (options.count("--size") != 0) {
    const std::string& s = options["--size"][0];
    const std::size_t x = s.find('x');
    // Splits at the first x: "320x240" gives 320 and 240, while "x240" fails on the empty width
    // and "320x240x1" fails because "240x1" is not a whole number.
    const auto pw = x == std::string::npos ? std::nullopt : integer(s.substr(0, x));
    const auto ph = x == std::string::npos ? std::nullopt : integer(s.substr(x + 1));
    if (!pw || !ph || *pw < 16 || *ph < 16 || *pw > 2048 || *ph > 2048) return misuse("--size needs WxH within 16..2048");
    w = *pw, h = *ph;
  }

  terrainview::World world(positional[0]);
  if (!world.ok()) return fail(world.error());
  terrainview::Renderer renderer(world, w, h);
  if (!renderer.ok()) return fail("cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " picture");
  const terrainview::FrameStats stats = renderer.draw(eye);
  const std::vector<std::uint8_t> bmp = shapeview::encode_bmp(renderer.picture(), world.palette());
  std::ofstream out(positional[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  if (bmp.empty() || !out) return fail("cannot write " + positional[1]);
  std::printf("%d squares, %d polygons\n", stats.squares, stats.polygons);
  return 0;
}
