/*
 * Runs the UI without a visible screen and drives it from text scripts. HeadlessUIHost owns the
 * pixels, palette, fonts and flics that views draw with, and its idle() is one turn of update,
 * draw, clock step and command handling. ScreenDriver feeds scripted input through the platform
 * message queue to a window procedure, which passes the translated events to the host's view
 * manager. Script steps then check labels, text, focus, toggles and posted commands, or compare
 * the surface with a stored image. The driven host must also be the one set with set_ui_host,
 * since part lookups go through ui_host().
 */
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "filstrm.h"
#include "flic.h"
#include "g_bitmap.h"
#include "g_font.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui_controls.h"
#include "ui_driver.h"
#include "ui_event.h"
#include "ui_ornaments.h"
#include "ui_view.h"

namespace {

GFXFunctionTable make_table() {
  // The shared plain table is copied first, so adding the dotted rectangle does not change it for
  // other users.
  GFXFunctionTable t = gfx_plain_table;
  using DottedFn = void (*)(GFXSurface*, const IntRect&, std::uint32_t);
  const DottedFn dotted = &draw_dotted_rect;
  // The slot holds an untyped pointer, so whoever calls through it must cast back to exactly the
  // DottedFn signature.
  t.reserved28[0] = reinterpret_cast<void*>(dotted);
  return t;
}

[[nodiscard]] std::unique_ptr<GFXPalette> grey_palette() {
  GFXPaletteEntry entries[256];
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    // Index and brightness are the same number: index 128 becomes the grey 128, 128, 128.
    entries[i] = {v, v, v, 0};
  }
  return std::unique_ptr<GFXPalette>(GFXPalette::create(entries));
}

// Returns null if the new bitmap cannot be created. Pixels and attributes are copied, the palette
// is not.
[[nodiscard]] std::unique_ptr<GFXBitmap> copy_of(const GFXBitmap& b) {
  std::unique_ptr<GFXBitmap> c(GFXBitmap::create(b.width, b.height));
  if (c == nullptr) return nullptr;
  // Rows are copied one at a time through pixelAt, so the two bitmaps need not store their rows
  // with the same spacing.
  for (std::int32_t y = 0; y < b.height; ++y) std::memcpy(c->pixelAt(0, y), b.pixelAt(0, y), static_cast<std::size_t>(b.width));
  // The ownership bit is left out because it describes the source's pixel memory; the copy keeps
  // whatever bit create() gave it.
  c->attributes |= b.attributes & ~kBitmapOwnsPixels;
  return c;
}

}  // namespace

const GFXFunctionTable* ui_function_table() {
  // Built on the first call and kept for the life of the process, so the returned pointer stays
  // valid.
  static const GFXFunctionTable table = make_table();
  return &table;
}

// The surface draws straight into the bitmap held in pixels, so that bitmap must live as long as
// the surface.
HeadlessUIHost::HeadlessUIHost(std::int32_t width, std::int32_t height)
    : pixels(GFXBitmap::create(width, height)), palette(grey_palette()) {
  std::memset(pixels->pixels, 0, static_cast<std::size_t>(pixels->dataSize));
  surface.reset(GFXMemSurface::createOnBitmap(pixels.get()));
  surface->setPalette(palette.get(), 0, 256);
  // Lines and rectangle outlines draw through the rasterizer's span list.
  if (gfx_span_list.base == nullptr) ownsSpans = span_buffer_alloc(3072);
}

HeadlessUIHost::~HeadlessUIHost() {
  // Another host may have been registered since, so the global pointer is cleared only if it still
  // names this one.
  if (ui_host() == this) set_ui_host(nullptr);
  // The span list is shared by the process; it is freed here only if this constructor allocated
  // it.
  if (ownsSpans) span_buffer_free();
}

GFXSurface* HeadlessUIHost::getSurface() { return surface.get(); }

GFXFont* HeadlessUIHost::getFont(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(fonts.size()) ? fonts[static_cast<std::size_t>(index)].get() : nullptr;
}

// Gives null when no pieces are set or the index is out of range.
GFXBitmap* HeadlessUIHost::getPiece(std::int32_t index) {
  if (pieces == nullptr || index < 0 || index >= pieces->count) return nullptr;
  return pieces->getBitmap(index);
}

Flic* HeadlessUIHost::getFlic(std::int32_t slot) {
  return slot >= 0 && slot < 5 ? flics[slot].get() : nullptr;
}

