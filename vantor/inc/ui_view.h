#pragma once
// Screens: the View that loads a view-definition file into a root group and
// owns it, the view manager that owns the current view, the saved clip of
// the controls that draw inside their own rectangle, and the screen-wide
// queries the parts make.

#include <cstdint>
#include <string_view>

#include "appmem.h"
#include "m_base.h"
#include "ui_part.h"

class StreamIO;
class UIEvent;

class View : public ViewAllocated {
 public:
  View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  virtual ~View();

  // Loads the named view file (opened "rb"); false (nothing loaded) when the
  // file is missing or bad. Never shows an error itself.
  bool Load(const char* fileName);
  // The same over an open stream holding size bytes.
  bool LoadFromStream(StreamIO& stream, std::uint32_t size);
  // Deletes the tree; the simulator's build then empties the part arena, so
  // only one view may hold parts at a time there.
  void unload();
  // beforeDraw, the root at origin (0, 0), afterDraw. The caller locks the surface.
  void draw(bool force);
  // The root's handling, then Tab / Shift+Tab; true when consumed.
  bool handleEvent(const UIEvent& event);
  [[nodiscard]] Part* find(std::int32_t id, std::int32_t tag) const;
  [[nodiscard]] ControlPart* getFocus() const;
  bool setFocus(std::int32_t id);
  // State of the toggle with that id; -1 when there is none.
  [[nodiscard]] std::int32_t getToggleState(std::int32_t id) const;
  bool setToggleState(std::int32_t id, std::int32_t state);
  // Marks the first default button dirty (its look follows the focus).
  void redrawDefault();
  [[nodiscard]] GroupPart* getRoot() const { return root; }

  // The command slot; the base handles nothing. A handler that changes the
  // screen deletes this view: it must return at once without touching it.
  virtual bool handleCommand(std::int32_t command) { return false; }
  // The idle tick.
  virtual void update();
  virtual void afterDraw(bool force) {}
  virtual void beforeDraw(bool force) {}

 protected:
  GroupPart* root = nullptr;
};

// The owner of the current view. Each program derives its own with its
// screens; this base holds what both share.
class ViewManager {
 public:
  // The simulator's build makes the part arena here.
  ViewManager();
  ViewManager(const ViewManager&) = delete;
  ViewManager& operator=(const ViewManager&) = delete;
  virtual ~ViewManager();

  // Closes the current view and opens the screen of id (makeView).
  void ChangeView(std::int32_t id);
  // Deletes the current view (which empties the part arena in the simulator's build).
  void closeView();
  [[nodiscard]] View* getView() const { return view; }
  [[nodiscard]] std::int32_t getViewId() const { return viewId; }

  void draw(bool force);
  bool handleEvent(const UIEvent& event);
  // Delivers a command; the view may be gone afterwards.
  void handleCommand(std::int32_t command);
  void update();
  [[nodiscard]] Part* find(std::int32_t id, std::int32_t tag) const;
  [[nodiscard]] ControlPart* getFocus() const;
  bool setFocus(std::int32_t id);

 protected:
  // The screen of id, or null when there is none. Load its file here: the
  // simulator's build has just emptied the part arena the old view's parts
  // lived in, so a view loaded earlier would lose its parts.
  [[nodiscard]] virtual View* makeView(std::int32_t id) { return nullptr; }
  // A screen id without a screen (the shell raises error 25; the base leaves no view).
  virtual void missingView(std::int32_t id) {}

 private:
  View* view = nullptr;
  std::int32_t viewId = -1;
};

// Saves and restores the window surface's clip rectangle around drawing inside an area.
class ClipSave {
 public:
  // Saves the clip, sets rect and switches clipping on; false without a surface.
  bool push(const IntRect& rect);
  void pop();

  bool wasOff = false;
  IntRect clip{0, 0, 0, 0};
};

// The current screen as parts see it (through the host's view manager).
[[nodiscard]] Part* ui_find_part(std::int32_t id, std::int32_t tag);
[[nodiscard]] ControlPart* ui_focused_control();
// Gives a control the focus through the screen (so the old focus goes), or
// directly when there is no screen.
void ui_take_focus(ControlPart& control);
// Posts a command through the host; 0 posts nothing.
void ui_post_command(std::int32_t command);
