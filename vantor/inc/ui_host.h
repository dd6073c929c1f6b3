#pragma once
// What the UI framework needs from the program it runs in: the window
// surface, palette, fonts, pieces and animation slots, the clock, the
// pending command, the click sound, help and the disabled look. Each
// program's application object provides one; tests install their own.

#include <cstdint>
#include <string_view>

class GFXSurface;
class GFXPalette;
class GFXFont;
class GFXBitmap;
class Flic;
class ViewManager;

class UIHost {
 public:
  virtual ~UIHost() = default;
  // The window surface parts draw on (locked by the caller of a draw pass).
  [[nodiscard]] virtual GFXSurface* getSurface() = 0;
  // The application palette ("reserved.pal"), installed on the surface.
  [[nodiscard]] virtual GFXPalette* getPalette() = 0;
  // Font by index; null outside the program's fonts (7 in the shell, 6 in the simulator).
  [[nodiscard]] virtual GFXFont* getFont(std::int32_t index) = 0;
  // Piece of "pieces.zba" by index; null when the index has no piece.
  [[nodiscard]] virtual GFXBitmap* getPiece(std::int32_t index) = 0;
  // Animation of a slot (0-4), null when empty.
  [[nodiscard]] virtual Flic* getFlic(std::int32_t slot) = 0;
  [[nodiscard]] virtual std::int32_t getFlicAreaWidth() = 0;
  [[nodiscard]] virtual std::int32_t getFlicAreaHeight() = 0;
  // Milliseconds since the application started.
  [[nodiscard]] virtual std::uint32_t elapsedTime() = 0;
  // Posts a command id for the next loop turn (0 none).
  virtual void setCommand(std::int32_t command) = 0;
  // The owner of the current view; null when there is none.
  [[nodiscard]] virtual ViewManager* getViewManager() = 0;
  // The click sound (only when the sound-effects preference is on).
  virtual void playClick() = 0;
  // Opens the help file ('/' and '?').
  virtual void openHelp() = 0;
  // "grey.bmp" for the disabled look, owned by the caller; null when it cannot be had.
  [[nodiscard]] virtual GFXBitmap* loadDisabledLook() = 0;
  // GetCaretBlinkTime in milliseconds.
  [[nodiscard]] virtual std::uint32_t caretBlinkTime() { return 530; }
};

// The running program's host; null before one is installed.
[[nodiscard]] UIHost* ui_host();
void set_ui_host(UIHost* host);

// The application error box: the numbered message of the 48-entry table in a
// system-modal box, then the program ends with code 1 through the ending
// installed below. Codes outside 0-47 show entry 0.
[[noreturn]] void AppError(std::int32_t code);

// The text of a code as the box shows it ("Please write down ...\n\n<entry>").
[[nodiscard]] const char* app_error_text(std::int32_t code);

// How AppError ends, called with the error code: the shell shuts its objects
// down and exits with 1, the simulator exits with 1 at once; tests throw.
// Null restores std::exit(1).
using AppErrorExit = void (*)(std::int32_t code);
void set_app_error_exit(AppErrorExit ending);
