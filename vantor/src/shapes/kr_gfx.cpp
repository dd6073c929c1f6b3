/*
 * Turns projected corners, intensities and texture coordinates into a polygon record and passes it
 * to the drawing surface's function table. Each mode's entry point packs its arguments into arrays
 * for a shared draw helper, which resets the record with begin(), adds colour, shades or texture,
 * and ends in call_entry(). The record is a single shared instance that the next draw overwrites,
 * so two draws must not overlap. An interface has to be locked before the modes are used, because
 * begin() takes the surface from the locked interface and not from the one passed in.
 */
#include "kr_gfx.h"

#include <algorithm>

#include "g_pal.h"
#include "g_surfac.h"
#include "g_table.h"
#include "v_assert.h"

namespace {

// The header the shell's checks name, as the system reports it.
constexpr const char* kHeader = "..\\vantor\\inc\\kr_gfx";

// Not owned. It is set by lock(), and cleared by unlock() or when the interface it points to is
// destroyed.
KrRenderInterface* current_interface = nullptr;

// The library's one polygon and the storage it points into.
struct LibraryPolygon {
  GFXPolygon polygon;
  GFXPolyVertex* vertices[4] = {};
  GFXTexCoord coords[4] = {};
  // These point into this same object, so a copy of the struct would still refer to the original's
  // coords.
  GFXTexCoord* coordPointers[4] = {&coords[0], &coords[1], &coords[2], &coords[3]};
  std::int32_t shades[4] = {};
};

// Built on first use, so an interface constructed during static initialization still finds a
// finished record.
LibraryPolygon& library() {
  static LibraryPolygon instance;
  return instance;
}

// What every mode does: the surface of the current interface, the corners,
// and a record cleared of what the last draw (and the rasterizer) left.
[[nodiscard]] GFXSurface* begin(const KrProjectedPoint* const* corners, std::int32_t count) {
  KrRenderInterface* const ri = KrRenderInterface::GetLocked();
  // Both cases end the draw quietly: no interface to draw through, or one without a surface.
  if (ri == nullptr || ri->getSurface() == nullptr) return nullptr;
  LibraryPolygon& l = library();
  // The record holds plain vertex pointers, hence the cast. Corners are kept by address and not
  // copied, so they must stay alive until the draw call returns.
  for (std::int32_t i = 0; i < count; ++i) l.vertices[i] = const_cast<KrProjectedPoint*>(corners[i]);
  l.polygon.vertices = l.vertices;
  l.polygon.texCoords = l.coordPointers;
  l.polygon.count = count;
  l.polygon.flags = 0;
  l.polygon.shades = nullptr;
  l.polygon.texture = nullptr;
  l.polygon.colour = 0;
  l.polygon.hazes = nullptr;
  return ri->getSurface();
}

// Lets callers test once for both a missing surface and a surface without a table.
[[nodiscard]] const GFXFunctionTable* table_of(GFXSurface* surface) {
  return surface != nullptr ? surface->getFunctionTable() : nullptr;
}

// Copies the intensities into the shared storage, so the caller's array may be a local. There is
// room for four. It has to run after begin(), which sets the shades pointer back to null.
void set_shades(const std::int32_t* intensities, std::int32_t count) {
  LibraryPolygon& l = library();
  std::copy(intensities, intensities + count, l.shades);
  l.polygon.shades = l.shades;
}

// Texture modes: the sheet, the see-through and translucent bits, and the
// mapped corner coordinates (times 1/depth with perspective). False when the
// material has no texture to draw from.
[[nodiscard]] bool set_texture(const KrMaterial& m, const KrTexCoord* const* uv, std::int32_t count,
                               bool perspective) {
  const GFXBitmap* const sheet = m.getTextureBitmap();
  if (sheet == nullptr) return false;
  LibraryPolygon& l = library();
  l.polygon.texture = sheet;
  // A plain assignment, so the translucent bit has to be added after it.
  l.polygon.flags = (m.flags & KrMaterial::kTransparent) != 0 ? kPolyTransparent : 0;
  if ((m.flags & KrMaterial::kTranslucent) != 0) {
    l.polygon.flags |= kPolyTranslucent;
    // begin() does not reset this field, so it is set together with the flag that goes with it.
    l.polygon.translucency = 1;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    m.mapUV(*uv[i], l.coords[i]);
    if (perspective) {
      // This has to follow mapUV(), which adds the texture's offset within its sheet: the offset
      // must be scaled too. A mapped u of 64 at a corner with w 0.5 is stored as 32.
      l.coords[i].u *= l.vertices[i]->w;
      l.coords[i].v *= l.vertices[i]->w;
    }
  }
  return true;
}

// The first two fills use only a palette colour. The perspective flag makes a difference only to
// the three texture fills.
enum class Fill { flat, shaded, texture, textureOneShade, textureShaded };

void call_entry(GFXSurface* surface, Fill fill, bool perspective) {
  const GFXFunctionTable* const t = table_of(surface);
  if (t == nullptr) return;
  GFXPolygon* const p = &library().polygon;
  // Picks among the entries that take just the surface and the polygon. The flat and shaded
  // entries also take the colour, so they give null here and are called separately below.
  const GFXPolyFn entry = [&]() -> GFXPolyFn {
    switch (fill) {
      case Fill::texture: return perspective ? t->polyPerspective : t->polyTextured;
      case Fill::textureOneShade: return perspective ? t->polyPerspectiveOneShade : t->polyTexturedOneShade;
      case Fill::textureShaded: return perspective ? t->polyPerspectiveShaded : t->polyTexturedShaded;
      default: return nullptr;
    }
  }();
  if (fill == Fill::flat) {
    // A surface may leave table entries null; such a fill is then skipped.
    if (t->polyFlat != nullptr) t->polyFlat(surface, p, p->colour);
  } else if (fill == Fill::shaded) {
    if (t->polyShaded != nullptr) t->polyShaded(surface, p, p->colour);
  } else if (entry != nullptr) {
    entry(surface, p);
  }
}

// Mode 1: the material's palette index goes out unchanged, with no shade map involved.
void draw_colour(const KrMaterial* m, const KrProjectedPoint* const* corners, std::int32_t count) {
  GFXSurface* const surface = begin(corners, count);
  if (surface == nullptr || m == nullptr) return;
  library().polygon.colour = static_cast<std::uint32_t>(m->paletteIndex);
  call_entry(surface, Fill::flat, false);
}

void draw_colour_flat(KrRenderInterface* ri, const KrMaterial* m, const KrProjectedPoint* const* corners,
                      std::int32_t count, std::int32_t intensity) {
  GFXSurface* const surface = begin(corners, count);
  if (surface == nullptr || m == nullptr) return;
  // The lighting is worked out here, once for the face, so the surface needs only its plain flat
  // fill.
  library().polygon.colour = kr_shaded_colour(ri, *m, intensity);
  call_entry(surface, Fill::flat, false);
}

void draw_colour_smooth(const KrMaterial* m, const KrProjectedPoint* const* corners, std::int32_t count,
                        const std::int32_t* intensities) {
  GFXSurface* const surface = begin(corners, count);
  if (surface == nullptr || m == nullptr) return;
  // Unlike the flat case, the colour stays the raw palette index and the intensities travel beside
  // it, which leaves the blending between corners to the surface's shaded entry.
  set_shades(intensities, count);
  library().polygon.colour = static_cast<std::uint32_t>(m->paletteIndex);
  call_entry(surface, Fill::shaded, false);
}

// Modes 4 to 9: intensities null (unlit), one (flat) or one per corner (smooth).
void draw_texture(const KrMaterial* m, const KrProjectedPoint* const* corners, std::int32_t count,
                  const std::int32_t* intensities, std::int32_t intensityCount, const KrTexCoord* const* uv,
                  bool perspective) {
  GFXSurface* const surface = begin(corners, count);
  // begin() must already have run, since set_texture() reads w from the stored vertices and writes
  // flags that begin() would clear. The null test on m comes before the dereference.
  if (surface == nullptr || m == nullptr || !set_texture(*m, uv, count, perspective)) return;
  Fill fill = Fill::texture;
  if (intensityCount > 0) {
    set_shades(intensities, intensityCount);
    // The count of intensities, not of corners, chooses the fill: a quad with 1 intensity uses the
    // one-shade entry, and with 4 the shaded one. For the single intensity only shades[0] is
    // fresh; the rest may hold values from an earlier draw.
    fill = intensityCount == 1 ? Fill::textureOneShade : Fill::textureShaded;
  }
  call_entry(surface, fill, perspective);
}

}  // namespace

