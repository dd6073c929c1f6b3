#pragma once
// The text controls: a one-line edit control with caret and mouse
// selection, and a scrolling list with one selected line.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui_part.h"

class GFXFont;

// EditControl flag bits.
inline constexpr std::uint16_t kEditAlnumOnly = 0x1000;
inline constexpr std::uint16_t kEditUpper = 0x2000;
inline constexpr std::uint16_t kEditLower = 0x4000;

class EditControl : public ControlPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kEditControl || ControlPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kEditControl; }
  bool Read(PartReader& in) override;
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  bool handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) override;
  void update() override;
  void killFocus() override;

  // Copies the text (cut to size - 1 characters, NUL-terminated) into out;
  // false without buffer, destination or room.
  bool getText(char* out, std::size_t size) const;
  [[nodiscard]] const char* text() const { return buffer ? buffer.get() : ""; }
  void setText(const char* text);
  void insertChar(char c);
  void moveLeft();
  void moveRight();
  void home();
  void end();
  void deleteBack();
  void deleteForward();
  // Caret index under the point, -1 outside the control.
  [[nodiscard]] std::int32_t charIndexAt(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const;
  // Creates the buffer in code (as Read does); false when one is held or the size is not positive.
  bool makeBuffer(std::int16_t size);

  [[nodiscard]] std::int16_t getLength() const { return length; }
  [[nodiscard]] std::int16_t getSelStart() const { return selStart; }
  [[nodiscard]] std::int16_t getSelEnd() const { return selEnd; }

  std::int16_t maxLength = 0;
  std::uint8_t background = 0;
  std::uint8_t caretColour = 0;
  std::uint8_t font = 8;
  std::uint8_t selFont = 8;
  std::int32_t textX = 0;
  std::int32_t textY = 0;
  std::uint8_t caretOn = 0;
  std::uint32_t caretTime = 0;

 private:
  [[nodiscard]] GFXFont* textFont() const;
  [[nodiscard]] std::int32_t widthOf(const char* text, std::int32_t n) const;
  [[nodiscard]] std::int32_t room() const { return width - 2 * textX; }
  void deleteSelection();
  void select(std::int16_t a, std::int16_t b);
  void afterEdit();

  std::unique_ptr<char[]> buffer;
  std::int16_t length = 0;
  std::int16_t selStart = 0;
  std::int16_t selEnd = 0;
  std::int16_t anchor = -1;
};

struct ListItem {
  const char* text = nullptr;  // borrowed from the screen
  std::int32_t value = 0;
};

class ListControl : public ControlPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kListControl || ControlPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kListControl; }
  bool Read(PartReader& in) override;
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  bool handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) override;

  bool insertItem(std::int32_t index, const char* text, std::int32_t value);
  bool deleteItem(std::int32_t index);
  bool getItem(std::int32_t index, const char** text, std::int32_t* value) const;
  bool select(std::int32_t index);
  void selectPrevious();
  void selectNext();
  void ensureVisible();
  // Item under the point, -1 outside the control or below the last item.
  [[nodiscard]] std::int32_t itemAt(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const;
  [[nodiscard]] std::int32_t getCount() const { return count; }
  [[nodiscard]] std::int32_t getSelection() const { return selection; }
  [[nodiscard]] std::int32_t getTop() const { return top; }
  // Font height plus row spacing.
  [[nodiscard]] std::int32_t lineHeight() const;
  // Makes the item table in code (as Read does); false when one is held or the sizes are bad.
  bool makeTable(std::int16_t capacity, std::int16_t rows);

  std::int16_t capacity = 0;
  std::int16_t rows = 0;
  std::uint8_t background = 0;
  std::uint8_t font = 8;
  std::uint8_t selFont = 8;
  std::int32_t spacing = 0;
  std::int32_t textX = 0;
  std::int32_t textY = 0;
  std::int32_t reserved = 0;
  std::int32_t repeatCommand = 0;
  std::int32_t selectCommand = 0;

 private:
  void drawLine(const char* text, std::int32_t x, std::int32_t y, GFXFont* lineFont, bool focusBox) const;
  void moveSelectionTo(std::int32_t index);

  std::int16_t count = 0;
  std::int16_t top = 0;
  std::int16_t selection = 0;
  bool hasTable = false;
  std::vector<ListItem> items;
};

// Height of a font's glyphs at its vertical scale; 0 for no font.
[[nodiscard]] std::int32_t ui_font_height(const GFXFont* font);
