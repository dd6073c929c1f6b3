/*
 * Draws the passive parts of a view: a background picture, single pieces, film frames and text
 * labels, plus the dotted box that controls show for focus. The draw methods ask drawsNow first,
 * clear the dirty bit, and take the surface from the installed host, drawing nothing when it is
 * absent. Positions are the part's own x and y added to the origin passed in. A film part also has
 * an update step, which advances the film and marks its group dirty, so the picture changes at a
 * later draw.
 */
#include <algorithm>
#include <memory>

#include "flic.h"
#include "g_bitmap.h"
#include "g_font.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "g_table.h"
#include "ui_access.h"
#include "ui_host.h"
#include "ui_ornaments.h"
#include "ui_view.h"

namespace {

// Every second pixel from (x, y) along one axis, n pixels, inside the clip.
// Only the dots inside are visited, so a huge rectangle costs no more than a small one.
void dotted_run(GFXSurface* s, std::int64_t x, std::int64_t y, std::int32_t dx, std::int32_t dy, std::int64_t n,
                std::uint8_t colour, const IntRect& clip) {
  // "along" is the coordinate that steps and "across" the one that stays fixed, so one loop serves
  // both horizontal and vertical runs.
  const std::int64_t along = dx != 0 ? x : y;
  const std::int64_t low = dx != 0 ? clip.upperL.x : clip.upperL.y;
  const std::int64_t high = dx != 0 ? clip.lowerR.x : clip.lowerR.y;
  const std::int64_t across = dx != 0 ? y : x;
  const std::int64_t acrossLow = dx != 0 ? clip.upperL.y : clip.upperL.x;
  const std::int64_t acrossHigh = dx != 0 ? clip.lowerR.y : clip.lowerR.x;
  // Leaving when along > high keeps high - along from going negative below, where division rounds
  // toward zero and would let a dot through.
  if (n <= 0 || across < acrossLow || across > acrossHigh || along > high) return;
  // Skips whole steps of two, so the dot pattern stays the same however much is clipped. With
  // along = -5 and low = 0, first is 3 and the first dot falls on 1; with along = -4, first is 2
  // and it falls on 0.
  const std::int64_t first = along >= low ? 0 : (low - along + 1) / 2;
  const std::int64_t last = std::min(n - 1, (high - along) / 2);
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t at = along + 2 * i;
    *s->getAddress(static_cast<std::int32_t>(dx != 0 ? at : across), static_cast<std::int32_t>(dx != 0 ? across : at)) = colour;
  }
}

}  // namespace

// Both corners of r belong to the box, hence the + 1 in the sizes. Widths and heights are worked
// out in 64 bits so that extreme corners cannot overflow the subtraction.
void draw_dotted_rect(GFXSurface* s, const IntRect& r, std::uint32_t colour) {
  if (s == nullptr || s->getAddress() == nullptr) return;
  const std::int64_t x1 = r.upperL.x, y1 = r.upperL.y, x2 = r.lowerR.x, y2 = r.lowerR.y;
  const std::int64_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (w <= 0 || h <= 0) return;
  // The surface's bounds hold even with clipping off: a focus box near an edge
  // must not write outside the pixels.
  IntRect clip(0, 0, s->getWidth() - 1, s->getHeight() - 1);
  if (s->testFlag(kSurfClip)) {
    const IntRect& c = s->getClipRect();
    clip = IntRect(std::max(clip.upperL.x, c.upperL.x), std::max(clip.upperL.y, c.upperL.y),
                   std::min(clip.lowerR.x, c.lowerR.x), std::min(clip.lowerR.y, c.lowerR.y));
  }
  // Only a box wholly outside is dropped here; one that is partly visible goes on, and dotted_run
  // trims each side by itself.
  if (x2 < clip.upperL.x || x1 > clip.lowerR.x || y2 < clip.upperL.y || y1 > clip.lowerR.y) return;
  const auto c = static_cast<std::uint8_t>(colour);
  // The start offsets put dots where the x and y offsets from the top left corner add up to an odd
  // number, so the pattern runs on unbroken around the corners. For a 5 by 3 box at (0, 0) the top
  // and bottom get x = 1 and 3, and the left and right sides get y = 1.
  dotted_run(s, x1 + 1, y1, 1, 0, w / 2, c, clip);
  dotted_run(s, x1 + (h & 1), y2, 1, 0, w / 2, c, clip);
  dotted_run(s, x1, y1 + 1, 0, 1, h / 2, c, clip);
  dotted_run(s, x2, y1 + (w & 1), 0, 1, h / 2, c, clip);
}

void ui_dotted_rect(GFXSurface* s, const IntRect& r, std::uint32_t colour) {
  if (s == nullptr) return;
  using DottedFn = void (*)(GFXSurface*, const IntRect&, std::uint32_t);
  const GFXFunctionTable* table = s->getFunctionTable();
  // A drawing function in the surface's table takes precedence over the plain pixel loop. The slot
  // is untyped, so whatever is stored there must have exactly the DottedFn signature.
  if (table != nullptr && table->reserved28[0] != nullptr) {
    reinterpret_cast<DottedFn>(table->reserved28[0])(s, r, colour);
  } else {
    draw_dotted_rect(s, r, colour);
  }
}

