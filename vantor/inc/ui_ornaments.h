#pragma once
// The parts that only show something: background pictures, single pieces,
// animations, bevelled frames and dividers, and text labels; and the dotted
// focus rectangle the controls draw.

#include <cstdint>
#include <memory>
#include <string>

#include "m_base.h"
#include "ui_part.h"

class GFXPalette;
class GFXSurface;

class OrnamentPart : public Part {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kOrnamentPart || Part::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kOrnamentPart; }
};

// Flag of a background drawn transparent (colour 0 keeps what is under it).
inline constexpr std::uint16_t kBackgroundTransparent = 0x100;

class BackgroundOrnament : public OrnamentPart {
 public:
  BackgroundOrnament();
  ~BackgroundOrnament() override;
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kBackgroundOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kBackgroundOrnament; }
  bool Read(PartReader& in) override;
  // Loads the picture again, installs its palette and draws it scaled to the part.
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  void setFileName(const char* name);
  [[nodiscard]] const std::string& getFileName() const { return fileName; }

 private:
  std::string fileName;
  bool hasName = false;
  std::unique_ptr<GFXPalette> palette;
};

class BitmapOrnament : public OrnamentPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kBitmapOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kBitmapOrnament; }
  bool Read(PartReader& in) override;
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;

  std::uint16_t piece = 0;
};

class FlicOrnament : public OrnamentPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kFlicOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kFlicOrnament; }
  bool Read(PartReader& in) override;
  // The slot's frame scaled to the animation area, clipped to the surface.
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  // Advances the animation; a new frame marks group groupId dirty (missing: error 21).
  void update() override;

  std::uint16_t slot = 0;
};

class FrameDividerOrnament : public OrnamentPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kFrameDividerOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kFrameDividerOrnament; }
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
};

// The double (band depth 44, pieces 6-9) and single (30, pieces 10-13) panels.
class FramePanelOrnament : public OrnamentPart {
 protected:
  void drawPanel(std::int32_t ox, std::int32_t oy, std::int32_t depth, std::int32_t firstPiece);
};

class FrameDoubleOrnament : public FramePanelOrnament {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kFrameDoubleOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kFrameDoubleOrnament; }
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
};

class FrameSingleOrnament : public FramePanelOrnament {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kFrameSingleOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kFrameSingleOrnament; }
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
};

class FrameTextOrnament : public OrnamentPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kFrameTextOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kFrameTextOrnament; }
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
};

// LabelOrnament alignment flags.
inline constexpr std::uint16_t kLabelLeft = 0x100;
inline constexpr std::uint16_t kLabelRight = 0x200;
inline constexpr std::uint16_t kLabelBottom = 0x400;
inline constexpr std::uint16_t kLabelTop = 0x800;

class LabelOrnament : public OrnamentPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kLabelOrnament || OrnamentPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kLabelOrnament; }
  bool Read(PartReader& in) override;
  // The text aligned in the rectangle; nothing without text or with a font the program lacks.
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  void setText(const char* text);
  [[nodiscard]] const char* getText() const { return hasText ? text.c_str() : nullptr; }

  std::uint8_t font = 8;

 private:
  std::string text;
  bool hasText = false;
};

// Function-table entry 28: every second pixel of the inclusive rectangle's
// edges, written straight into the locked surface, never outside it.
void draw_dotted_rect(GFXSurface* surface, const IntRect& r, std::uint32_t colour);
// Entry 28 of the surface's table when installed, else draw_dotted_rect.
void ui_dotted_rect(GFXSurface* surface, const IntRect& r, std::uint32_t colour);
// A piece of the host at (x, y); nothing when the index has none.
void ui_draw_piece(std::int32_t piece, std::int32_t x, std::int32_t y);