// ---- the interface ------------------------------------------------------------------------

KrRenderInterface::KrRenderInterface(GFXSurface* target) : surface(target) {
  // Gives the record its array pointers before the first draw, so kr_library_polygon() shows them
  // set even then. begin() sets the same pointers again for each draw.
  LibraryPolygon& l = library();
  l.polygon.vertices = l.vertices;
  l.polygon.texCoords = l.coordPointers;
}

KrRenderInterface::~KrRenderInterface() {
  // Destroying an interface that is not the current one must leave the current one in place.
  if (current_interface == this) current_interface = nullptr;
}

// Makes this the interface that the modes draw to. The latest lock wins.
void KrRenderInterface::lock() {
  if (surface != nullptr) surface->lock();
  current_interface = this;
}

void KrRenderInterface::unlock() {
  if (surface != nullptr) surface->unlock();
  // Locks do not nest: the pointer goes to null and not back to an interface that was locked
  // earlier.
  current_interface = nullptr;
}

// For callers that need a locked interface. Where having none is an ordinary case,
// kr_current_render_interface() gives the same pointer without the check.
KrRenderInterface* KrRenderInterface::GetLocked() {
  vantor_check(current_interface != nullptr, kHeader, 343, "KrRenderInterface::GetLocked: must call lock() first");
  return current_interface;
}

