// View-definition files: loaded from a file and from a volume entry as the
// screens load them, then drawn and driven with events picked from the
// input's first bytes. Errors the file may raise (a negative count, a text
// without its end, a list push, radio or animation naming a missing part)
// end in the application error box, which returns here instead.

#include "fuzz.h"

#include <memory>

#include "gfx_make.h"
#include "ui_controls.h"
#include "ui_driver.h"
#include "ui_event.h"
#include "ui_view.h"
#include "view_writer.h"

namespace {

// The one screen is the fuzzed file. It is loaded inside makeView, after the
// old view's parts are gone: the simulator's build empties the part arena then.
class FuzzManager : public ViewManager {
 public:
  std::string file;
  bool loaded = false;

 protected:
  View* makeView(std::int32_t) override {
    auto view = std::make_unique<View>();
    loaded = view->Load(file.c_str());
    return loaded ? view.release() : nullptr;
  }
};

HeadlessUIHost& host() {
  static HeadlessUIHost* h = [] {
    auto* made = new HeadlessUIHost;
    for (int i = 0; i < 7; ++i) made->addFont(gfxmake::make_font(gfxmake::FontSpec{}));
    made->setPieces(gfxmake::make_piece_array(48, 12, 10, 42));
    set_ui_host(made);
    return made;
  }();
  return *h;
}

void drive(FuzzManager& manager, fuzz::Picker& pick) {
  static const std::uint32_t kKeys[] = {kKeyTab, kKeyShiftTab, kKeyEnter, kKeyEscape, kKeySpace,
                                        kKeyDown, kKeyUp,       kKeyHome,  kKeyEnd,    kKeyDelete};
  for (int i = 0; i < 24; ++i) {
    const std::uint8_t what = pick.byte();
    const std::int32_t x = static_cast<std::int32_t>(pick.word() % 700);
    const std::int32_t y = static_cast<std::int32_t>(pick.word() % 520);
    UIEvent e;
    switch (what % 6) {
      case 0: e = UIEvent::keyDown(kKeys[what / 6 % 10]); break;
      case 1: e = UIEvent::keyUp(kKeySpace); break;
      case 2: e = UIEvent::character(static_cast<char>(' ' + what % 95)); break;
      case 3: e = UIEvent::mouse(kEvLeftDown, x, y); break;
      case 4: e = UIEvent::mouse(kEvLeftUp, x, y); break;
      default: e = UIEvent::mouse(kEvMove, x, y); break;
    }
    (void)manager.handleEvent(e);
    host().idle();
  }
  host().redraw();
}

bool load(std::unique_ptr<View>& view, StreamIO& s, std::uint32_t size) {
  view = std::make_unique<View>();
  return view->LoadFromStream(s, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_app_error_exit([](std::int32_t code) { throw fuzz::Refused{code}; });
  const fuzz::Placed placed = fuzz::place("V_FUZZ.DAT", {data, size});
  FuzzManager manager;
  host().setViewManager(&manager);
  std::unique_ptr<View> fromVolume;
  bool volumeOk = false;
  const bool volumeEnded = !fuzz::catch_exits([&] {
    volumeOk = fuzz::read_entry(placed, [&](StreamIO& s) { return load(fromVolume, s, static_cast<std::uint32_t>(size)); });
  });
  fromVolume.reset();
  manager.file = placed.file;
  const bool fileEnded = !fuzz::catch_exits([&] { manager.ChangeView(1); });
  FUZZ_CHECK(fileEnded == volumeEnded);
  FUZZ_CHECK(manager.loaded == volumeOk);
  if (manager.getView() != nullptr) {
    FUZZ_CHECK(manager.getView()->getRoot() != nullptr);
    fuzz::Picker pick({data, size});
    (void)fuzz::catch_exits([&] { drive(manager, pick); });
  }
  manager.closeView();
  host().setViewManager(nullptr);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  namespace vw = viewwrite;
  vw::Node root = vw::root();
  root.add(vw::label(1, 10, 10, 100, 20, 0, "HELLO"));
  vw::Node& g = root.add(vw::group(2, 0, 40, 300, 200));
  g.add(vw::string_push(3, 10, 10, 60, 16, 50, "GO", 1, 2, vw::kWorking | vw::kDefaultButton));
  g.add(vw::edit(4, 10, 40, 100, 14, 10, 0));
  g.add(vw::list(5, 10, 60, 100, 4, 2, 0, 7, 8));
  g.add(vw::list_push(6, 120, 60, 8, 8, 5, true, 3));
  g.add(vw::toggle(13, 7, 10, 100, 60, 12, 9, "R", 2));
  root.add(vw::frame(19, 0, 0, 200, 100));
  root.add(vw::flic(0, 0, 0, 2));
  seeds.push_back({"screen", vw::write_view(root)});
  seeds.push_back({"empty", vw::write_view(vw::root())});
}
