// The display manager: the kinds and the switches between them.
#include "g_dispmgr.h"

#include <new>

#include "g_ddsurf.h"
#include "g_dibsurf.h"
#include "g_pal.h"

// Moves the display between closed, plain window, bordered large window and full-screen flip
// chain, and tells callers which surface to draw on and which one is shown. The plain window
// surface is the hub: opening from closed creates it first, and picture, palette, mask and flags
// pass through it between the other kinds. Window handles and format sit in one shared record that
// is read when surfaces are made, so they have to be set before the first switch. Surface pointers
// may change with each switch and should be fetched again afterwards.
std::int32_t display_kind = DISPLAY_CLOSED;
GFXCDSSurface* display_window_surface = nullptr;
GFXSurface** display_flip_chain = nullptr;
std::int32_t display_flip_chain_count = 0;
GFXCDSSurface* display_large_surface = nullptr;
GFXSubSurface* display_large_view = nullptr;
GFXSurface* display_window_back = nullptr;
GFXSurface* display_full_back = nullptr;

namespace {

constexpr std::int32_t kLargeBorder = 50;

struct Binding {
  platform::HWND mainWindow = 0;
  platform::HWND renderWindow = 0;
  std::int32_t chainLength = 1;
  bool backBuffers = false;
  std::int32_t width = 640, height = 480, depth = 8;
  GFXPixelFormat pixelFormat{};
};

Binding bind;

// With two or more surfaces, drawing goes to entry 1 behind the shown entry 0; a chain of one is
// drawn on directly. Null while there is no chain.
[[nodiscard]] GFXSurface* chainOutput() {
  if (display_flip_chain == nullptr) return nullptr;
  return display_flip_chain[display_flip_chain_count > 1 ? 1 : 0];
}

void copyPicture(GFXSurface& from, GFXSurface& to) {
  to.lock();
  // The rectangle includes its lower right corner, hence the minus one: 640 by 480 gives 0,0 to
  // 639,479.
  to.drawSurface(from, IntRect(0, 0, from.getWidth() - 1, from.getHeight() - 1), IntPoint2(0, 0));
  to.unlock();
}

// Palette, pre-pass buffer and mask follow; the caller sets the flags.
void carry(GFXSurface& from, GFXSurface& to, bool copy) {
  to.setFullPalette(from.getPalette());
  to.setPrepassBuffer(from.getPrepassBuffer());
  to.setEdgeList(from.getEdgeList());
  if (copy) copyPicture(from, to);
}

void deleteChain() {
  if (display_flip_chain != nullptr) {
    for (std::int32_t i = 0; i < display_flip_chain_count; ++i) delete display_flip_chain[i];
  }
  delete[] display_flip_chain;
  // Pointers and count return to empty, so a second call does nothing and chainOutput reports no
  // surface.
  display_flip_chain = nullptr;
  display_flip_chain_count = 0;
  delete display_full_back;
  display_full_back = nullptr;
}

void leaveDirectDraw() {
  // The mode is put back while DirectDraw is still open.
  dd_restore_display_mode();
  close_direct_draw();
}

void deleteWindowSurfaces() {
  // The view lies on the large surface, so it is deleted first.
  delete display_large_view;
  display_large_view = nullptr;
  delete display_large_surface;
  display_large_surface = nullptr;
  delete display_window_surface;
  display_window_surface = nullptr;
  delete display_window_back;
  display_window_back = nullptr;
}

bool openWindowKind() {
  if (!GFXCDSSurface::create(display_window_surface, true, bind.width, bind.height, bind.renderWindow, bind.depth,
                             bind.pixelFormat)) {
    return false;
  }
  if (bind.backBuffers) {
    display_window_back = GFXMemSurface::create(bind.width, bind.height, bind.depth);
    // Without its back buffer the window surface is undone too, so the kind stays closed with
    // nothing allocated.
    if (display_window_back == nullptr) {
      delete display_window_surface;
      display_window_surface = nullptr;
      return false;
    }
  }
  // Recorded here already: if a switch from closed to another kind fails later on, the display
  // stays open as a plain window.
  display_kind = DISPLAY_WINDOW;
  return true;
}

bool makeLargeSurface() {
  // The border lies on both sides, so a 640 by 480 picture gets a 740 by 580 surface.
  if (!GFXCDSSurface::create(display_large_surface, true, bind.width + 2 * kLargeBorder,
                             bind.height + 2 * kLargeBorder, bind.renderWindow, bind.depth, bind.pixelFormat)) {
    return false;
  }
  const IntRect area(kLargeBorder, kLargeBorder, bind.width + kLargeBorder, bind.height + kLargeBorder);
  if (!GFXSubSurface::create(display_large_view, display_large_surface, area)) {
    // display_change_kind tests only this pointer to see whether the large surface exists, so it
    // must not stay set without a view.
    delete display_large_surface;
    display_large_surface = nullptr;
    return false;
  }
  return true;
}

bool makeFullBack() {
  GFXDDSurface* offscreen = nullptr;
  if (GFXDDSurface::create(offscreen, false, bind.width, bind.height)) {
    display_full_back = offscreen;
  } else {
    // The fallback is a memory surface of 8 bits, whatever depth is bound.
    display_full_back = GFXMemSurface::create(bind.width, bind.height, 8);
  }
  if (display_full_back == nullptr) return false;
  if (display_window_back != nullptr) {
    if (display_window_back->getPalette() != nullptr) display_full_back->setFullPalette(display_window_back->getPalette());
    copyPicture(*display_window_back, *display_full_back);
    display_full_back->setFlags(display_full_back->getFlags() | display_window_back->getFlags());
  }
  return true;
}

bool enterFullScreen() {
  const bool wasOpen = direct_draw_is_open();
  // set_display_format leaves DirectDraw open while it rebuilds, so an open one is used as it is.
  if (!wasOpen && !open_direct_draw(bind.mainWindow)) return false;
  if (!dd_set_display_mode(bind.width, bind.height, bind.depth)) {
    close_direct_draw();
    return false;
  }
  // Width 320 takes two surfaces whatever was bound; other widths take the bound length.
  const std::int32_t n = bind.width == 320 ? 2 : bind.chainLength;
  display_flip_chain = new (std::nothrow) GFXSurface*[static_cast<std::size_t>(n)];
  display_flip_chain_count = n;
  if (display_flip_chain == nullptr || !dd_create_flip_chain(display_flip_chain, n)) {
    // Only the array is freed, since new left its entries unset.
    delete[] display_flip_chain;
    display_flip_chain = nullptr;
    display_flip_chain_count = 0;
    leaveDirectDraw();
    return false;
  }
  if (bind.backBuffers && !makeFullBack()) {
    deleteChain();
    leaveDirectDraw();
    return false;
  }
  GFXCDSSurface& window = *display_window_surface;
  // Every chain surface gets the mask and pre-pass buffer, while palette and picture go to the
  // output surface alone.
  for (std::int32_t i = 0; i < n; ++i) {
    display_flip_chain[i]->setPrepassBuffer(window.getPrepassBuffer());
    display_flip_chain[i]->setEdgeList(window.getEdgeList());
  }
  GFXSurface& output = *chainOutput();
  output.setFullPalette(window.getPalette());
  copyPicture(window, output);
  output.setFlags(output.getFlags() | window.getFlags());
  display_flip_chain[0]->setBackBufferCopies(true);
  display_flip_chain[0]->easyFlip();
  return true;
}

void leaveFullScreen(bool copy) {
  GFXSurface& output = *chainOutput();
  GFXCDSSurface& window = *display_window_surface;
  // All state is read from the chain here, before deleteChain below destroys it.
  carry(output, window, copy);
  // The write-only mark belongs to the full-screen side and is dropped on the way back.
  window.setFlags(output.getFlags() & ~kSurfWriteOnly);
  if (display_window_back != nullptr && display_full_back != nullptr) {
    if (display_full_back->getPalette() != nullptr) display_window_back->setFullPalette(display_full_back->getPalette());
    if (copy) copyPicture(*display_full_back, *display_window_back);
    display_window_back->setFlags(display_full_back->getFlags() & ~kSurfWriteOnly);
  }
  dd_restore_display_mode();
  deleteChain();
  close_direct_draw();
}

void enterLargeWindow(bool copy) {
  GFXCDSSurface& window = *display_window_surface;
  // Both need the palette: drawing goes to the view, but the whole surface is what gets presented.
  display_large_view->setFullPalette(window.getPalette());
  display_large_surface->setFullPalette(window.getPalette());
  display_large_view->setPrepassBuffer(window.getPrepassBuffer());
  display_large_view->setEdgeList(window.getEdgeList());
  display_large_view->setFlags(window.getFlags());
  if (copy) copyPicture(window, *display_large_view);
}

}  // namespace

