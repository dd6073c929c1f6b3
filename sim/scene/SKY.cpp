#include "SKY.h"

#include "g_surfac.h"
#include "kr_cam.h"
#include "kr_gfx.h"

void sky_draw(const IntPoint3&) {
  KrCamera* camera = kr_current_camera();
  KrRenderInterface* ri = kr_current_render_interface();
  if (camera == nullptr || ri == nullptr || ri->getSurface() == nullptr) return;
  ri->getSurface()->fillRect(camera->getScreenViewport(), SKY_COLOUR);
}
