#pragma once
// The material draw layer: the last step before the rasterizer. A triangle or
// quad whose corners are projected (KrProjectedPoint), a prepared material and
// the mode's intensities and texture coordinates fill the library's one
// polygon record, which goes to the polygon entry of the current surface's
// function table that fits the material's render mode. KrRenderInterface is a
// frame's drawing target; one is current between its lock and unlock.

#include <cstdint>

#include "g_poly.h"
#include "kr_mat.h"

class GFXSurface;
class KrMaterialList;

// A projected corner: screen x, y, the depth along the view axis (z) and
// 1/depth (w; 1.0 for an orthogonal camera). It is the rasterizer's vertex.
struct KrProjectedPoint : GFXPolyVertex {};
static_assert(sizeof(KrProjectedPoint) == sizeof(GFXPolyVertex));

class KrRenderInterface {
 public:
  // A target on surface (not owned), no material list yet.
  explicit KrRenderInterface(GFXSurface* surface);
  // A current interface that goes away leaves none current.
  ~KrRenderInterface();
  KrRenderInterface(const KrRenderInterface&) = delete;
  KrRenderInterface& operator=(const KrRenderInterface&) = delete;

  // Locks the surface (counted) and makes this the current interface.
  void lock();
  // Unlocks the surface; no interface is current afterwards.
  void unlock();
  // The current interface; the shell's build reports when there is none.
  [[nodiscard]] static KrRenderInterface* GetLocked();
  // Haze 0..65535 of the palette's haze range; the shell's build reports a
  // surface without a palette, the simulator's does nothing then.
  void setHazeLevel(std::int32_t level);

  [[nodiscard]] GFXSurface* getSurface() const { return surface; }
  [[nodiscard]] KrMaterialList* getMaterialList() const { return materialList; }
  void setMaterialList(KrMaterialList* list) { materialList = list; }

 private:
  GFXSurface* surface;
  KrMaterialList* materialList = nullptr;
};

// The current interface, without the check.
[[nodiscard]] KrRenderInterface* kr_current_render_interface();
// The library's polygon record as the last draw operation left it (tests).
[[nodiscard]] const GFXPolygon& kr_library_polygon();

// Mode 2's colour: the palette's shade-map byte of the material's colour at
// the intensity (16.16) in the current haze block (ri null: the current
// interface); the plain colour without a shade map.
[[nodiscard]] std::uint32_t kr_shaded_colour(const KrRenderInterface* ri, const KrMaterial& m, std::int32_t intensity);

// A line between two projected points' screen positions, palette colour.
void kr_draw_line(KrRenderInterface* ri, std::uint32_t colour, const KrProjectedPoint* a,
                  const KrProjectedPoint* b);

// One pair per render mode, drawing on the current interface's surface; with
// no current interface they draw nothing. Intensities are 16.16 fractions
// 0..65535; texture coordinates are mapped by the material into the sheet.
using KrPoint = const KrProjectedPoint*;
using KrUV = const KrTexCoord*;

// Mode 1: palette colour.
void kr_triangle_colour(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c);
void kr_quad_colour(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d);
// Mode 2: the palette's shade of the colour for the face intensity.
void kr_triangle_colour_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                             std::int32_t i);
void kr_quad_colour_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                         KrPoint d, std::int32_t i);
// Mode 3: shaded between the corner intensities.
void kr_triangle_colour_smooth(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                               std::int32_t ia, std::int32_t ib, std::int32_t ic);
void kr_quad_colour_smooth(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                           KrPoint d, std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id);
// Mode 4 and 7: texture, unlit (7 with perspective).
void kr_triangle_texture(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrUV ta,
                         KrUV tb, KrUV tc);
void kr_quad_texture(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                     KrUV ta, KrUV tb, KrUV tc, KrUV td);
void kr_triangle_perspective(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                             KrUV ta, KrUV tb, KrUV tc);
void kr_quad_perspective(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                         KrPoint d, KrUV ta, KrUV tb, KrUV tc, KrUV td);
// Mode 5 and 8: texture with one face intensity.
void kr_triangle_texture_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                              std::int32_t i, KrUV ta, KrUV tb, KrUV tc);
void kr_quad_texture_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                          KrPoint d, std::int32_t i, KrUV ta, KrUV tb, KrUV tc, KrUV td);
void kr_triangle_perspective_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                                  std::int32_t i, KrUV ta, KrUV tb, KrUV tc);
void kr_quad_perspective_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                              KrPoint d, std::int32_t i, KrUV ta, KrUV tb, KrUV tc, KrUV td);
// Mode 6 and 9: texture shaded between the corner intensities.
void kr_triangle_texture_smooth(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                                std::int32_t ia, std::int32_t ib, std::int32_t ic, KrUV ta, KrUV tb, KrUV tc);
void kr_quad_texture_smooth(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                            KrPoint d, std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id,
                            KrUV ta, KrUV tb, KrUV tc, KrUV td);
void kr_triangle_perspective_smooth(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b,
                                    KrPoint c, std::int32_t ia, std::int32_t ib, std::int32_t ic, KrUV ta,
                                    KrUV tb, KrUV tc);
void kr_quad_perspective_smooth(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                                KrPoint d, std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id,
                                KrUV ta, KrUV tb, KrUV tc, KrUV td);