// Only the latest command waits for idle(), while the log keeps each one. Posting 7 and then 9
// within one turn handles 9 alone, but commands holds both.
void HeadlessUIHost::setCommand(std::int32_t command) {
  pendingCommand = command;
  commands.push_back(command);
}

// Each call makes a fresh copy that the caller must delete; the stored bitmap stays with the host.
// Null means that no look was set or the copy failed.
GFXBitmap* HeadlessUIHost::loadDisabledLook() { return grey != nullptr ? copy_of(*grey).release() : nullptr; }

void HeadlessUIHost::addFont(std::unique_ptr<GFXFont> font) { fonts.push_back(std::move(font)); }

// Stops at the first font that fails to load and keeps the ones already added. Fonts are numbered
// in the order of adding, after those already present.
bool HeadlessUIHost::loadFonts(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::unique_ptr<GFXFont> f(GFXFont::load(name));
    if (f == nullptr) return false;
    fonts.push_back(std::move(f));
  }
  return true;
}

void HeadlessUIHost::setPieces(std::unique_ptr<GFXBitmapArray> array) { pieces = std::move(array); }

void HeadlessUIHost::setPalette(std::unique_ptr<GFXPalette> p) {
  palette = std::move(p);
  // The surface has to be given the new palette at once, because the assignment above destroyed
  // the one it was set up with.
  surface->setPalette(palette.get(), 0, 256);
}

void HeadlessUIHost::setFlic(std::int32_t slot, std::unique_ptr<Flic> flic) {
  // A flic offered for a slot outside 0 to 4 is destroyed on return, as is one that gets replaced.
  if (slot >= 0 && slot < 5) flics[slot] = std::move(flic);
}

void HeadlessUIHost::setDisabledLook(std::unique_ptr<GFXBitmap> g) { grey = std::move(g); }

void HeadlessUIHost::drawView(bool force) {
  if (manager == nullptr) return;
  // The function table is global to memory surfaces, so it is swapped in for this draw only and
  // the previous one is put back afterwards.
  const GFXFunctionTable* previous = GFXMemSurface::setFunctionTable(ui_function_table());
  surface->lock();
  manager->draw(force);
  surface->unlock();
  (void)GFXMemSurface::setFunctionTable(previous);
}

// Drawing comes before command handling, so a view changed by a command first appears on the next
// turn or redraw. The clock moves by stepMs per turn and not with real time, which keeps runs
// repeatable.
void HeadlessUIHost::idle() {
  if (manager != nullptr) manager->update();
  drawView(false);
  clockMs += stepMs;
  if (pendingCommand != 0 && manager != nullptr) {
    const std::int32_t command = pendingCommand;
    // Cleared before the handler runs, so a command posted from inside the handler survives until
    // the next turn. Zero stands for no command.
    pendingCommand = 0;
    manager->handleCommand(command);
  }
}

void HeadlessUIHost::redraw() { drawView(true); }

// Copies the surface into a temporary bitmap and writes that as BMP; false if the bitmap cannot be
// created or saved.
bool save_surface_bmp(GFXSurface& s, const GFXPalette* palette, const std::string& path) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(s.getWidth(), s.getHeight()));
  if (b == nullptr) return false;
  s.lock();
  for (std::int32_t y = 0; y < s.getHeight(); ++y) std::memcpy(b->pixelAt(0, y), s.getAddress(0, y), static_cast<std::size_t>(s.getWidth()));
  s.unlock();
  if (palette != nullptr) {
    GFXPaletteEntry entries[256];
    palette->getEntries(entries);
    // The bitmap gets a palette object of its own, built from the copied entries, and does not
    // share the caller's.
    b->palette = GFXPalette::create(entries);
  }
  return b->save(path, kWriteBMP);
}

