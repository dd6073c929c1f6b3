#include "KRNEW.h"

#include "MAIN.h"
#include "SCREEN.h"
#include "WNDPROC.h"
#include "g_surfac.h"
#include "kr_gfx.h"
#include "platform/backend.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KrnewRenderInterface, FollowsTheOutputSurfaceThroughTheWindowProceduresRebind) {
  platform::use_backend(platform::Backend::headless);
  platform::reset_windows_for_tests();
  window_proc_hooks() = {};
  ASSERT_TRUE(register_window_class(1));
  ASSERT_NE(window_proc_hooks().rebind_render_interface, nullptr);

  const std::unique_ptr<GFXMemSurface> window(GFXMemSurface::create(64, 48));
  const std::unique_ptr<GFXMemSurface> full(GFXMemSurface::create(64, 48));
  GFXSurface* const saved = screen_output;
  screen_output = nullptr;
  EXPECT_EQ(krnew_render_interface(), nullptr);
  screen_output = window.get();
  KrRenderInterface* const first = krnew_render_interface();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getSurface(), window.get());
  EXPECT_EQ(krnew_render_interface(), first);

  screen_output = full.get();  // the display switched
  window_proc_hooks().rebind_render_interface();
  ASSERT_NE(krnew_render_interface(), nullptr);
  EXPECT_EQ(krnew_render_interface()->getSurface(), full.get());

  krnew_release_render_interface();
  screen_output = saved;
  window_proc_hooks() = {};
  platform::reset_windows_for_tests();
}

}  // namespace
