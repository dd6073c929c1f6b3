#include "KRNEW.h"

#include <memory>

#include "SCREEN.h"
#include "kr_gfx.h"

namespace {

std::unique_ptr<KrRenderInterface>& render_interface() {
  static std::unique_ptr<KrRenderInterface> instance;
  return instance;
}

}  // namespace

KrRenderInterface* krnew_render_interface() {
  if (render_interface() == nullptr && screen_output != nullptr)
    render_interface() = std::make_unique<KrRenderInterface>(screen_output);
  return render_interface().get();
}

void krnew_rebind_render_interface() {
  render_interface().reset();
  if (screen_output != nullptr) render_interface() = std::make_unique<KrRenderInterface>(screen_output);
}

void krnew_release_render_interface() { render_interface().reset(); }