// Returns true if the surface matches the image at path. Otherwise it fills why and writes the
// actual picture to outDir, plus a difference picture when the sizes agree.
bool compare_with_golden(GFXSurface& s, const GFXPalette* palette, const std::string& path, const std::string& outDir,
                         std::string& why) {
  const char* update = std::getenv("IRONVALE_UPDATE_GOLDENS");
  // In update mode the surface replaces the stored image and nothing is compared.
  if (update != nullptr && std::strcmp(update, "1") == 0) {
    if (save_surface_bmp(s, palette, path)) return true;
    why = path + ": cannot write the golden image";
    return false;
  }
  std::unique_ptr<GFXBitmap> golden(GFXBitmap::load(path));
  // Cuts off the directory and a four-character extension: for "g/menu.bmp" the slash is at 1 and
  // the size is 10, so 4 characters from position 2 give "menu".
  const std::string stem = outDir + "/" + path.substr(path.find_last_of('/') + 1, path.size() - path.find_last_of('/') - 5);
  // The sizes must be checked before the pixel loop, which walks the surface's dimensions in both
  // images.
  if (golden == nullptr || golden->width != s.getWidth() || golden->height != s.getHeight()) {
    (void)save_surface_bmp(s, palette, stem + ".actual.bmp");
    why = path + ": no stored image of this size (IRONVALE_UPDATE_GOLDENS=1 writes it); actual in " + stem + ".actual.bmp";
    return false;
  }
  std::unique_ptr<GFXMemSurface> diff(GFXMemSurface::create(s.getWidth(), s.getHeight()));
  std::int64_t differing = 0;
  s.lock();
  diff->lock();
  for (std::int32_t y = 0; y < s.getHeight(); ++y) {
    for (std::int32_t x = 0; x < s.getWidth(); ++x) {
      // Palette indices are compared, not colours, so a change of palette alone goes unnoticed.
      // The difference picture gets 255 where the indices differ and 0 elsewhere.
      const bool same = *s.getAddress(x, y) == *golden->pixelAt(x, y);
      *diff->getAddress(x, y) = same ? 0 : 255;
      differing += same ? 0 : 1;
    }
  }
  diff->unlock();
  s.unlock();
  if (differing == 0) return true;
  (void)save_surface_bmp(s, palette, stem + ".actual.bmp");
  (void)save_surface_bmp(*diff, nullptr, stem + ".diff.bmp");
  why = path + ": " + std::to_string(differing) + " pixels differ; see " + stem + ".actual.bmp and " + stem + ".diff.bmp";
  return false;
}

// ---- the driver ------------------------------------------------------------------------

