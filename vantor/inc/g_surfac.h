#pragma once
// The one drawing target: an abstract surface with a counted lock and a
// function table per kind, plus the memory and sub-surface kinds and the
// software cursor.

#include <cstdint>

#include "m_base.h"

class GFXBitmap;
class GFXPalette;
class GFXEdgeList;
class GFXFont;
struct GFXFunctionTable;
struct GFXPolygon;

// Surface flag bits.
inline constexpr std::uint32_t kSurfClip = 0x01;
inline constexpr std::uint32_t kSurfMask = 0x02;
inline constexpr std::uint32_t kSurfWriteOnly = 0x08;
inline constexpr std::uint32_t kSurfPrepass = 0x10;
inline constexpr std::uint32_t kSurfCursor = 0x20;
inline constexpr std::uint32_t kSurfKeepBackBuffers = 0x40;

enum GFXSurfaceKind : std::int32_t {
  kSurfaceDirectDraw = 0,
  kSurfaceDIBSection = 1,
  kSurfaceMemory = 2,
  kSurfaceSub = 3,
};

struct GFXPixelFormat {
  std::int32_t redBits, redShift, greenBits, greenShift, blueBits, blueShift;
};

class GFXSurface {
 public:
  GFXSurface(const GFXSurface&) = delete;
  GFXSurface& operator=(const GFXSurface&) = delete;
  virtual ~GFXSurface() = default;

  // Whole-palette install (start 0, count 256) or copy of some entries into the current one.
  virtual void setPalette(GFXPalette* palette, std::int32_t start, std::int32_t count) = 0;
  // Kind's lock: sets pixels and stride (pixels stays null when the lock fails).
  virtual void lockPixels() = 0;
  virtual void unlockPixels() = 0;
  // Device context (window kinds only).
  virtual void* getDC() = 0;
  virtual void releaseDC() = 0;
  // The installed table of this kind.
  [[nodiscard]] virtual const GFXFunctionTable* getFunctionTable() const = 0;
  virtual bool getPixelFormat(GFXPixelFormat& out) const { (void)out; return false; }
  virtual void setHWND(void* window) { (void)window; }
  virtual void flip() = 0;
  virtual void update(const IntRect* area) { (void)area; }
  // Shows the picture; not valid on memory and sub-surfaces.
  virtual void easyFlip();
  // Copies source's rectangle to point (opaque, mask ignored).
  virtual void drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) = 0;

  // Counted lock: only the outermost pair reaches the kind.
  void lock();
  void unlock();
  [[nodiscard]] std::uint8_t* getAddress() const;
  [[nodiscard]] std::uint8_t* getAddress(std::int32_t x, std::int32_t y) const;
  [[nodiscard]] std::int32_t getStride() const;
  // Non-owning bitmap view of the locked surface.
  void getBitmap(GFXBitmap& out) const;
  [[nodiscard]] std::int32_t getWidth() const { return width; }
  [[nodiscard]] std::int32_t getHeight() const { return height; }
  [[nodiscard]] std::int32_t getDepth() const { return depth; }
  [[nodiscard]] std::int32_t getKind() const { return kind; }
  [[nodiscard]] GFXPalette* getPalette() const { return palette; }
  [[nodiscard]] std::int32_t getChainLength() const { return chainLength; }
  [[nodiscard]] std::int32_t getLockCount() const { return lockCount; }
  [[nodiscard]] std::uint32_t getFlags() const { return flags; }
  void setFlags(std::uint32_t f) { flags = f; }
  void setFlag(std::uint32_t f) { flags |= f; }
  void clearFlag(std::uint32_t f) { flags &= ~f; }
  [[nodiscard]] bool testFlag(std::uint32_t f) const { return (flags & f) != 0; }
  [[nodiscard]] const IntRect& getClipRect() const { return clipRect; }
  void setClipRect(const IntPoint2& a, const IntPoint2& b) { clipRect = IntRect(a, b); }
  [[nodiscard]] const IntRect& getLastRect() const { return lastRect; }
  void setLastRect(const IntRect& r) { lastRect = r; }
  [[nodiscard]] GFXEdgeList* getEdgeList() const { return edgeList; }
  void setEdgeList(GFXEdgeList* e) { edgeList = e; }
  [[nodiscard]] void* getPrepassBuffer() const { return prepass; }
  void setPrepassBuffer(void* p) { prepass = p; }
  void getBounds(IntRect& out) const { out = IntRect(0, 0, width - 1, height - 1); }
  void setFullPalette(GFXPalette* p) { setPalette(p, 0, 256); }
  void setBackBufferCopies(bool on) { backBufferCopies = on ? chainLength - 1 : 0; }
  // First primary surface of the flip chain from this one, or null.
  [[nodiscard]] GFXSurface* findPrimary();
  void setChain(GFXSurface* next, std::int32_t length) { chainNext = next; chainLength = length; }
  [[nodiscard]] GFXSurface* getChainNext() const { return chainNext; }
  [[nodiscard]] bool isPrimary() const { return primary != 0; }
  void setPrimary(bool on) { primary = on ? 1 : 0; }

  // Drawing through the function table (the caller locks).
  void clear(std::uint32_t colour);
  void drawPixel(const IntPoint2& at, std::uint32_t colour);
  void drawLine(const IntPoint2& from, const IntPoint2& to, std::uint32_t colour);
  void drawRect(const IntRect& r, std::uint32_t colour);
  void fillRect(const IntRect& r, std::uint32_t colour);
  void drawEllipse(const IntRect& r, std::uint32_t colour);
  void fillEllipse(const IntRect& r, std::uint32_t colour);
  void drawBitmap(const GFXBitmap* b, const IntPoint2& at, std::uint32_t flip = 0);
  void drawBitmapRect(const GFXBitmap* b, const IntRect& src, const IntPoint2& at, std::uint32_t flip = 0);
  void drawBitmapScaled(const GFXBitmap* b, const IntPoint2& at, const IntPoint2& size, std::uint32_t flip = 0);
  void drawFlatPoly(GFXPolygon* p, std::uint32_t colour);
  void drawPerspectivePoly(GFXPolygon* p);
  std::int32_t drawText(GFXFont* font, const IntPoint2& at, const void* text);
  std::int32_t drawTextInRect(GFXFont* font, const IntRect& r, const void* text);

  // Read by the drawing code (valid while locked).
  std::uint32_t flags = kSurfClip;
  IntRect clipRect{0, 0, 1, 1};
  IntRect lastRect{0, 0, 1, 1};
  GFXEdgeList* edgeList = nullptr;
  void* prepass = nullptr;
  GFXPalette* palette = nullptr;
  std::uint8_t* pixels = nullptr;
  std::int32_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t depth = 8;
  GFXSurface* chainNext = this;
  std::int32_t chainLength = 1;
  std::int32_t primary = 0;
  std::int32_t kind = kSurfaceMemory;
  std::int32_t backBufferCopies = 0;
  std::int32_t lockCount = 0;
  void* dc = nullptr;
  std::uint32_t polyOr = 0;
  std::uint32_t polyAnd = 0xFFFFFFFFu;

 protected:
  explicit GFXSurface(std::int32_t surfaceKind) : kind(surfaceKind) {}
};

