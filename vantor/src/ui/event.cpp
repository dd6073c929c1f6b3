/*
 * Turns window messages into the UI's own event records and also builds such records directly from
 * given values. translate maps the message to a type first, then fills in the fields that type
 * needs: a character with its count, a key with modifiers, or a position with modifiers. Its
 * result and the type are separate, so a character or key of no interest returns true with the
 * type set to kEvNone. Mouse presses and releases also maintain a file-wide capture window, which
 * ui_capture_window reports.
 */
#include "ui_event.h"

#include "ui_host.h"

namespace {

platform::HWND g_capture = 0;

[[nodiscard]] bool held(std::uint16_t virtualKey) {
  // The top bit of the 16-bit state is set while the key is down; the other bits do not tell that,
  // so they are masked off.
  return (static_cast<std::uint16_t>(platform::async_key_state(virtualKey)) & 0x8000u) != 0;
}

// A range test, so the mouse event constants must stay contiguous, with kEvLeftDown lowest and
// kEvRightUp highest.
[[nodiscard]] bool is_mouse(std::uint32_t type) { return type >= kEvLeftDown && type <= kEvRightUp; }

[[nodiscard]] std::uint16_t mouse_modifiers(platform::WPARAM wparam) {
  // Mouse messages carry the button and modifier state in wparam, so nothing here has to ask the
  // keyboard as held does.
  std::uint16_t m = 0;
  if ((wparam & platform::MK_CONTROL) != 0) m |= kModCtrl;
  if ((wparam & platform::MK_SHIFT) != 0) m |= kModShift;
  if ((wparam & platform::MK_LBUTTON) != 0) m |= kModLeft;
  if ((wparam & platform::MK_RBUTTON) != 0) m |= kModRight;
  return m;
}

}  // namespace

platform::HWND ui_capture_window() { return g_capture; }

void UIEvent::setTypeFromMessage(std::uint32_t message) {
  switch (message) {
    case platform::WM_CHAR: type = kEvChar; break;
    case platform::WM_KEYDOWN: type = kEvKeyDown; break;
    case platform::WM_KEYUP: type = kEvKeyUp; break;
    case platform::WM_LBUTTONDOWN: type = kEvLeftDown; break;
    case platform::WM_LBUTTONDBLCLK: type = kEvLeftDouble; break;
    case platform::WM_LBUTTONUP: type = kEvLeftUp; break;
    case platform::WM_MOUSEMOVE: type = kEvMove; break;
    case platform::WM_RBUTTONDOWN: type = kEvRightDown; break;
    case platform::WM_RBUTTONDBLCLK: type = kEvRightDouble; break;
    case platform::WM_RBUTTONUP: type = kEvRightUp; break;
    case platform::WM_ACTIVATE: type = kEvDeactivate; break;
    default: type = kEvNone; break;
  }
}

void UIEvent::setKeyFromVirtualKey(std::uint32_t virtualKey) {
  switch (virtualKey) {
    case platform::VK_DOWN: key = kKeyDown; break;
    case platform::VK_LEFT: key = kKeyLeft; break;
    case platform::VK_RIGHT: key = kKeyRight; break;
    case platform::VK_UP: key = kKeyUp; break;
    case platform::VK_RETURN: key = kKeyEnter; break;
    case platform::VK_ESCAPE: key = kKeyEscape; break;
    case platform::VK_SPACE: key = kKeySpace; break;
    case platform::VK_DELETE: key = kKeyDelete; break;
    case platform::VK_BACK: key = kKeyBackspace; break;
    case platform::VK_NEXT: key = kKeyPageDown; break;
    case platform::VK_PRIOR: key = kKeyPageUp; break;
    case platform::VK_END: key = kKeyEnd; break;
    case platform::VK_HOME: key = kKeyHome; break;
    case platform::VK_TAB: key = kKeyTab; break;
    default: key = kKeyOther; break;
  }
}

bool UIEvent::translate(std::uint32_t message, platform::WPARAM wparam, platform::LPARAM lparam) {
  setTypeFromMessage(message);
  const auto low = static_cast<std::uint32_t>(lparam) & 0xFFFFu;
  const auto high = (static_cast<std::uint32_t>(lparam) >> 16) & 0xFFFFu;
  if (type == kEvChar) {
    const std::uint64_t c = wparam;
    // These two characters do not arrive as typed text: the type becomes kEvNone whether or not a
    // host exists to open the help.
    if (c == '/' || c == '?') {
      if (UIHost* host = ui_host()) host->openHelp();
      type = kEvNone;
    } else if (c >= 0x20 && c <= 0x7E) {
      character_ = static_cast<char>(c);
      repeat = static_cast<std::int16_t>(low);
    } else {
      type = kEvNone;
    }
    return true;
  }
  if (type == kEvKeyDown || type == kEvKeyUp) {
    setKeyFromVirtualKey(static_cast<std::uint32_t>(wparam));
    // A key without a mapping counts as handled but yields no event; typed text comes through
    // WM_CHAR instead.
    if (key == kKeyOther) {
      type = kEvNone;
      return true;
    }
    repeat = static_cast<std::int16_t>(low);
    modifiers = 0;
    if (held(platform::VK_CONTROL)) modifiers |= kModCtrl;
    if (held(platform::VK_SHIFT)) modifiers |= kModShift;
    // Has to follow the modifier tests above. Shift+Tab becomes a key of its own, and kModShift
    // stays set beside it.
    if (key == kKeyTab && (modifiers & kModShift) != 0) key = kKeyShiftTab;
    return true;
  }
  if (is_mouse(type)) {
    // The words are unsigned: a captured drag left of the window reads as a large x.
    x = static_cast<std::int32_t>(low);
    y = static_cast<std::int32_t>(high);
    if (type == kEvLeftDown || type == kEvLeftDouble || type == kEvRightDown || type == kEvRightDouble) {
      g_capture = platform::main_window();
    } else if (type == kEvLeftUp || type == kEvRightUp) {
      g_capture = 0;
    }
    // One coordinate out of range voids both. A pointer 3 pixels left of the window arrives as x =
    // 65533, so x and y both become -1.
    if (x >= platform::CLIENT_WIDTH || y >= platform::CLIENT_HEIGHT) x = y = -1;
    modifiers = mouse_modifiers(wparam);
    return true;
  }
  if (type == kEvDeactivate) return wparam == platform::WA_INACTIVE && high == 0;
  return false;
}

UIEvent UIEvent::keyDown(std::uint32_t k, std::uint16_t mods) {
  UIEvent e;
  e.type = kEvKeyDown;
  e.key = k;
  e.repeat = 1;
  e.modifiers = mods;
  return e;
}

UIEvent UIEvent::keyUp(std::uint32_t k) {
  // Starting from keyDown's record gives a repeat count of 1, and only the type has to change.
  UIEvent e = keyDown(k);
  e.type = kEvKeyUp;
  return e;
}

UIEvent UIEvent::character(char c, std::int16_t count) {
  UIEvent e;
  e.type = kEvChar;
  e.character_ = c;
  e.repeat = count;
  return e;
}

UIEvent UIEvent::mouse(std::uint32_t t, std::int32_t px, std::int32_t py, std::uint16_t mods) {
  UIEvent e;
  e.type = t;
  e.x = px;
  e.y = py;
  e.modifiers = mods;
  return e;
}
