/*
 * Switches to the headless backend and clears old windows and input before registering the class,
 * then creates the main window and its child render window in the shared window variables.
 */
#include "sim_windows.h"

#include "MAIN.h"
#include "platform/backend.h"
#include "platform/window.h"

bool open_headless_sim_windows() {
  (void)platform::use_backend(platform::Backend::headless);
  platform::reset_windows_for_tests();
  platform::clear_input_script();
  if (!platform::register_window_class("WrapperClass", &platform::def_window_proc)) return false;
  main_window = platform::create_window("WrapperClass", "Ironvale", 0, {0, 0, 640, 480});
  render_window = platform::create_window("WrapperClass", "", platform::WS_CHILD, {0, 0, 640, 480}, main_window);
  return true;
}