void bind_display_windows(platform::HWND main, platform::HWND render, std::int32_t chain_option,
                          bool keep_back_buffers) {
  bind.mainWindow = main;
  bind.renderWindow = render != 0 ? render : main;
  // Option 0 means one surface, option 1 means two. An open display keeps its chain until surfaces
  // are next made.
  bind.chainLength = chain_option + 1;
  bind.backBuffers = keep_back_buffers;
}

bool display_change_kind(std::int32_t kind, bool copy) {
  // Relies on DISPLAY_FULL_SCREEN being the lowest kind and DISPLAY_CLOSED the highest.
  if (kind < DISPLAY_FULL_SCREEN || kind > DISPLAY_CLOSED) return false;
  if (kind == DISPLAY_CLOSED && display_kind == DISPLAY_CLOSED) return true;
  if (display_kind == DISPLAY_CLOSED && !openWindowKind()) return false;
  // Opening from closed has already reached the plain window, so a request for that kind ends
  // here.
  if (kind == display_kind) return true;
  // Made before the present kind is left, so a failure does not disturb it. The surface then stays
  // until closing, and later switches reuse it.
  if (kind == DISPLAY_LARGE_WINDOW && display_large_surface == nullptr && !makeLargeSurface()) return false;
  // State goes back to the plain window first, because enterFullScreen reads it from there.
  if (display_kind == DISPLAY_LARGE_WINDOW) {
    carry(*display_large_view, *display_window_surface, copy);
    display_window_surface->setFlags(display_large_view->getFlags());
  }
  if (kind == DISPLAY_FULL_SCREEN && !enterFullScreen()) return false;
  // Full screen to large window takes two steps: into the window surface here, then from there
  // into the view by enterLargeWindow.
  if (display_kind == DISPLAY_FULL_SCREEN && kind != DISPLAY_CLOSED) leaveFullScreen(copy);
  if (kind == DISPLAY_CLOSED) {
    if (display_kind == DISPLAY_FULL_SCREEN) {
      deleteChain();
      leaveDirectDraw();
    }
    deleteWindowSurfaces();
  }
  if (kind == DISPLAY_LARGE_WINDOW) enterLargeWindow(copy);
  display_kind = kind;
  return true;
}

