// shapeview: renders a model of a shapes volume from a named camera into a
// BMP, so a person can look at any demo model.
//   shapeview [--size WxH] [--distance RADII] VOLUME MODEL CAMERA OUT.bmp

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kr_shape.h"
#include "shape_view.h"

namespace {

// Loads one model from a volume, places the eye by the camera's name and the model's own centre
// and radius, renders it and writes the picture with the library's palette. Arguments are checked
// before the volume is opened, except the camera name, which needs the loaded model to be
// resolved. Wrong usage returns 2 and a failure on the data or the output returns 1.
int usage() {
  std::fprintf(stderr, "usage: shapeview [--size WxH] [--distance RADII] VOLUME MODEL CAMERA OUT.bmp\ncameras:");
  for (const std::string& c : shapeview::camera_names()) std::fprintf(stderr, " %s", c.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "shapeview: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::int32_t w = 320, h = 240, distance = 4;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 2048 || h > 2048) return usage();
    } else if (a == "--distance" && i + 1 < argc) {
      // Text that is no number comes back from atoi as 0, which the lower limit refuses.
      distance = std::atoi(argv[++i]);
      if (distance < 1 || distance > 1000) return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 4) return usage();
  shapeview::Library library(args[0]);
  if (!library.ok()) return fail("cannot open " + args[0]);
  const std::unique_ptr<KrShape> shape = library.load(args[1]);
  if (shape == nullptr) return fail("no model " + args[1] + " in " + args[0]);
  IntPoint3 eye;
  // An unknown camera ends in the usage text because that lists the valid names.
  if (!shapeview::camera_eye(args[2], shape->getCenter(), shape->getRadius(), distance, eye)) return usage();
  const shapeview::Picture picture = shapeview::render(*shape, *library.palette(), eye, w, h);
  const std::vector<std::uint8_t> bmp = shapeview::encode_bmp(picture, *library.palette());
  std::ofstream out(args[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  // An empty encoding is tested separately, since writing no bytes leaves the stream in a good
  // state.
  if (bmp.empty() || !out) return fail("cannot write " + args[3]);
  return 0;
}