class GFXMemSurface : public GFXSurface {
 public:
  ~GFXMemSurface() override;
  // New surface over a new owned bitmap; null (nothing left) on failure.
  [[nodiscard]] static GFXMemSurface* create(std::int32_t w, std::int32_t h, std::int32_t depth = 8);
  // New surface showing a bitmap it does not own.
  [[nodiscard]] static GFXMemSurface* createOnBitmap(GFXBitmap* bitmap);
  // Installs the table used by memory and sub-surfaces; returns the previous one.
  static const GFXFunctionTable* setFunctionTable(const GFXFunctionTable* table);
  [[nodiscard]] static const GFXFunctionTable* installedTable();

  void setPalette(GFXPalette* palette, std::int32_t start, std::int32_t count) override;
  void lockPixels() override;
  void unlockPixels() override;
  void* getDC() override { return nullptr; }
  void releaseDC() override {}
  [[nodiscard]] const GFXFunctionTable* getFunctionTable() const override { return installedTable(); }
  void flip() override {}
  void drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) override;
  [[nodiscard]] GFXBitmap* getBitmapObject() const { return bitmap; }

 protected:
  GFXMemSurface() : GFXSurface(kSurfaceMemory) {}

 private:
  GFXBitmap* bitmap = nullptr;
  std::uint8_t ownsBitmap = 0;
};

class GFXSubSurface : public GFXSurface {
 public:
  // Sub-surface over parent's [x0, x1) x [y0, y1) (cut to the parent); false and null when empty.
  [[nodiscard]] static bool create(GFXSubSurface*& out, GFXSurface* parent, const IntRect& rect);

  void setPalette(GFXPalette* palette, std::int32_t start, std::int32_t count) override;
  void lockPixels() override;
  void unlockPixels() override;
  void* getDC() override { return nullptr; }
  void releaseDC() override {}
  [[nodiscard]] const GFXFunctionTable* getFunctionTable() const override { return parent->getFunctionTable(); }
  bool getPixelFormat(GFXPixelFormat& out) const override { return parent->getPixelFormat(out); }
  void flip() override {}
  void drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) override;
  [[nodiscard]] GFXSurface* getParent() const { return parent; }
  [[nodiscard]] IntPoint2 getOrigin() const { return origin; }

 private:
  GFXSubSurface() : GFXSurface(kSurfaceSub) {}
  IntPoint2 origin{0, 0};
  GFXSurface* parent = nullptr;
};

// The software cursor (one per program).
// Makes the save-under surface of w x h (8-bit); false when it cannot.
bool gfx_cursor_create(std::int32_t w, std::int32_t h);
void gfx_cursor_release();
// Image (not owned; null turns the cursor off) and its hot spot.
void gfx_cursor_set_image(const GFXBitmap* image, const IntPoint2& hot);
void gfx_cursor_move(const IntPoint2& at);
// Saves what lies under the cursor, then paints it (target not locked by the caller).
void gfx_cursor_draw(GFXSurface& target);
// Puts back what the last draw saved.
void gfx_cursor_erase(GFXSurface& target);
