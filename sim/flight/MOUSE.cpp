/*
 * Answers mouse queries by forwarding them to the shared presence flag and pointer routines;
 * without a mouse, a move request leaves the pointer alone.
 */
#include "MOUSE.h"

#include "INPUT.h"
#include "MAIN.h"

bool mouse_present() { return mouse_is_present != 0; }

std::int32_t mouse_init() { return 1; }

std::int32_t mouse_position(std::int32_t& x, std::int32_t& y) {
  read_mouse_position(x, y);
  return 1;
}

bool mouse_button_state(std::int32_t which) { return mouse_button_down(which); }

std::int32_t mouse_move_to(std::int32_t x, std::int32_t y) {
  if (!mouse_present()) return 0;
  move_software_cursor(x, y);
  return 1;
}
