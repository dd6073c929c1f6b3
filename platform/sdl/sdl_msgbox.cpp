/*
 * Turns message box flags into an SDL box and hands back the chosen button's ID. One part of the
 * flags picks the buttons, another the icon. The IDs themselves serve as SDL button ids, so a
 * pressed button needs no translation.
 */
#include <SDL.h>

#include <vector>

#include "platform/msgbox.h"
#include "sdl_backend.h"
#include "sdl_window.h"

namespace platform::sdl {
namespace {

// In each pair Return gives the first answer and Escape the second; a lone OK takes both keys.
// Types not listed also get the lone OK.
[[nodiscard]] std::vector<SDL_MessageBoxButtonData> buttons_of(std::uint32_t flags) {
  constexpr Uint32 kEnter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{kEnter, IDOK, "OK"}, {kEscape, IDCANCEL, "Cancel"}};
    case MB_RETRYCANCEL: return {{kEnter, IDRETRY, "Retry"}, {kEscape, IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{kEnter, IDYES, "Yes"}, {kEscape, IDNO, "No"}};
    default: return {{kEnter | kEscape, IDOK, "OK"}};
  }
}

[[nodiscard]] Uint32 kind_of(std::uint32_t flags) {
  switch (flags & 0xF0) {
    case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

bool show_message_box(const std::string& caption_utf8, const std::string& text_utf8,
                      std::uint32_t flags, std::int32_t& answer) {
  // Must live until the box closes, because data.buttons points into it.
  const std::vector<SDL_MessageBoxButtonData> buttons = buttons_of(flags);
  SDL_MessageBoxData data{};
  data.flags = kind_of(flags);
  data.window = main_sdl_window();
  data.title = caption_utf8.c_str();
  data.message = text_utf8.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  // Closing the box without a button counts as its Escape answer.
  answer = pressed < 0 ? default_box_answer(flags) : pressed;
  return true;
}

}  // namespace platform::sdl
