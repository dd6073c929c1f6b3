// viewtool: shows what a view-definition file holds.
//
//   viewtool list VIEW                 the part tree, one part a line
//   viewtool render VIEW OUT.bmp [--data DIR] [--sim]
//                                      the screen drawn as an 8-bit BMP, with
//                                      the fonts, pieces, palette and animation
//                                      of DIR (default: the view's folder)

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flic.h"
#include "g_bitmap.h"
#include "g_font.h"
#include "g_pal.h"
#include "platform/files.h"
#include "ui_controls.h"
#include "ui_driver.h"
#include "ui_ornaments.h"
#include "ui_push.h"
#include "ui_view.h"

namespace {

namespace fs = std::filesystem;

// Loads one view file and either prints its tree of parts or draws it through a headless user
// interface host into a bitmap. Both commands go through load_view, which turns the application's
// fatal error exit into an exception and then into a message. Rendering works from inside the data
// folder, so the host's fonts, pieces, palette and animation are opened by bare file name. Missing
// fonts or pieces only produce a warning, while a view that does not load ends the command.
constexpr const char* kUsage =
    "usage: viewtool list VIEW\n"
    "       viewtool render VIEW OUT.bmp [--data DIR] [--sim]\n"
    "list prints the part tree of a view file; render draws the screen into an\n"
    "8-bit BMP with the fonts, pieces.zba, reserved.pal and backgrnd.flc of DIR\n"
    "(default: the view's folder); --sim takes the simulator's six fonts.\n";

// The order matters: the simulator takes the first six, so the font that only the front end loads
// must stay last.
constexpr const char* kShellFonts[] = {"digital.zft", "push_dn.zft", "push_red.zft", "push_up.zft",
                                       "title_lg.zft", "title_sm.zft", "bold.zft"};

// Thrown from the error exit hook to carry the code out to load_view or render, where it becomes a
// message instead of ending the program.
struct AppErrorRaised {
  std::int32_t code;
};

int misuse(const std::string& why) {
  std::fprintf(stderr, "viewtool: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "viewtool: %s\n", why.c_str());
  return 1;
}

// The tag is the index into the table, so the names must stay in tag order, with "?" holding the
// place of 9. The limit of 22 is the last index and has to grow with the table.
const char* class_name(std::int32_t tag) {
  static const char* const kNames[] = {"Part",        "Group",      "Control",    "Edit",       "List",
                                       "Push",        "BitmapPush", "ListPush",   "StringPush", "?",
                                       "Toggle",      "BitmapToggle", "Check",    "Radio",      "Ornament",
                                       "Background",  "Bitmap",     "Flic",       "FrameDivider", "FrameDouble",
                                       "FrameSingle", "FrameText",  "Label"};
  return tag >= 0 && tag <= 22 ? kNames[tag] : "?";
}

// The part's type tag decides which class it is cast to, and static_cast does not check that, so a
// case may only name tags whose objects really are of that class. Texts formatted through the
// buffer are cut at 255 characters; the ornament cases build strings and have no such limit. Kinds
// without extra data give an empty string.
std::string details(const Part& p) {
  char buffer[256];
  switch (p.typeTag()) {
    case kEditControl: {
      const auto& e = static_cast<const EditControl&>(p);
      std::snprintf(buffer, sizeof buffer, " maxLength %d font %u", e.maxLength, e.font);
      return buffer;
    }
    case kListControl: {
      const auto& l = static_cast<const ListControl&>(p);
      std::snprintf(buffer, sizeof buffer, " capacity %d rows %d font %u select %d repeat %d", l.capacity, l.rows, l.font,
                    l.selectCommand, l.repeatCommand);
      return buffer;
    }
    case kPushControl:
    case kBitmapPush:
    case kTogglePush:
    case kBitmapToggle:
      std::snprintf(buffer, sizeof buffer, " command %d", static_cast<const PushControl&>(p).command);
      return buffer;
    case kListPush:
      std::snprintf(buffer, sizeof buffer, " command %d list %d", static_cast<const ListPush&>(p).command,
                    static_cast<const ListPush&>(p).listId);
      return buffer;
    case kStringPush:
      std::snprintf(buffer, sizeof buffer, " command %d \"%s\"", static_cast<const StringPush&>(p).command,
                    static_cast<const StringPush&>(p).caption.c_str());
      return buffer;
    case kCheckToggle:
    case kRadioToggle:
      std::snprintf(buffer, sizeof buffer, " command %d \"%s\"", static_cast<const CaptionToggle&>(p).command,
                    static_cast<const CaptionToggle&>(p).caption.c_str());
      return buffer;
    case kBackgroundOrnament: return " \"" + static_cast<const BackgroundOrnament&>(p).getFileName() + "\"";
    case kBitmapOrnament: return " piece " + std::to_string(static_cast<const BitmapOrnament&>(p).piece);
    case kFlicOrnament: return " slot " + std::to_string(static_cast<const FlicOrnament&>(p).slot);
    case kLabelOrnament: {
      const auto& l = static_cast<const LabelOrnament&>(p);
      // A label without text prints as an empty pair of quotes, since a null pointer cannot be
      // appended to a string.
      return " font " + std::to_string(l.font) + " \"" + (l.getText() != nullptr ? l.getText() : "") + "\"";
    }
    default: return {};
  }
}

void print_part(const Part& p, std::int32_t depth) {
  // The width argument pads an empty string, which makes the indent: a part at depth 2 starts
  // after four spaces.
  std::printf("%*s%s id %d group %d at %d,%d size %dx%d flags 0x%04x%s\n", 2 * depth, "", class_name(p.typeTag()),
              p.getId(), p.getGroupId(), p.x, p.y, p.width, p.height, p.getFlags(), details(p).c_str());
  // Only groups have children. They are printed in index order, directly under their parent, so
  // the output is a preorder walk of the tree.
  if (!p.isKindOf(kGroupPart)) return;
  const auto& g = static_cast<const GroupPart&>(p);
  for (std::int32_t i = 0; i < g.getCount(); ++i) print_part(*g.child(i), depth + 1);
}

// Loads a view, turning the error box's end into a message.
bool load_view(View& view, const std::string& path, std::string& why) {
  // The hook has to be in place before Load, since a bad view can raise an application error as
  // well as return false. It stays installed after this call.
  set_app_error_exit([](std::int32_t code) { throw AppErrorRaised{code}; });
  try {
    if (view.Load(path.c_str())) return true;
    why = path + ": not a view file, or cut short, or a part's record is bad";
  } catch (const AppErrorRaised& e) {
    const std::string text = app_error_text(e.code);
    // Keeps the last line of the error text. Without a line break rfind returns npos, and npos + 1
    // wraps to 0, so the whole text is used.
    why = path + ": error " + std::to_string(e.code) + " (" + text.substr(text.rfind('\n') + 1) + ")";
  }
  return false;
}

int list(const std::string& path) {
  if (!fs::is_regular_file(path)) return fail(path + ": no such file");
  View view;
  std::string why;
  if (!load_view(view, path, why)) return fail(why);
  print_part(*view.getRoot(), 0);
  return 0;
}

// Serves the same file for whatever view number it is asked for. The file must be set before the
// first view change; when loading fails, makeView returns null and the reason stays in why for
// render to report.
class OneViewManager : public ViewManager {
 public:
  std::string file;
  std::string why;

 protected:
  View* makeView(std::int32_t) override {
    auto view = std::make_unique<View>();
    // The view is released to the caller only after a successful load; otherwise the unique_ptr
    // deletes it.
    return load_view(*view, file, why) ? view.release() : nullptr;
  }
};

int render(const std::string& viewPath, const std::string& outPath, const std::string& dataDir, bool sim) {
  if (!fs::is_regular_file(viewPath)) return fail(viewPath + ": no such file");
  if (!fs::is_directory(dataDir)) return fail(dataDir + ": no such folder");
  // Both paths are made absolute before the change of folder below; a relative one would
  // afterwards be looked up inside the data folder.
  const std::string view = fs::absolute(viewPath).string();
  const std::string out = fs::absolute(outPath).string();
  if (platform::set_current_directory(fs::absolute(dataDir).string()) != platform::FILE_OK) {
    return fail(dataDir + ": cannot enter the folder");
  }
  HeadlessUIHost host;
  set_ui_host(&host);
  const std::int32_t fonts = sim ? 6 : 7;
  // addFont is given no index, so loading stops at the first missing font instead of letting later
  // ones move up into its place.
  for (std::int32_t i = 0; i < fonts; ++i) {
    std::unique_ptr<GFXFont> f(GFXFont::load(kShellFonts[i]));
    if (f == nullptr) {
      std::fprintf(stderr, "viewtool: %s: font %s missing; texts in it are not drawn\n", dataDir.c_str(), kShellFonts[i]);
      break;
    }
    host.addFont(std::move(f));
  }
  if (std::unique_ptr<GFXBitmapArray> pieces(GFXBitmapArray::load("pieces.zba")); pieces != nullptr) {
    host.setPieces(std::move(pieces));
  } else {
    std::fprintf(stderr, "viewtool: %s: pieces.zba missing; frames and buttons lack their pieces\n", dataDir.c_str());
  }
  // A missing palette gives no warning, and the host keeps the palette it has.
  if (std::unique_ptr<GFXPalette> palette(GFXPalette::load("reserved.pal")); palette != nullptr) {
    host.setPalette(std::move(palette));
  }
  // Needed here although load_view installs the same hook: opening the animation comes before the
  // view is loaded and may raise an error too.
  set_app_error_exit([](std::int32_t code) { throw AppErrorRaised{code}; });
  try {
    if (!sim && platform::file_exists("backgrnd.flc")) {
      host.setFlic(0, std::make_unique<Flic>("backgrnd.flc", kFlicLoop, 32, 245));
    }
    OneViewManager manager;
    manager.file = view;
    host.setViewManager(&manager);
    // The number is arbitrary because makeView ignores it. A null view afterwards means that
    // loading failed.
    manager.ChangeView(0);
    if (manager.getView() == nullptr) return fail(manager.why);
    host.redraw();
    // The manager is local to this block and the host outlives it, so the host must let go of the
    // pointer first.
    host.setViewManager(nullptr);
  } catch (const AppErrorRaised& e) {
    return fail(viewPath + ": drawing raised error " + std::to_string(e.code));
  }
  if (!save_surface_bmp(*host.getSurface(), host.getPalette(), out)) return fail(outPath + ": cannot write the picture");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string dataDir;
  bool sim = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--sim") {
      sim = true;
    } else if (a == "--data") {
      if (i + 1 >= argc) return misuse("--data needs a folder");
      dataDir = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return misuse("unknown option " + std::string(a));
    } else {
      words.emplace_back(a);
    }
  }
  if (words.empty()) return misuse("no command");
  if (words[0] == "list") {
    // The options belong to render, so giving them to list is reported rather than ignored.
    if (words.size() != 2 || sim || !dataDir.empty()) return misuse("list takes one view file and no options");
    return list(words[1]);
  }
  if (words[0] == "render") {
    if (words.size() != 3) return misuse("render takes a view file and an output file");
    // Defaults to the view's own folder: "data/menu.x" gives "data", and a bare "menu.x" has no
    // parent path and gives ".".
    if (dataDir.empty()) dataDir = fs::path(words[1]).parent_path().empty() ? "." : fs::path(words[1]).parent_path().string();
    return render(words[1], words[2], dataDir, sim);
  }
  return misuse("unknown command " + words[0]);
}
