// Captures of the presented picture, written through the bitmap writer.
#include <cstdio>
#include <string>

#include "filstrm.h"
#include "g_bitmap.h"
#include "g_dispmgr.h"
#include "g_pal.h"

namespace {

// Writes presented frames as numbered 8-bit bitmaps. The setting comes from the environment on
// first use unless display_set_capture chose one earlier, and one shared counter serves as both
// file number and limit. The numbered captures go through display_write_capture, which wraps the
// frame's memory in a bitmap instead of copying it.
struct CaptureState {
  bool chosen = false;
  platform::CaptureSetting setting;
  std::int32_t written = 0;
};

CaptureState capture;

const platform::CaptureSetting& setting() {
  if (!capture.chosen) {
    capture.setting = platform::capture_setting_from_environment();
    capture.chosen = true;
  }
  return capture.setting;
}

}  // namespace

void display_set_capture(const platform::CaptureSetting& s) {
  capture.setting = s;
  capture.chosen = true;
  // Numbering starts again at 0, so earlier files of the same directory can be written over.
  capture.written = 0;
}

void display_capture_presented() {
  const platform::CaptureSetting& s = setting();
  // A frame count of 0 sets no limit.
  if (!s.on || (s.frames > 0 && capture.written >= s.frames)) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05d.bmp", static_cast<int>(capture.written));
  // Counted before the write, so a failed write still uses up its number.
  ++capture.written;
  (void)display_write_capture(s.directory + name);
}

std::int32_t display_captures_written() { return capture.written; }

bool display_write_capture(std::string_view path) {
  const platform::PresentedFrame& frame = platform::presented_frame();
  if (frame.presents == 0 || frame.pixels.size() != static_cast<std::size_t>(platform::CLIENT_WIDTH * platform::CLIENT_HEIGHT)) {
    return false;
  }
  auto* colours = new GFXPalette;
  for (std::size_t i = 0; i < 256; ++i) {
    // The frame's palette is packed three bytes to a colour: colour 2 starts at byte 6.
    colours->entries[i] = GFXPaletteEntry{frame.palette[i * 3], frame.palette[i * 3 + 1], frame.palette[i * 3 + 2], 0};
  }
  // A view of the frame: the bitmap owns the palette, never the pixels.
  GFXBitmap view;
  view.width = platform::CLIENT_WIDTH;
  view.height = platform::CLIENT_HEIGHT;
  view.stride = platform::CLIENT_WIDTH;
  view.depth = 8;
  view.dataSize = view.width * view.height;
  view.pixels = const_cast<std::uint8_t*>(frame.pixels.data());
  view.palette = colours;
  FileWStream out;
  const bool ok = out.create(path) && view.writeBMP(out);
  out.close();
  view.pixels = nullptr;
  return ok;
}