// Weak while the program frame keeps a stand-in of the same name.
[[gnu::weak]] bool set_display_kind(std::int32_t kind, bool copy_picture) { return display_change_kind(kind, copy_picture); }

bool set_display_format(std::int32_t width, std::int32_t height, std::int32_t depth) {
  bind.width = width;
  bind.height = height;
  bind.depth = depth;
  // While closed, the format is only stored for the next opening.
  if (display_kind == DISPLAY_CLOSED) return true;
  const std::int32_t previous = display_kind;
  GFXSurface* const output = display_output_surface();
  GFXSurface* const back = display_back_buffer();
  // Only pointers are kept across the deletion, so the palettes have to outlive the surfaces they
  // were set on.
  GFXPalette* const outputPalette = output != nullptr ? output->getPalette() : nullptr;
  GFXPalette* const backPalette = back != nullptr ? back->getPalette() : nullptr;
  if (previous == DISPLAY_FULL_SCREEN) deleteChain();
  deleteWindowSurfaces();
  // Marked closed so that display_change_kind builds the window surface anew, at the new size,
  // before going on to the previous kind.
  display_kind = DISPLAY_CLOSED;
  if (!display_change_kind(previous, false)) {
    // DirectDraw may still be open from before: if the window surface fails, enterFullScreen never
    // runs to close it.
    if (direct_draw_is_open()) leaveDirectDraw();
    return false;
  }
  GFXSurface* const newOutput = previous == DISPLAY_FULL_SCREEN ? chainOutput() : display_window_surface;
  GFXSurface* const newBack = previous == DISPLAY_FULL_SCREEN ? display_full_back : display_window_back;
  if (newOutput != nullptr && outputPalette != nullptr) newOutput->setFullPalette(outputPalette);
  if (newBack != nullptr && backPalette != nullptr) newBack->setFullPalette(backPalette);
  return true;
}

GFXSurface* display_output_surface() {
  switch (display_kind) {
    case DISPLAY_FULL_SCREEN: return chainOutput();
    case DISPLAY_WINDOW: return display_window_surface;
    case DISPLAY_LARGE_WINDOW: return display_large_view;
    default: return nullptr;
  }
}

// What is shown, as opposed to drawn on: chain entry 0, or the large surface with its border
// rather than the view inside.
GFXSurface* display_present_surface() {
  switch (display_kind) {
    case DISPLAY_FULL_SCREEN: return display_flip_chain != nullptr ? display_flip_chain[0] : nullptr;
    case DISPLAY_WINDOW: return display_window_surface;
    case DISPLAY_LARGE_WINDOW: return display_large_surface;
    default: return nullptr;
  }
}

GFXSurface* display_back_buffer() {
  // Null when no back buffers were asked for, and while closed.
  return display_kind == DISPLAY_FULL_SCREEN ? display_full_back : display_window_back;
}
