/*
 * Finds a face's material in the current render interface's list and sends the face to the draw
 * call that fits its corner count and render mode. The small queries let a caller learn the mode,
 * lighting and texture first, and so which intensities and coordinates it has to supply.
 */
#include "kr_face_draw.h"

// The index counts within the list's current set, so the same face index can give another material
// after a set change.
const KrMaterial* kr_face_material(std::int32_t index) {
  const KrRenderInterface* ri = kr_current_render_interface();
  if (ri == nullptr || ri->getMaterialList() == nullptr) return nullptr;
  return ri->getMaterialList()->getMaterial(index);
}

std::int32_t kr_face_mode(const KrMaterial& material) { return material.getRenderMode(); }

std::int32_t kr_face_lighting(const KrMaterial& material) { return material.lighting; }

bool kr_face_textured(const KrMaterial& material) {
  return material.type == KrMaterial::Texture && material.getTexture() != nullptr;
}

// On false, width and height keep whatever the caller had in them.
bool kr_face_texture_size(const KrMaterial& material, float& width, float& height) {
  const KrTextureManager::MapDef* map = material.getTexture();
  if (map == nullptr) return false;
  width = map->w;
  height = map->h;
  return true;
}

void kr_draw_face(const KrMaterial& material, std::int32_t corners, KrProjectedPoint* const* p,
                  std::int32_t face, const std::int32_t* s, const KrTexCoord* const* t) {
  KrRenderInterface* ri = kr_current_render_interface();
  const KrMaterial* m = &material;
  // Modes run in three groups of three: 1 to 3 plain colour, 4 to 6 texture, 7 to 9 texture with
  // perspective. Within a group the order is unlit, flat, smooth, so mode 8 is perspective with
  // one face intensity.
  const std::int32_t mode = material.getRenderMode();
  // Modes from 4 up read t for each corner. There is no such test for s, so modes 3, 6 and 9 need
  // one intensity per corner from the caller.
  if (mode >= 4 && t == nullptr) return;
  if (corners == 3) {
    switch (mode) {
      case 1: return kr_triangle_colour(ri, m, p[0], p[1], p[2]);
      case 2: return kr_triangle_colour_flat(ri, m, p[0], p[1], p[2], face);
      case 3: return kr_triangle_colour_smooth(ri, m, p[0], p[1], p[2], s[0], s[1], s[2]);
      case 4: return kr_triangle_texture(ri, m, p[0], p[1], p[2], t[0], t[1], t[2]);
      case 5: return kr_triangle_texture_flat(ri, m, p[0], p[1], p[2], face, t[0], t[1], t[2]);
      case 6: return kr_triangle_texture_smooth(ri, m, p[0], p[1], p[2], s[0], s[1], s[2], t[0], t[1], t[2]);
      case 7: return kr_triangle_perspective(ri, m, p[0], p[1], p[2], t[0], t[1], t[2]);
      case 8: return kr_triangle_perspective_flat(ri, m, p[0], p[1], p[2], face, t[0], t[1], t[2]);
      case 9: return kr_triangle_perspective_smooth(ri, m, p[0], p[1], p[2], s[0], s[1], s[2], t[0], t[1], t[2]);
      default: return;
    }
  }
  // Faces reach the draw layer only as triangles or quads; any other corner count draws nothing.
  if (corners != 4) return;
  switch (mode) {
    case 1: return kr_quad_colour(ri, m, p[0], p[1], p[2], p[3]);
    case 2: return kr_quad_colour_flat(ri, m, p[0], p[1], p[2], p[3], face);
    case 3: return kr_quad_colour_smooth(ri, m, p[0], p[1], p[2], p[3], s[0], s[1], s[2], s[3]);
    case 4: return kr_quad_texture(ri, m, p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3]);
    case 5: return kr_quad_texture_flat(ri, m, p[0], p[1], p[2], p[3], face, t[0], t[1], t[2], t[3]);
    case 6:
      return kr_quad_texture_smooth(ri, m, p[0], p[1], p[2], p[3], s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3]);
    case 7: return kr_quad_perspective(ri, m, p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3]);
    case 8: return kr_quad_perspective_flat(ri, m, p[0], p[1], p[2], p[3], face, t[0], t[1], t[2], t[3]);
    case 9:
      return kr_quad_perspective_smooth(ri, m, p[0], p[1], p[2], p[3], s[0], s[1], s[2], s[3], t[0], t[1], t[2],
                                        t[3]);
    default: return;
  }
}

// Calls the mode 4 quad directly, so a material set to mode 9 is drawn here without shading or
// perspective. It still needs a texture bitmap, or nothing appears.
void kr_draw_texture_quad(const KrMaterial& material, KrProjectedPoint* const* p, const KrTexCoord* const* t) {
  kr_quad_texture(kr_current_render_interface(), &material, p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3]);
}
