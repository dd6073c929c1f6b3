// FLC animations: opened as the front end opens its background animation and
// played through a few passes; the decoder run on the same bytes from a
// volume entry gives the same first frame. Faults end in the application
// error box (13 for a bad header, 15 for a bad frame), which returns here.

#include "fuzz.h"

#include <cstring>
#include <memory>

#include "flc_writer.h"
#include "flic.h"
#include "g_bitmap.h"
#include "ui_driver.h"

namespace {

// Made on the first call and kept for the whole process, since the pointer given to set_ui_host
// must stay valid for later inputs.
HeadlessUIHost& host() {
  static HeadlessUIHost* h = [] {
    auto* made = new HeadlessUIHost(64, 48);
    set_ui_host(made);
    return made;
  }();
  return *h;
}

// Decodes only the chunk at header.frame1, into rows packed at the picture's width. ok turns false
// if either the header or the frame is refused, and the pixels count only when it is true.
fuzz::Bytes first_frame(std::span<const std::uint8_t> file, bool& ok) {
  FlicHeader header;
  ok = flic_read_header(file, header);
  if (!ok) return {};
  fuzz::Bytes pixels(static_cast<std::size_t>(header.width) * header.height);
  FlicColours colours;
  std::uint32_t size = 0;
  ok = flic_decode_chunk(file, header.frame1, pixels.data(), header.width, header.width, header.height, colours, size);
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)host();
  // Throwing unwinds out of the player to catch_exits, so a refused file ends one attempt and not
  // the process.
  set_app_error_exit([](std::int32_t code) { throw fuzz::Refused{code}; });
  const fuzz::Placed placed = fuzz::place("FUZZ.FLC", {data, size});
  fuzz::Bytes entry;
  (void)fuzz::read_entry(placed, [&](StreamIO& s) {
    entry.resize(size);
    return size == 0 || s.read(static_cast<std::uint32_t>(size), entry.data());
  });
  // The result of read_entry is dropped because this check covers it. An empty input skips both
  // the read and the compare, so no null pointer reaches memcmp.
  FUZZ_CHECK(entry.size() == size && (size == 0 || std::memcmp(entry.data(), data, size) == 0));
  bool decoded = false;
  const fuzz::Bytes expected = first_frame(entry, decoded);
  std::unique_ptr<Flic> flic;
  const bool opened = fuzz::catch_exits([&] { flic = std::make_unique<Flic>(placed.file, kFlicLoop, 32, 245); });
  // The player must open exactly those files whose header and first frame decode directly.
  FUZZ_CHECK(opened == decoded);
  if (!opened) return 0;
  const GFXBitmap& frame = *flic->getFrame();
  // Compared row by row, because the bitmap may pad its rows while the expected pixels are packed.
  for (std::int32_t y = 0; y < frame.height; ++y) {
    FUZZ_CHECK(std::memcmp(frame.pixelAt(0, y), expected.data() + static_cast<std::size_t>(y) * frame.width,
                           static_cast<std::size_t>(frame.width)) == 0);
  }
  // Three passes and two steps more, so playback goes past the wrap: 3 frames give 11 steps. From
  // 21 frames on (65) the cap of 64 applies.
  const std::int32_t steps = std::min<std::int32_t>(3 * flic->getFrames() + 2, 64);
  (void)fuzz::catch_exits([&] {
    for (std::int32_t i = 0; i < steps; ++i) (void)flic->advance(true);
  });
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  flcwrite::Animation a;
  a.width = 9;
  a.height = 5;
  a.loop = true;
  for (std::uint8_t f = 0; f < 3; ++f) {
    flcwrite::Bytes image(9 * 5);
    // Adding f * 5 shifts the pattern, so successive frames differ and there are changes to
    // encode.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 7 + f * 5) % 40 + 32);
    a.frames.push_back(image);
  }
  // The closing frame repeats the first, which brings a looping animation back to its starting
  // picture.
  a.frames.push_back(a.frames[0]);
  seeds.push_back({"looping", flcwrite::write_animation(a)});
  flcwrite::Bytes raw(9 * 5, 40);
  seeds.push_back({"raw-and-clear", flcwrite::flc_file(2, 9, 5, 10, {flcwrite::frame_chunk({flcwrite::sub_chunk(16, raw)}),
                                                                     flcwrite::frame_chunk({flcwrite::sub_chunk(13, {})})})});
}
