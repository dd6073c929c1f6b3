/*
 * Reads the window's current picture back as 32-bit pixels with the top byte cleared. The source
 * follows the way the window is presented: the window surface when no renderer exists, otherwise
 * the renderer's output.
 */
#include "sdl/present_sdl.h"

#include <SDL.h>

#include "sdl/sdl_window.h"

namespace platform::sdl {

namespace {

bool read_surface_pixels(SDL_Window* window, std::vector<std::uint32_t>& out, std::int32_t& width,
                         std::int32_t& height) {
  SDL_Surface* const surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->w < 1 || surface->h < 1) return false;
  out.assign(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h), 0);
  // Rows in out are packed at w * 4 bytes, while the surface's own pitch may include padding, so
  // both pitches are passed.
  if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, out.data(), surface->w * 4) != 0)
    return false;
  // Clears the alpha byte: 0xFF102030 becomes 0x00102030.
  for (std::uint32_t& p : out) p &= 0x00FFFFFFu;
  width = surface->w;
  height = surface->h;
  return true;
}

}  // namespace

bool read_window_pixels(std::vector<std::uint32_t>& out, std::int32_t& width, std::int32_t& height) {
  SDL_Window* const window = main_sdl_window();
  if (window != nullptr && uses_window_surface()) return read_surface_pixels(window, out, width, height);
  SDL_Renderer* const renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
  if (renderer == nullptr) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w < 1 || h < 1) return false;
  // The logical size would scale the read; read the whole output instead.
  int logicalW = 0, logicalH = 0;
  SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  // A read without a rectangle covers the viewport, so it must span the full output to fill w x h.
  SDL_RenderSetViewport(renderer, nullptr);
  out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  const bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) == 0;
  // Drawing and pointer conversion rely on the logical size, so it is put back; zeros mean none
  // was set.
  if (logicalW > 0 && logicalH > 0) SDL_RenderSetLogicalSize(renderer, logicalW, logicalH);
  for (std::uint32_t& p : out) p &= 0x00FFFFFFu;
  width = w;
  height = h;
  return ok;
}

}  // namespace platform::sdl
