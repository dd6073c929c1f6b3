#pragma once
// Buttons: the push family (plain, bitmap, list-scrolling, captioned) and the
// toggle family (plain, bitmap, check box, radio button). A push control
// posts its command through the host; the screen gets it on the next turn.

#include <cstdint>
#include <string>

#include "m_base.h"
#include "ui_part.h"

class PushControl : public ControlPart {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kPushControl || ControlPart::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kPushControl; }
  bool Read(PartReader& in) override;
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  bool handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) override;

  [[nodiscard]] virtual std::int32_t getState() const { return 0; }
  virtual bool setState(std::int32_t state) { return false; }
  // Posts the command.
  virtual void activate();
  virtual void drawDown(const IntRect& r) {}
  virtual void drawUp(const IntRect& r) {}
  // "grey.bmp" laid transparent over the rectangle.
  virtual void drawDisabled(const IntRect& r);

  // True when the button looks "hot": it answers Enter and has the focus, or
  // it is the default button while the focused control does not answer Enter.
  [[nodiscard]] bool isHot() const;

  std::int32_t command = 0;

 private:
  bool onEnterOrEscape(std::uint32_t key);
  void act();
};

class BitmapPush : public PushControl {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kBitmapPush || PushControl::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kBitmapPush; }
  bool Read(PartReader& in) override;
  void drawDown(const IntRect& r) override { drawFace(r, true); }
  void drawUp(const IntRect& r) override { drawFace(r, false); }
  virtual void drawFace(const IntRect& r, bool down);

  std::uint16_t pieceDown = 0;
  std::uint16_t pieceUp = 0;
  std::uint16_t pieceHotDown = 0;
  std::uint16_t pieceHotUp = 0;

 protected:
  // The face piece and the focus box inset by inset pixels.
  void drawPieceAndFocus(const IntRect& r, bool down, std::int32_t inset) const;
};

class ListPush : public BitmapPush {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kListPush || BitmapPush::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kListPush; }
  bool Read(PartReader& in) override;
  // Scrolls list listId one item (up, or down with flag 0x1000), then posts the command.
  void activate() override;

  std::int32_t listId = 0;
};

class StringPush : public BitmapPush {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kStringPush || BitmapPush::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kStringPush; }
  bool Read(PartReader& in) override;
  void drawFace(const IntRect& r, bool down) override;

  std::uint8_t fontDown = 8;
  std::uint8_t fontUp = 8;
  std::int32_t textX = 0;
  std::int32_t textY = 0;
  std::string caption;
  bool hasCaption = false;
};

class TogglePush : public PushControl {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kTogglePush || PushControl::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kTogglePush; }
  [[nodiscard]] std::int32_t getState() const override { return state; }
  // 0 or 1; anything else is refused.
  bool setState(std::int32_t value) override;
  // Flips the state and posts the command.
  void activate() override;

  std::int32_t state = 0;
};

class BitmapToggle : public TogglePush {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kBitmapToggle || TogglePush::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kBitmapToggle; }
  bool Read(PartReader& in) override;
  void drawDown(const IntRect& r) override { drawPiece(r, pieces[state & 1], r.upperL.x); }
  void drawUp(const IntRect& r) override { drawPiece(r, pieces[(state & 1) + 2], r.upperL.x); }

  // Down-and-off, down-and-on, up-and-off, up-and-on.
  std::uint16_t pieces[4] = {};

 protected:
  void drawPiece(const IntRect& r, std::uint16_t piece, std::int32_t left) const;
};

// Check boxes and radio buttons share their record and caption.
class CaptionToggle : public BitmapToggle {
 public:
  bool Read(PartReader& in) override;

  std::uint8_t background = 0;
  std::uint8_t font = 8;
  std::int32_t textX = 0;
  std::int32_t textY = 0;
  std::string caption;

 protected:
  [[nodiscard]] std::int32_t captionWidth() const;
  // Fills [left, right] with the background, the focus box from left + textX - 3 to focusRight, the caption.
  void drawCaption(const IntRect& r, std::int32_t right, std::int32_t focusRight) const;
};

class CheckToggle : public CaptionToggle {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kCheckToggle || BitmapToggle::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kCheckToggle; }
  // Its width becomes the caption's width + textX + 3.
  bool Read(PartReader& in) override;
  void drawDown(const IntRect& r) override;
  void drawUp(const IntRect& r) override;
  virtual void drawLabel(const IntRect& r);
};

class RadioToggle : public CaptionToggle {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kRadioToggle || BitmapToggle::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kRadioToggle; }
  // Turns the other radios of group groupId off, itself on, posts the
  // command; nothing when already on.
  void activate() override;
  void drawDown(const IntRect& r) override;
  void drawUp(const IntRect& r) override;
  virtual void drawLabel(const IntRect& r);

 private:
  // The piece stands right-aligned in the rectangle.
  [[nodiscard]] std::int32_t pieceLeft(const IntRect& r, std::uint16_t piece) const;
};