// The level is a fraction of 65536 of the palette's deepest haze: with a maximum of 8, level 32768
// gives index 4 and 65536 gives 8. The product is taken in 64 bits because a large level times the
// maximum could overflow 32.
void KrRenderInterface::setHazeLevel(std::int32_t level) {
  GFXPalette* const palette = surface != nullptr ? surface->getPalette() : nullptr;
  vantor_check(palette != nullptr, kHeader, 422, "KrRenderInterface::setHazeLevel: no palette installed");
  if (palette == nullptr) return;
  (void)palette->setHazeIndex(static_cast<std::int32_t>((std::int64_t{level} * palette->getMaxHaze()) >> 16));
}

KrRenderInterface* kr_current_render_interface() { return current_interface; }

const GFXPolygon& kr_library_polygon() { return library().polygon; }

// Mode 2's colour: the shade-map byte of the palette index at the face
// intensity in the current haze block. Shades stay inside the palette's map.
std::uint32_t kr_shaded_colour(const KrRenderInterface* ri, const KrMaterial& m, std::int32_t intensity) {
  // The palette index is cut to its low 8 bits, which keeps it inside one 256-byte row of the map.
  const std::uint32_t index = static_cast<std::uint32_t>(m.paletteIndex) & 0xFF;
  // The interface passed in is preferred for its palette, and the locked one is used when it is
  // null.
  const KrRenderInterface* const target = ri != nullptr ? ri : kr_current_render_interface();
  const GFXPalette* const palette =
      target != nullptr && target->getSurface() != nullptr ? target->getSurface()->getPalette() : nullptr;
  // Without a shade map the face keeps its unlit colour.
  if (palette == nullptr || palette->getShadeMap() == nullptr) return index;
  const std::int32_t s = palette->shadeBits;
  // Intensity 0 to 65535 becomes shade 0 to 31: 32768 gives 16, and 65535 gives 31. The clamp
  // holds an intensity of 65536 or more at 31 and a negative one at 0.
  std::int32_t shade = std::clamp(static_cast<std::int32_t>((std::int64_t{intensity} * 32) >> 16), 0, 31);
  // A map with fewer than 32 shades caps the value and does not rescale it: with 4 shade bits,
  // shades from 16 up all become 15.
  shade = std::min(shade, (1 << s) - 1);
  const std::int32_t haze = std::clamp(palette->hazeIndex, 0, palette->getMaxHaze());
  // The map is laid out as haze blocks of shade rows of 256 colours. With 5 shade bits, haze 2,
  // shade 16 and index 10, this is 16384 + 4096 + 10 = 20490.
  const std::size_t at = (static_cast<std::size_t>(haze) << (s + 8)) + (static_cast<std::size_t>(shade) << 8) + index;
  return palette->getShadeMap()[at];
}

