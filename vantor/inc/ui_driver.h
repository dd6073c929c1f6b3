#pragma once
// Running screens without a program: a host over a memory surface with a
// virtual clock that records the commands posted, a driver that feeds
// scripted input through the platform's message queue (so translation runs
// as in the programs) and checks labels, commands and pictures, and the
// comparison of a picture with a stored image.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui_host.h"

class GFXBitmapArray;
class GFXMemSurface;
class GFXSurface;
class ViewManager;
struct GFXFunctionTable;

// The plain drawing table with the dotted focus rectangle as entry 28.
[[nodiscard]] const GFXFunctionTable* ui_function_table();

class HeadlessUIHost : public UIHost {
 public:
  // A width x height surface drawn through ui_function_table, a grey palette.
  HeadlessUIHost(std::int32_t width = 640, std::int32_t height = 480);
  ~HeadlessUIHost() override;

  GFXSurface* getSurface() override;
  GFXPalette* getPalette() override { return palette.get(); }
  GFXFont* getFont(std::int32_t index) override;
  GFXBitmap* getPiece(std::int32_t index) override;
  Flic* getFlic(std::int32_t slot) override;
  std::int32_t getFlicAreaWidth() override { return flicAreaWidth; }
  std::int32_t getFlicAreaHeight() override { return flicAreaHeight; }
  std::uint32_t elapsedTime() override { return clockMs; }
  void setCommand(std::int32_t command) override;
  ViewManager* getViewManager() override { return manager; }
  void playClick() override { ++clicks; }
  void openHelp() override { ++helpRequests; }
  GFXBitmap* loadDisabledLook() override;

  // Takes a font over (appended as the next index).
  void addFont(std::unique_ptr<GFXFont> font);
  // Loads fonts by file name in order; false at the first that fails.
  bool loadFonts(const std::vector<std::string>& names);
  void setPieces(std::unique_ptr<GFXBitmapArray> array);
  void setPalette(std::unique_ptr<GFXPalette> p);
  void setFlic(std::int32_t slot, std::unique_ptr<Flic> flic);
  // A copy of it is handed out for each disabled draw.
  void setDisabledLook(std::unique_ptr<GFXBitmap> grey);
  void setViewManager(ViewManager* m) { manager = m; }

  // One loop turn: the view's tick, an unforced draw, then the pending
  // command to the view manager; the clock moves on by stepMs.
  void idle();
  // A forced draw of the whole view.
  void redraw();

  std::uint32_t clockMs = 0;
  std::uint32_t stepMs = 10;
  std::int32_t flicAreaWidth = 640;
  std::int32_t flicAreaHeight = 480;
  std::int32_t pendingCommand = 0;
  std::vector<std::int32_t> commands;  // every command posted, in order
  std::int32_t clicks = 0;
  std::int32_t helpRequests = 0;

 private:
  void drawView(bool force);

  std::unique_ptr<GFXBitmap> pixels;
  std::unique_ptr<GFXMemSurface> surface;
  std::unique_ptr<GFXPalette> palette;
  std::vector<std::unique_ptr<GFXFont>> fonts;
  std::unique_ptr<GFXBitmapArray> pieces;
  std::unique_ptr<Flic> flics[5];
  std::unique_ptr<GFXBitmap> grey;
  ViewManager* manager = nullptr;
  bool ownsSpans = false;
};

// Compares the surface's index bytes with the stored 8-bit image at path.
// On a mismatch writes "<stem>.actual.bmp" and "<stem>.diff.bmp" (255 where
// the pixels differ) into outDir and says where; IRONVALE_UPDATE_GOLDENS=1
// rewrites the stored image instead.
bool compare_with_golden(GFXSurface& surface, const GFXPalette* palette, const std::string& path,
                         const std::string& outDir, std::string& why);

// Writes the surface and a palette as an 8-bit BMP.
bool save_surface_bmp(GFXSurface& surface, const GFXPalette* palette, const std::string& path);

// Drives the current screen of a host through a headless main window. Script
// lines ('#' comments):
//   turns N | key NAME [shift] | char TEXT | click X Y | click_part ID
//   expect_label ID TEXT | expect_text ID TEXT (edit control)
//   expect_command N (the next command posted since the last check) | expect_no_command
//   expect_focus ID | expect_toggle ID STATE | shot NAME (golden goldenDir/NAME.bmp)
// Key names: TAB ENTER ESC SPACE UP DOWN LEFT RIGHT HOME END DELETE BACKSPACE PGUP PGDN, F1-F12.
class ScreenDriver {
 public:
  // Makes the headless main window (once per process) and routes its messages to the host's view manager.
  explicit ScreenDriver(HeadlessUIHost& host);
  ~ScreenDriver();

  // Runs every line; false with the failures listed in why (line numbers included).
  bool run(std::string_view script, std::string& why);

  void key(std::uint16_t virtualKey, bool shift = false);
  void type(std::string_view text);
  void click(std::int32_t x, std::int32_t y);
  // The centre of the part's absolute rectangle; false when the screen has no such part.
  bool clickPart(std::int32_t id);
  void turns(std::int32_t n);

  std::string goldenDir;
  std::string outDir = ".";

 private:
  bool step(std::string_view line, std::string& why);
  void pump();

  HeadlessUIHost& host;
  std::size_t commandsSeen = 0;
};

// The absolute rectangle of the part of that id (any kind) on the host's screen.
bool ui_part_rect(std::int32_t id, std::int32_t& x, std::int32_t& y, std::int32_t& w, std::int32_t& h);
