#pragma once
// Renders the demo world's terrain (the data set mkdemo writes) from an eye
// into an 8-bit picture, through the scene's terrain configuration, the
// terrain renderer and the software rasterizer: for terrainview, the golden
// images and the terrain frame benchmark.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid_camera.h"
#include "grid_file.h"
#include "grid_render.h"
#include "kr_light.h"
#include "kr_persp.h"
#include "kr_sun.h"
#include "shape_view.h"

class GFXMemSurface;
class GFXPalette;
struct GFXFunctionTable;
class KrMaterialList;
class KrRenderInterface;

namespace terrainview {

// World coordinates are scenario coordinates plus this, on both axes.
inline constexpr std::int32_t kWorldOffset = 131072;

struct Eye {
  IntPoint3 position{0, 0, 0};
  double heading = 0;  // degrees clockwise from north (+y)
  double down = 0;     // degrees below the horizontal
};

// The named eyes: "airfield" (low over the runway), "hills" (high above the
// northern hills), "sun" (looking into the sun over the river).
[[nodiscard]] const std::vector<std::string>& eye_names();
bool named_eye(const std::string& name, Eye& out);

// The terrain database "cmp1/ted.vol" of a directory mkdemo wrote, with its
// material list "ted.hml" and the demo palette.
class World {
 public:
  explicit World(const std::string& directory);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  [[nodiscard]] bool ok() const { return error_.empty(); }
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] GridFile& file() { return file_; }
  [[nodiscard]] GFXPalette& palette() { return *palette_; }

 private:
  std::unique_ptr<GFXPalette> palette_;
  std::unique_ptr<KrMaterialList> materials_;
  GridFile file_;
  std::string error_;
};

struct FrameStats {
  std::int32_t squares = 0;   // terrain squares drawn
  std::int32_t polygons = 0;  // polygons given to the rasterizer
};

// A w x h frame of the world, lit by an ambient level and the sun, configured
// like the simulator's scene. Keeps its surface between frames.
class Renderer {
 public:
  Renderer(World& world, std::int32_t w, std::int32_t h);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  FrameStats draw(const Eye& eye);
  [[nodiscard]] shapeview::Picture picture() const;
  [[nodiscard]] bool ok() const { return surface_ != nullptr && spans_; }

 private:
  World& world_;
  std::int32_t width_, height_;
  const GFXFunctionTable* previous_;
  bool spans_;
  std::unique_ptr<GFXMemSurface> surface_;
  std::unique_ptr<KrRenderInterface> ri_;
  KrPerspectiveCamera camera_;
  KrSceneLighting lighting_;
  KrSunLight sun_;
  GridCamera grid_;
  GridBuffer buffer_{1000, 500};
  GridRender render_;
  std::uint8_t sky_ = 0;
};

}  // namespace terrainview