// Unlike the polygon modes, this draws to the interface it is given, without asking for the locked
// one, and leaves the shared polygon untouched. A null interface, a missing surface or a missing
// line entry draws nothing.
void kr_draw_line(KrRenderInterface* ri, std::uint32_t colour, const KrProjectedPoint* a, const KrProjectedPoint* b) {
  GFXSurface* const surface = ri != nullptr ? ri->getSurface() : nullptr;
  const GFXFunctionTable* const t = table_of(surface);
  if (t == nullptr || t->line == nullptr) return;
  t->line(surface, IntPoint2(a->x, a->y), IntPoint2(b->x, b->y), colour);
}

// ---- the modes --------------------------------------------------------------------------------

void kr_triangle_colour(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c) {
  // The unnamed interface parameter plays no part, as draw_colour() finds the surface through the
  // lock.
  const KrPoint corners[] = {a, b, c};
  draw_colour(m, corners, 3);
}
void kr_quad_colour(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d) {
  const KrPoint corners[] = {a, b, c, d};
  draw_colour(m, corners, 4);
}

void kr_triangle_colour_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                             std::int32_t i) {
  const KrPoint corners[] = {a, b, c};
  // Here the interface is passed on, but only to find the palette for the shade lookup; the
  // surface still comes from the locked one.
  draw_colour_flat(ri, m, corners, 3, i);
}
void kr_quad_colour_flat(KrRenderInterface* ri, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                         std::int32_t i) {
  const KrPoint corners[] = {a, b, c, d};
  draw_colour_flat(ri, m, corners, 4, i);
}

void kr_triangle_colour_smooth(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                               std::int32_t ia, std::int32_t ib, std::int32_t ic) {
  const KrPoint corners[] = {a, b, c};
  // Intensities must stand in the same order as the corners, since the record pairs them by
  // position.
  const std::int32_t shades[] = {ia, ib, ic};
  draw_colour_smooth(m, corners, 3, shades);
}
void kr_quad_colour_smooth(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                           std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id) {
  const KrPoint corners[] = {a, b, c, d};
  const std::int32_t shades[] = {ia, ib, ic, id};
  draw_colour_smooth(m, corners, 4, shades);
}

void kr_triangle_texture(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrUV ta, KrUV tb,
                         KrUV tc) {
  const KrPoint corners[] = {a, b, c};
  const KrUV uv[] = {ta, tb, tc};
  // No intensities and a count of 0 select the unlit texture fill.
  draw_texture(m, corners, 3, nullptr, 0, uv, false);
}
void kr_quad_texture(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d, KrUV ta,
                     KrUV tb, KrUV tc, KrUV td) {
  const KrPoint corners[] = {a, b, c, d};
  const KrUV uv[] = {ta, tb, tc, td};
  draw_texture(m, corners, 4, nullptr, 0, uv, false);
}
void kr_triangle_perspective(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrUV ta,
                             KrUV tb, KrUV tc) {
  const KrPoint corners[] = {a, b, c};
  const KrUV uv[] = {ta, tb, tc};
  // Differs from the plain texture mode only in the last argument, which scales the coordinates by
  // each corner's w and picks the perspective entry.
  draw_texture(m, corners, 3, nullptr, 0, uv, true);
}
void kr_quad_perspective(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                         KrUV ta, KrUV tb, KrUV tc, KrUV td) {
  const KrPoint corners[] = {a, b, c, d};
  const KrUV uv[] = {ta, tb, tc, td};
  draw_texture(m, corners, 4, nullptr, 0, uv, true);
}