namespace {

constexpr const char* kDriverClass = "UIDriverClass";
// The window procedure is a free function, so it reaches the host through this pointer. The latest
// ScreenDriver constructed sets it.
HeadlessUIHost* g_driven = nullptr;

platform::LRESULT driver_procedure(platform::HWND window, std::uint32_t message, platform::WPARAM wparam,
                                   platform::LPARAM lparam) {
  UIEvent event;
  if (g_driven != nullptr && event.translate(message, wparam, lparam)) {
    if (ViewManager* m = g_driven->getViewManager()) (void)m->handleEvent(event);
    // A translated message counts as dealt with even if no view handled the event; only the others
    // go to the default procedure.
    return 0;
  }
  return platform::def_window_proc(window, message, wparam, lparam);
}

[[nodiscard]] platform::HWND driver_window() {
  static platform::HWND window = 0;
  // The same window serves one driver after another and is created again only if it has been
  // destroyed.
  if (window != 0 && platform::is_window(window)) return window;
  (void)platform::register_window_class(kDriverClass, &driver_procedure, 0);
  window = platform::create_window(kDriverClass, "Ironvale", platform::WS_CAPTION, {0, 0, 640, 480}, 0);
  return window;
}

struct KeyName {
  const char* name;
  std::uint16_t vk;
};
constexpr KeyName kKeys[] = {
    {"TAB", platform::VK_TAB},       {"ENTER", platform::VK_RETURN}, {"ESC", platform::VK_ESCAPE},
    {"SPACE", platform::VK_SPACE},   {"UP", platform::VK_UP},        {"DOWN", platform::VK_DOWN},
    {"LEFT", platform::VK_LEFT},     {"RIGHT", platform::VK_RIGHT},  {"HOME", platform::VK_HOME},
    {"END", platform::VK_END},       {"DELETE", platform::VK_DELETE}, {"BACKSPACE", platform::VK_BACK},
    {"PGUP", platform::VK_PRIOR},    {"PGDN", platform::VK_NEXT},
};

// Accepts a table name with or without the VK_ prefix, such as "TAB" or "VK_TAB", and F1 to F12.
// On failure vk is left as it was.
[[nodiscard]] bool key_code(const std::string& name, std::uint16_t& vk) {
  for (const KeyName& k : kKeys) {
    if (name == k.name || name == std::string("VK_") + k.name) {
      vk = k.vk;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) {
      // Counts on the function key codes being consecutive: "F10" gives VK_F1 + 9.
      vk = static_cast<std::uint16_t>(platform::VK_F1 + n - 1);
      return true;
    }
  }
  return false;
}

// Depth-first with origins: the absolute rectangle of the first part of that id.
bool find_rect(const GroupPart& g, std::int32_t ox, std::int32_t oy, std::int32_t id, std::int32_t& x, std::int32_t& y,
               std::int32_t& w, std::int32_t& h) {
  for (std::int32_t i = 0; i < g.getCount(); ++i) {
    const Part* p = g.child(i);
    if (p->getId() == id) {
      // A part's position is relative to its group. With the root at 10,20, a group in it at 5,5
      // and a part in that at 2,3, the result is 17,28.
      x = ox + g.x + p->x;
      y = oy + g.y + p->y;
      w = p->width;
      h = p->height;
      return true;
    }
    // A group's own id is tested before its children, and siblings after it are tried only if
    // nothing inside it matches.
    if (p->isKindOf(kGroupPart) && find_rect(*static_cast<const GroupPart*>(p), ox + g.x, oy + g.y, id, x, y, w, h)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Looks in the current view of the registered host. The outputs are written only when the result
// is true.
bool ui_part_rect(std::int32_t id, std::int32_t& x, std::int32_t& y, std::int32_t& w, std::int32_t& h) {
  UIHost* host = ui_host();
  ViewManager* m = host != nullptr ? host->getViewManager() : nullptr;
  const GroupPart* root = m != nullptr && m->getView() != nullptr ? m->getView()->getRoot() : nullptr;
  if (root == nullptr) return false;
  // find_rect tests only children, so the root is tested here. Id 0 never selects the root.
  if (root->getId() == id && id != 0) {
    x = root->x;
    y = root->y;
    w = root->width;
    h = root->height;
    return true;
  }
  return find_rect(*root, 0, 0, id, x, y, w, h);
}

ScreenDriver::ScreenDriver(HeadlessUIHost& h) : host(h) {
  g_driven = &host;
  (void)driver_window();
  (void)platform::set_focus(driver_window());
  // Commands logged before this driver existed are skipped, so expect_command sees only later
  // ones.
  commandsSeen = host.commands.size();
}

ScreenDriver::~ScreenDriver() {
  // Messages still queued are delivered while g_driven is set, so they reach this host.
  pump();
  if (g_driven == &host) g_driven = nullptr;
}

void ScreenDriver::pump() {
  platform::Message m;
  while (platform::peek_message(m, true)) {
    // A quit message is dropped and the loop goes on, so one does not leave later messages in the
    // queue.
    if (m.message == platform::WM_QUIT) continue;
    (void)platform::dispatch_message(m);
  }
}

// Each event is dispatched before the next one is queued, with shift held around the whole key
// press.
void ScreenDriver::key(std::uint16_t vk, bool shift) {
  using platform::InputKind;
  const std::uint64_t now = platform::clock_frame_number();
  const auto send = [&](InputKind kind, std::int32_t a) {
    platform::script_input(platform::InputEvent{now, kind, a, 0});
    pump();
  };
  if (shift) send(InputKind::key_down, platform::VK_SHIFT);
  send(InputKind::key_down, vk);
  send(InputKind::key_up, vk);
  if (shift) send(InputKind::key_up, platform::VK_SHIFT);
}

void ScreenDriver::type(std::string_view text) {
  for (const char c : text) {
    platform::script_input(platform::InputEvent{platform::clock_frame_number(), platform::InputKind::text,
                                                static_cast<unsigned char>(c), 0});
    pump();
  }
}

// The pointer event must come first: it alone carries x and y, while the button events are given 0
// and 1.
void ScreenDriver::click(std::int32_t x, std::int32_t y) {
  using platform::InputKind;
  const std::uint64_t now = platform::clock_frame_number();
  for (const platform::InputEvent& e : {platform::InputEvent{now, InputKind::pointer, x, y},
                                        platform::InputEvent{now, InputKind::button_down, 0, 1},
                                        platform::InputEvent{now, InputKind::button_up, 0, 1}}) {
    platform::script_input(e);
    pump();
  }
}

bool ScreenDriver::clickPart(std::int32_t id) {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ui_part_rect(id, x, y, w, h)) return false;
  // Aims at the middle, rounded down: a part at x 100 with width 25 is clicked at 112.
  click(x + w / 2, y + h / 2);
  return true;
}

void ScreenDriver::turns(std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) host.idle();
}

// Runs one script line, a verb followed by its arguments, and returns false with the reason in why
// if it fails.
bool ScreenDriver::step(std::string_view lineText, std::string& why) {
  std::istringstream in{std::string(lineText)};
  std::string verb;
  in >> verb;
  // Takes what is left of the line after the arguments already read. Leading spaces are dropped
  // but trailing ones are kept, so they count in text comparisons.
  const auto rest = [&]() {
    std::string r;
    std::getline(in, r);
    const std::size_t first = r.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : r.substr(first);
  };
  // Blank lines and lines starting with # pass without doing anything.
  if (verb.empty() || verb[0] == '#') return true;
  if (verb == "turns") {
    std::int32_t n = 0;
    in >> n;
    turns(n);
    return true;
  }
  if (verb == "key") {
    std::string name, modifier;
    in >> name >> modifier;
    std::uint16_t vk = 0;
    if (!key_code(name, vk)) {
      why = "unknown key " + name;
      return false;
    }
    key(vk, modifier == "shift");
    return true;
  }
  if (verb == "char") {
    type(rest());
    return true;
  }
  if (verb == "click") {
    std::int32_t x = 0, y = 0;
    in >> x >> y;
    click(x, y);
    return true;
  }
  if (verb == "click_part") {
    std::int32_t id = 0;
    in >> id;
    if (clickPart(id)) return true;
    why = "no part " + std::to_string(id);
    return false;
  }
  if (verb == "expect_label" || verb == "expect_text") {
    std::int32_t id = 0;
    in >> id;
    const std::string want = rest();
    std::string got;
    if (verb == "expect_label") {
      const auto* label = static_cast<LabelOrnament*>(ui_find_part(id, kLabelOrnament));
      if (label == nullptr) {
        why = "no label " + std::to_string(id);
        return false;
      }
      // A label without text compares as an empty string.
      got = label->getText() != nullptr ? label->getText() : "";
    } else {
      const auto* edit = static_cast<EditControl*>(ui_find_part(id, kEditControl));
      if (edit == nullptr) {
        why = "no edit control " + std::to_string(id);
        return false;
      }
      got = edit->text();
    }
    if (got == want) return true;
    why = verb + " " + std::to_string(id) + ": \"" + got + "\", expected \"" + want + "\"";
    return false;
  }
  if (verb == "expect_command" || verb == "expect_no_command") {
    const bool none = verb == "expect_no_command";
    std::int32_t want = 0;
    if (!none) in >> want;
    // commandsSeen is a read position in the host's log. With 7 and 9 logged, expect_command 7
    // passes and moves on, after which expect_no_command fails because of 9 and leaves the
    // position alone.
    const bool have = commandsSeen < host.commands.size();
    const std::int32_t got = have ? host.commands[commandsSeen] : 0;
    if (none) {
      if (!have) return true;
      why = "command " + std::to_string(got) + " posted, expected none";
      return false;
    }
    // The command is used up even on a mismatch, so the next expectation looks at the one after
    // it.
    if (have) ++commandsSeen;
    if (have && got == want) return true;
    why = "expected command " + std::to_string(want) + (have ? ", got " + std::to_string(got) : ", none posted");
    return false;
  }
  if (verb == "expect_focus") {
    std::int32_t id = 0;
    in >> id;
    const ControlPart* focus = ui_focused_control();
    if (focus != nullptr && focus->getId() == id) return true;
    why = "focus on " + (focus != nullptr ? std::to_string(focus->getId()) : std::string("nothing")) + ", expected " +
          std::to_string(id);
    return false;
  }
  if (verb == "expect_toggle") {
    std::int32_t id = 0, state = 0;
    in >> id >> state;
    ViewManager* m = host.getViewManager();
    // With no view to ask, -1 is reported as the state.
    const std::int32_t got = m != nullptr && m->getView() != nullptr ? m->getView()->getToggleState(id) : -1;
    if (got == state) return true;
    why = "toggle " + std::to_string(id) + " is " + std::to_string(got) + ", expected " + std::to_string(state);
    return false;
  }
  if (verb == "shot") {
    std::string name;
    in >> name;
    // The surface is compared as it stands. Nothing is drawn here, so a script needs a turn first
    // for recent input to show.
    return compare_with_golden(*host.getSurface(), host.getPalette(), goldenDir + "/" + name + ".bmp", outDir, why);
  }
  why = "unknown step " + verb;
  return false;
}

// Goes on after a failed step and appends each failure to why with its line number, counted from
// 1.
bool ScreenDriver::run(std::string_view script, std::string& why) {
  bool good = true;
  std::size_t lineNo = 0;
  std::size_t start = 0;
  // The comparison includes the end, so a script ending in a newline runs one last empty line,
  // which passes.
  while (start <= script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    ++lineNo;
    std::string failure;
    if (!step(script.substr(start, end - start), failure)) {
      why += "line " + std::to_string(lineNo) + ": " + failure + "\n";
      good = false;
    }
    start = end + 1;
  }
  return good;
}
