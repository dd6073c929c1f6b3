#pragma once
// The parts' way into the material draw layer: the current material of a
// face and one call per triangle or quad by the material's render mode.

#include <cstdint>

#include "g_poly.h"
#include "kr_gfx.h"

// Lighting kinds of a material.
inline constexpr std::int32_t KR_LIGHT_NONE = 0;
inline constexpr std::int32_t KR_LIGHT_FLAT = 1;
inline constexpr std::int32_t KR_LIGHT_SMOOTH = 2;

// The material of the current render interface's list (current set), or
// null when there is no list or the index lies outside it.
[[nodiscard]] const KrMaterial* kr_face_material(std::int32_t index);
// The render mode 0..9 (0 draws nothing).
[[nodiscard]] std::int32_t kr_face_mode(const KrMaterial& material);
[[nodiscard]] std::int32_t kr_face_lighting(const KrMaterial& material);
// A texture material whose texture was found.
[[nodiscard]] bool kr_face_textured(const KrMaterial& material);
// Draws 3 or 4 corners with the material's mode (1..9; others: nothing).
void kr_draw_face(const KrMaterial& material, std::int32_t corners, KrProjectedPoint* const* points,
                  std::int32_t faceIntensity, const std::int32_t* cornerIntensities,
                  const KrTexCoord* const* textures);
// The texture rectangle's width and height in texels; false without a texture.
[[nodiscard]] bool kr_face_texture_size(const KrMaterial& material, float& width, float& height);
// A textured quad, unlit, whatever the material's render mode.
void kr_draw_texture_quad(const KrMaterial& material, KrProjectedPoint* const* points,
                          const KrTexCoord* const* textures);