void kr_triangle_texture_flat(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                              std::int32_t i, KrUV ta, KrUV tb, KrUV tc) {
  const KrPoint corners[] = {a, b, c};
  const KrUV uv[] = {ta, tb, tc};
  // Taking the address of the parameter is enough, because set_shades() copies the value before
  // this call ends.
  draw_texture(m, corners, 3, &i, 1, uv, false);
}
void kr_quad_texture_flat(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                          std::int32_t i, KrUV ta, KrUV tb, KrUV tc, KrUV td) {
  const KrPoint corners[] = {a, b, c, d};
  const KrUV uv[] = {ta, tb, tc, td};
  draw_texture(m, corners, 4, &i, 1, uv, false);
}
void kr_triangle_perspective_flat(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                                  std::int32_t i, KrUV ta, KrUV tb, KrUV tc) {
  const KrPoint corners[] = {a, b, c};
  const KrUV uv[] = {ta, tb, tc};
  draw_texture(m, corners, 3, &i, 1, uv, true);
}
void kr_quad_perspective_flat(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                              std::int32_t i, KrUV ta, KrUV tb, KrUV tc, KrUV td) {
  const KrPoint corners[] = {a, b, c, d};
  const KrUV uv[] = {ta, tb, tc, td};
  // One intensity for all four corners: the 1 counts shades, while the 4 counts corners and
  // coordinates.
  draw_texture(m, corners, 4, &i, 1, uv, true);
}

void kr_triangle_texture_smooth(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                                std::int32_t ia, std::int32_t ib, std::int32_t ic, KrUV ta, KrUV tb, KrUV tc) {
  const KrPoint corners[] = {a, b, c};
  const std::int32_t shades[] = {ia, ib, ic};
  const KrUV uv[] = {ta, tb, tc};
  // A shade count above 1 selects the shaded fill, so it has to match the number of corners.
  draw_texture(m, corners, 3, shades, 3, uv, false);
}
void kr_quad_texture_smooth(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                            std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id, KrUV ta, KrUV tb,
                            KrUV tc, KrUV td) {
  const KrPoint corners[] = {a, b, c, d};
  const std::int32_t shades[] = {ia, ib, ic, id};
  const KrUV uv[] = {ta, tb, tc, td};
  draw_texture(m, corners, 4, shades, 4, uv, false);
}
void kr_triangle_perspective_smooth(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c,
                                    std::int32_t ia, std::int32_t ib, std::int32_t ic, KrUV ta, KrUV tb, KrUV tc) {
  const KrPoint corners[] = {a, b, c};
  const std::int32_t shades[] = {ia, ib, ic};
  const KrUV uv[] = {ta, tb, tc};
  draw_texture(m, corners, 3, shades, 3, uv, true);
}
void kr_quad_perspective_smooth(KrRenderInterface*, const KrMaterial* m, KrPoint a, KrPoint b, KrPoint c, KrPoint d,
                                std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id, KrUV ta, KrUV tb,
                                KrUV tc, KrUV td) {
  const KrPoint corners[] = {a, b, c, d};
  const std::int32_t shades[] = {ia, ib, ic, id};
  const KrUV uv[] = {ta, tb, tc, td};
  // The fullest case: four corners, shades and coordinates fill the shared arrays completely, so a
  // polygon with more corners would need larger storage.
  draw_texture(m, corners, 4, shades, 4, uv, true);
}
