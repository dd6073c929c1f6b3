#pragma once
// The UI framework's event record, translated from a window message.

#include <cstdint>

#include "platform/window.h"

enum UIEventType : std::uint32_t {
  kEvChar = 0,
  kEvKeyDown = 1,
  kEvKeyUp = 2,
  kEvLeftDown = 3,
  kEvLeftDouble = 4,
  kEvLeftUp = 5,
  kEvMove = 6,
  kEvRightDown = 7,
  kEvRightDouble = 8,
  kEvRightUp = 9,
  kEvDeactivate = 10,
  kEvNone = 12,
};

enum UIKey : std::uint32_t {
  kKeyDown = 0,
  kKeyLeft = 1,
  kKeyRight = 2,
  kKeyUp = 3,
  kKeyEnter = 4,
  kKeyEscape = 5,
  kKeySpace = 6,
  kKeyDelete = 7,
  kKeyBackspace = 8,
  kKeyPageDown = 9,
  kKeyPageUp = 10,
  kKeyEnd = 11,
  kKeyHome = 12,
  kKeyTab = 13,
  kKeyShiftTab = 14,
  kKeyOther = 16,
};

inline constexpr std::uint16_t kModCtrl = 0x1;
inline constexpr std::uint16_t kModShift = 0x2;
inline constexpr std::uint16_t kModLeft = 0x4;
inline constexpr std::uint16_t kModRight = 0x8;

class UIEvent {
 public:
  UIEvent() = default;

  // Fills the event from a window message; true when it is to be delivered.
  // '/' and '?' open help (the host's openHelp) and deliver type 12.
  bool translate(std::uint32_t message, platform::WPARAM wparam, platform::LPARAM lparam);
  // Table lookups: 12 for a message outside the table, 16 for a key outside it.
  void setTypeFromMessage(std::uint32_t message);
  void setKeyFromVirtualKey(std::uint32_t virtualKey);

  // Builders for scripted input and tests.
  [[nodiscard]] static UIEvent keyDown(std::uint32_t key, std::uint16_t modifiers = 0);
  [[nodiscard]] static UIEvent keyUp(std::uint32_t key);
  [[nodiscard]] static UIEvent character(char c, std::int16_t repeat = 1);
  [[nodiscard]] static UIEvent mouse(std::uint32_t type, std::int32_t x, std::int32_t y, std::uint16_t modifiers = 0);

  [[nodiscard]] std::uint32_t getType() const { return type; }
  [[nodiscard]] char getCharacter() const { return character_; }
  [[nodiscard]] std::uint32_t getKey() const { return key; }
  [[nodiscard]] std::int16_t getRepeat() const { return repeat; }
  [[nodiscard]] std::int32_t getX() const { return x; }
  [[nodiscard]] std::int32_t getY() const { return y; }
  [[nodiscard]] std::uint16_t getModifiers() const { return modifiers; }

  std::uint32_t type = kEvNone;
  char character_ = 0;
  std::uint32_t key = 0;
  std::int16_t repeat = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t modifiers = 0;
};

// The main window mouse messages go to while a button is held; 0 when none.
[[nodiscard]] platform::HWND ui_capture_window();