void ui_draw_piece(std::int32_t piece, std::int32_t px, std::int32_t py) {
  GFXSurface* s = ui_surface();
  const GFXBitmap* b = ui_piece(piece);
  if (s != nullptr && b != nullptr) s->drawBitmap(b, IntPoint2(px, py));
}

BackgroundOrnament::BackgroundOrnament() = default;
BackgroundOrnament::~BackgroundOrnament() = default;

// The name follows the common part fields in the stream. A part that already has a name refuses to
// be read again.
bool BackgroundOrnament::Read(PartReader& in) {
  if (hasName || !Part::Read(in)) return false;
  hasName = in.text(fileName);
  return hasName;
}

// A null name means no picture: draw then clears the dirty bit and leaves the surface alone.
void BackgroundOrnament::setFileName(const char* name) {
  hasName = name != nullptr;
  fileName = name != nullptr ? name : "";
  setDirty();
}

void BackgroundOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  GFXSurface* s = ui_surface();
  if (!hasName || s == nullptr) return;
  // The picture is loaded from its file at each draw and freed on return; nothing but the palette
  // is kept between draws.
  const std::unique_ptr<GFXBitmap> picture(GFXBitmap::load(fileName, kReadPalette));
  if (picture == nullptr) return;
  if (picture->palette != nullptr) {
    GFXPaletteEntry entries[256];
    picture->palette->getEntries(entries);
    // The palette sits in a member, so it lives on after the picture is freed.
    palette.reset(GFXPalette::create(entries));
    if (palette != nullptr) s->setPalette(palette.get(), 0, 256);
  }
  // The part's flag decides transparency both ways, overriding whatever the loaded picture had
  // set.
  if (test_bits16(flags, kBackgroundTransparent)) picture->attributes |= kBitmapTransparent;
  else picture->attributes &= ~kBitmapTransparent;
  s->drawBitmapScaled(picture.get(), IntPoint2(ox + x, oy + y), IntPoint2(width, height));
}

bool BitmapOrnament::Read(PartReader& in) { return Part::Read(in) && in.u16(piece); }

// The piece is drawn at its own size; the part's width and height play no role here.
void BitmapOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  ui_draw_piece(piece, ox + x, oy + y);
  clear_bits16(flags, kPartDirty);
}

bool FlicOrnament::Read(PartReader& in) { return Part::Read(in) && in.u16(slot); }

void FlicOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  UIHost* host = ui_host();
  GFXSurface* s = ui_surface();
  Flic* flic = host != nullptr ? host->getFlic(slot) : nullptr;
  if (s == nullptr || flic == nullptr || flic->getFrame() == nullptr) return;
  // Drawn unclipped by the screen's clip, but never past the surface.
  const IntRect saved = s->getClipRect();
  const bool wasOn = s->testFlag(kSurfClip);
  s->setClipRect(IntPoint2(0, 0), IntPoint2(s->getWidth() - 1, s->getHeight() - 1));
  s->setFlag(kSurfClip);
  // The size comes from the host's film area, not from the part's width and height.
  s->drawBitmapScaled(flic->getFrame(), IntPoint2(ox + x, oy + y),
                      IntPoint2(host->getFlicAreaWidth(), host->getFlicAreaHeight()));
  s->setClipRect(saved.upperL, saved.lowerR);
  // The clip flag was forced on above, so it is cleared only if it was off before. Leaving it on
  // would clip later drawing that expects none.
  if (!wasOn) s->clearFlag(kSurfClip);
}

void FlicOrnament::update() {
  if (!isEnabled()) return;
  UIHost* host = ui_host();
  Flic* flic = host != nullptr ? host->getFlic(slot) : nullptr;
  // Without a new frame there is nothing to redraw, so the group stays untouched.
  if (flic == nullptr || !flic->advance(false)) return;
  Part* group = ui_find_part(groupId, kGroupPart);
  // The line after this relies on AppError not returning when the group is missing.
  if (group == nullptr) AppError(21);
  group->setDirty();
}

bool LabelOrnament::Read(PartReader& in) {
  if (hasText || !Part::Read(in) || !in.u8(font)) return false;
  hasText = in.text(text);
  return hasText;
}

// Null removes the text, while an empty string still counts as text.
void LabelOrnament::setText(const char* t) {
  hasText = t != nullptr;
  text = t != nullptr ? t : "";
  setDirty();
}

void LabelOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  UIHost* host = ui_host();
  GFXSurface* s = ui_surface();
  // Fonts are checked against the program's own: the simulator has fewer.
  GFXFont* f = host != nullptr && font < 7 ? host->getFont(font) : nullptr;
  if (!hasText || f == nullptr || s == nullptr) return;
  // Left wins if both left and right are set, and bottom wins over top. With neither flag of a
  // pair set, the text is centred on that axis.
  std::uint32_t align = test_bits16(flags, kLabelLeft) ? kAlignLeft : test_bits16(flags, kLabelRight) ? kAlignRight : kAlignCentre;
  align |= test_bits16(flags, kLabelBottom) ? kAlignBottom : test_bits16(flags, kLabelTop) ? kAlignTop : kAlignVCentre;
  // The font comes from the host, and the alignment stays on it after this draw. That is why it is
  // set anew for each label.
  f->alignment = align;
  (void)s->drawTextInRect(f, IntRect(ox + x, oy + y, ox + x + width - 1, oy + y + height - 1), text.c_str());
}
