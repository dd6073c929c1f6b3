/*
 * Describes the demo's screens as trees of view nodes, each paired with a file name. Small makers
 * such as button, check, radios and list_box wrap the viewwrite calls and add the shared pieces,
 * fonts and focus colour. The screen functions place the results in a root, and the simulator's
 * pop-ups first in a panel. background_animation stands apart and fills a flcwrite::Animation with
 * its images and palette range.
 */
#pragma once
// The demo's screens: the view files of the front end's first screens and
// of the simulator's menus, and the front end's background animation. Header
// only, so the UI tests drive the very screens the demo ships.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "flc_writer.h"
#include "view_writer.h"

namespace demoviews {

namespace vw = viewwrite;

// Pieces of the demo's "pieces.zba" the screens use (frames use 6-17, 28, 29).
inline constexpr std::uint16_t kFaceUp = 30, kFaceDown = 31, kFaceHotUp = 32, kFaceHotDown = 33;
inline constexpr std::uint16_t kArrowUp = 34, kArrowDown = 35;
inline constexpr std::uint16_t kBoxOff = 36, kBoxOn = 37, kBoxDownOff = 38, kBoxDownOn = 39;
// Fonts: the shell has 0-6, the simulator 0-5.
inline constexpr std::uint8_t kFontDigital = 0, kFontPushDown = 1, kFontPushRed = 2, kFontPushUp = 3,
                              kFontTitleLarge = 4, kFontTitleSmall = 5, kFontBold = 6;
inline constexpr std::uint8_t kFocusColour = 41;

struct Screen {
  std::string file;
  vw::Node root;
};

// flags replaces the default rather than adding to it, so a default or cancel button that passes
// its own flags loses kTakesKeys unless it names it.
inline vw::Node button(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t command, std::string caption,
                       std::uint16_t flags = vw::kWorking | vw::kTakesKeys) {
  vw::Node n = vw::string_push(id, x, y, 120, 16, command, std::move(caption), kFaceUp, kFaceDown, flags);
  n.pieces[2] = kFaceHotDown;
  n.pieces[3] = kFaceHotUp;
  n.fontDown = kFontPushDown;
  n.fontUp = kFontPushUp;
  n.textX = 8;
  n.textY = 5;
  n.focusColor = kFocusColour;
  return n;
}

inline vw::Node check(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t command, std::string caption,
                      std::uint8_t font) {
  // Tag 12 marks a check box; radios reuses the same node and changes the tag to 13. The four
  // pieces run down-off, down-on, off, on.
  vw::Node n = vw::toggle(12, id, x, y, 0, 16, command, std::move(caption));
  n.pieces[0] = kBoxDownOff;
  n.pieces[1] = kBoxDownOn;
  n.pieces[2] = kBoxOff;
  n.pieces[3] = kBoxOn;
  n.font = font;
  n.textX = 20;
  n.textY = 5;
  n.background = 28;
  n.focusColor = kFocusColour;
  return n;
}

// A group of radio buttons; ids first.., commands command..
inline vw::Node radios(std::int32_t groupId, std::int32_t x, std::int32_t y, std::int32_t first, std::int32_t command,
                       const std::vector<std::string>& captions, std::uint8_t font) {
  // The group is 18 high per caption and its children are placed relative to it, so three captions
  // give a height of 54 and buttons at y 0, 18 and 36.
  vw::Node g = vw::group(groupId, x, y, 130, 18 * static_cast<std::int32_t>(captions.size()));
  // Ids and commands count up from first and command, so a group needs as many free numbers as it
  // has captions. THREAT takes ids 55 to 57 and the next group is 58; a fourth choice would
  // collide with it.
  for (std::size_t i = 0; i < captions.size(); ++i) {
    vw::Node r = check(first + static_cast<std::int32_t>(i), 0, 18 * static_cast<std::int32_t>(i),
                       command + static_cast<std::int32_t>(i), captions[i], font);
    r.tag = 13;
    r.groupId = groupId;
    r.w = 120;
    r.textX = 4;
    g.add(std::move(r));
  }
  return g;
}

inline vw::Node title(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::string text,
                      std::uint8_t font) {
  return vw::label(id, x, y, w, 24, font, std::move(text));
}

// Where capacity exceeds rows, as in mission_sets and sim_music, the screen adds a pair of
// list_push arrows that name the list's id. The lists whose two numbers match have none.
inline vw::Node list_box(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int16_t capacity,
                         std::int16_t rows, std::uint8_t font, std::int32_t selectCmd, std::int32_t repeatCmd) {
  vw::Node n = vw::list(id, x, y, w, capacity, rows, font, selectCmd, repeatCmd);
  n.background = 18;
  n.selFont = kFontPushRed;
  n.spacing = 3;
  n.textY = 2;
  n.focusColor = kFocusColour;
  return n;
}

// ---- the front end -----------------------------------------------------------------

inline Screen main_menu() {
  vw::Node root = vw::root();
  root.add(vw::flic(0, 0, 0, 0));
  root.add(vw::frame(19, 160, 40, 320, 420));
  root.add(title(70, 170, 50, 300, "IRONVALE", kFontTitleLarge));
  const char* captions[] = {"CAMPAIGN",      "NEW PILOT",   "CONTINUE",      "BEST CAMPAIGNS",
                            "BEST MISSIONS", "MISSION SETS", "VEHICLES",     "PREFERENCES",
                            "QUICK MISSION", "MORE",         "EXIT"};
  // Ids and commands both run from 50 to 60 in caption order, so inserting a caption renumbers
  // those after it, and the loop bound and the tests for 8 (default) and 10 (cancel) must follow.
  // The last button sits at y 380, above HELP at 412.
  for (std::int32_t i = 0; i < 11; ++i) {
    std::uint16_t flags = vw::kWorking | vw::kTakesKeys;
    if (i == 8) flags = vw::kWorking | vw::kDefaultButton;
    if (i == 10) flags = vw::kWorking | vw::kCancelButton;
    root.add(button(50 + i, 260, 100 + 28 * i, 50 + i, captions[i], flags));
  }
  root.add(button(61, 260, 412, 1000, "HELP"));
  return {"v_main.dat", root};
}

inline Screen second_menu() {
  vw::Node root = vw::root();
  root.add(vw::background(0, 0, 640, 480, "menuback.bmp"));
  root.add(vw::frame(20, 160, 120, 320, 200));
  root.add(title(70, 170, 130, 300, "MORE", kFontTitleSmall));
  // With one way out, BACK takes both the default and the cancel role. Its command, 59, is the
  // number MORE carries in main_menu.
  root.add(button(59, 260, 200, 59, "BACK", vw::kWorking | vw::kCancelButton | vw::kDefaultButton));
  root.add(button(61, 260, 240, 1000, "HELP"));
  return {"v_main2.dat", root};
}

inline Screen mission_sets() {
  vw::Node root = vw::root();
  root.add(vw::background(0, 0, 640, 480, "menuback.bmp"));
  root.add(vw::frame(20, 20, 20, 600, 440));
  root.add(title(70, 40, 30, 560, "CAMPAIGNS AND MISSION SETS", kFontTitleSmall));
  root.add(list_box(50, 50, 90, 250, 100, 8, kFontBold, 52, 0));
  root.add(vw::list_push(56, 310, 90, 16, 16, 50, false, kArrowUp));
  root.add(vw::list_push(57, 310, 150, 16, 16, 50, true, kArrowDown));
  vw::Node box = vw::frame(21, 340, 80, 260, 40);
  box.id = 51;
  root.add(box);
  root.add(vw::label(52, 350, 88, 240, 24, kFontBold, ""));
  root.add(list_box(55, 350, 140, 240, 8, 8, kFontBold, 0, 0));
  // Ids and commands are separate numbers: this button has id 58 and command 50, while 50 is also
  // the id of the list.
  root.add(button(58, 60, 400, 50, "FLY ONE", vw::kWorking | vw::kDefaultButton));
  root.add(button(59, 260, 400, 51, "BACK", vw::kWorking | vw::kCancelButton));
  root.add(button(61, 460, 400, 1000, "HELP"));
  return {"v_mset.dat", root};
}

inline Screen fly_one_mission() {
  vw::Node root = vw::root();
  vw::Node anim = vw::flic(0, 0, 0, 0);
  anim.id = 3;
  root.add(anim);
  root.add(vw::frame(19, 20, 20, 600, 440));
  root.add(vw::label(51, 40, 70, 300, 24, kFontBold, ""));
  // The repeat command is 50, the one BRIEFING carries, so repeating a choice in the list and
  // pressing that button give the same command.
  root.add(list_box(50, 40, 100, 300, 7, 7, kFontBold, 0, 50));
  root.add(title(71, 380, 70, 200, "THREAT", kFontTitleSmall));
  root.add(radios(54, 380, 100, 55, 55, {"LOW", "MEDIUM", "HIGH"}, kFontBold));
  root.add(title(72, 380, 170, 200, "AMMUNITION", kFontTitleSmall));
  root.add(radios(58, 380, 200, 59, 59, {"LIMITED", "UNLIMITED"}, kFontBold));
  root.add(title(73, 380, 250, 200, "DAMAGE", kFontTitleSmall));
  root.add(radios(61, 380, 280, 62, 62, {"ON", "OFF"}, kFontBold));
  root.add(button(65, 40, 400, 50, "BRIEFING", vw::kWorking | vw::kDefaultButton));
  root.add(button(66, 180, 400, 51, "FLY NOW"));
  root.add(button(67, 320, 400, 52, "BACK", vw::kWorking | vw::kCancelButton));
  root.add(button(68, 460, 400, 1000, "HELP"));
  return {"v_flyone.dat", root};
}

inline std::vector<Screen> shell_screens() { return {main_menu(), second_menu(), mission_sets(), fly_one_mission()}; }

// ---- the simulator's menus (fonts 0-5, no backgrounds) -----------------------------------------

inline vw::Node panel(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::string heading) {
  // Children of the panel count from its corner, so callers place controls within w by h, below
  // the heading that ends at y 30.
  vw::Node g = vw::group(0, x, y, w, h);
  g.add(vw::frame(20, 0, 0, w, h));
  g.add(title(0, 20, 6, w - 40, std::move(heading), kFontTitleSmall));
  return g;
}

inline Screen sim_preferences() {
  vw::Node root = vw::root();
  root.add(vw::frame(20, 60, 40, 520, 400));
  root.add(title(90, 80, 46, 480, "PREFERENCES", kFontTitleSmall));
  const char* switches[] = {"CD MUSIC", "SOUND EFFECTS", "SPEECH", "JOYSTICK", "FULL SCREEN", "SKY LAYER"};
  for (std::int32_t i = 0; i < 6; ++i) root.add(check(50 + i, 90, 90 + 22 * i, 50 + i, switches[i], kFontPushUp));
  root.add(title(91, 300, 80, 100, "DETAIL", kFontPushUp));
  // Five choices make a group 90 high, from y 100 to 190, just clear of the HAZE title at 200.
  root.add(radios(65, 300, 100, 66, 66, {"0", "1", "2", "3", "4"}, kFontPushUp));
  root.add(title(92, 420, 80, 100, "TEXTURE", kFontPushUp));
  root.add(radios(77, 420, 100, 78, 78, {"0", "1", "2", "3", "4"}, kFontPushUp));
  root.add(title(93, 300, 200, 100, "HAZE", kFontPushUp));
  root.add(radios(83, 300, 220, 84, 84, {"0", "1", "2", "3", "4"}, kFontPushUp));
  root.add(button(56, 90, 240, 70, "MUSIC"));
  root.add(button(57, 90, 266, 75, "LATENCY"));
  root.add(button(58, 90, 292, 76, "JOYSTICK"));
  root.add(button(60, 120, 400, 13, "OK", vw::kWorking | vw::kDefaultButton));
  root.add(button(61, 360, 400, 27, "CANCEL", vw::kWorking | vw::kCancelButton));
  return {"v_prefs.dat", root};
}

inline Screen sim_quit() {
  vw::Node root = vw::root();
  vw::Node p = panel(170, 150, 300, 180, "END MISSION?");
  p.add(button(50, 90, 60, 27, "RESUME", vw::kWorking | vw::kCancelButton));
  p.add(button(51, 90, 90, 13, "END MISSION", vw::kWorking | vw::kDefaultButton));
  p.add(button(52, 90, 120, 82, "REFLY"));
  root.add(std::move(p));
  return {"v_quit.dat", root};
}

inline Screen sim_music() {
  vw::Node root = vw::root();
  vw::Node p = panel(120, 60, 400, 360, "MUSIC");
  p.add(list_box(52, 30, 50, 300, 24, 12, kFontTitleSmall, 0, 60));
  p.add(vw::list_push(53, 340, 50, 16, 16, 52, false, kArrowUp));
  p.add(vw::list_push(54, 340, 240, 16, 16, 52, true, kArrowDown));
  p.add(button(55, 140, 320, 27, "DONE", vw::kWorking | vw::kDefaultButton | vw::kCancelButton));
  root.add(std::move(p));
  return {"v_music.dat", root};
}

inline Screen sim_latency() {
  vw::Node root = vw::root();
  vw::Node p = panel(170, 150, 300, 160, "SOUND LATENCY");
  vw::Node e = vw::edit(56, 90, 60, 120, 16, 8, kFontDigital);
  // kVisible replaces whatever flags edit set; LESS and MORE below carry the commands that go with
  // the value.
  e.flags = vw::kVisible;
  e.background = 18;
  p.add(e);
  p.add(button(57, 30, 110, 61, "LESS"));
  p.add(button(58, 160, 110, 62, "MORE"));
  p.add(button(59, 90, 134, 27, "DONE", vw::kWorking | vw::kDefaultButton | vw::kCancelButton));
  root.add(std::move(p));
  return {"v_latc.dat", root};
}

inline Screen sim_joystick() {
  vw::Node root = vw::root();
  vw::Node p = panel(120, 80, 400, 320, "JOYSTICK");
  vw::Node xy = vw::frame(21, 30, 50, 200, 200);
  xy.id = 53;
  p.add(xy);
  vw::Node rudder = vw::frame(21, 30, 260, 200, 24);
  rudder.id = 54;
  p.add(rudder);
  vw::Node throttle = vw::frame(21, 250, 50, 40, 200);
  throttle.id = 55;
  p.add(throttle);
  // kEnabled is passed without kVisible, so neither notice is marked visible in the file.
  p.add(vw::label(58, 300, 60, 90, 24, kFontPushUp, "NO THROTTLE", vw::kEnabled));
  p.add(vw::label(59, 300, 90, 90, 24, kFontPushUp, "NO RUDDER", vw::kEnabled));
  p.add(button(60, 260, 290, 27, "DONE", vw::kWorking | vw::kDefaultButton | vw::kCancelButton));
  root.add(std::move(p));
  return {"v_caljoy.dat", root};
}

// Five of the simulator's screens share this layout and differ in file name and heading; the text
// label starts empty.
inline Screen sim_text(const std::string& file, const std::string& heading) {
  vw::Node root = vw::root();
  vw::Node p = panel(60, 40, 520, 400, heading);
  p.add(vw::frame(21, 20, 40, 480, 300));
  p.add(vw::label(50, 30, 50, 460, 280, kFontPushUp, "", vw::kWorking | 0x100 | 0x800));
  p.add(button(51, 200, 360, 27, "CLOSE", vw::kWorking | vw::kDefaultButton | vw::kCancelButton));
  root.add(std::move(p));
  return {file, root};
}

inline std::vector<Screen> sim_screens() {
  return {sim_preferences(),
          sim_text("v_smap.dat", "STRATEGIC MAP"),
          sim_text("v_stat.dat", "AIRCRAFT STATUS"),
          sim_text("v_mess.dat", "MESSAGES"),
          sim_text("v_mess2.dat", "MESSAGE LOG"),
          sim_quit(),
          sim_text("v_pop.dat", "MESSAGE"),
          sim_music(),
          sim_latency(),
          sim_joystick()};
}

// ---- the background animation -------------------------------------------------------------------

// "backgrnd.flc": 640 x 480, looping, colours 32-245 only: diagonal bands of
// the demo palette's ramps with a bright bar sweeping down; the last frame
// equals the first.
inline flcwrite::Animation background_animation(const std::array<flcwrite::Rgb, 256>& palette) {
  flcwrite::Animation a;
  a.width = 640;
  a.height = 480;
  a.speedMs = 100;
  // With loop set, write_animation adds a closing delta from the last image to the first; as these
  // are equal, that delta holds no rows.
  a.loop = true;
  a.palette = palette;
  // The colour chunk carries just entries 32 to 245 of the palette, so the pixel values below must
  // stay in that range; they run from 48 to 140.
  a.firstColour = 32;
  a.lastColour = 245;
  constexpr std::int32_t kFrames = 9;
  for (std::int32_t f = 0; f < kFrames; ++f) {
    // The bar drops 60 rows a frame, reaching 420 at frame 7, and frame 8 puts it back at 0 to
    // match frame 0. Each delta between these frames therefore rewrites 32 rows: the 16 the bar
    // leaves and the 16 it enters.
    const std::int32_t bar = f == kFrames - 1 ? 0 : f * 60;
    flcwrite::Bytes image(640 * 480);
    for (std::int32_t y = 0; y < 480; ++y)
      for (std::int32_t x = 0; x < 640; ++x) {
        const bool lit = y >= bar && y < bar + 16;
        // Bands are 32 wide along x + y and repeat after 8. At x 100, y 60, outside the bar, 160 /
        // 32 is 5, giving 48 + 60 = 108. The highest band is 48 + 84 = 132, so the bar's 140
        // stands out from all of them.
        image[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>(lit ? 140 : 48 + ((x + y) / 32) % 8 * 12);
      }
    a.frames.push_back(std::move(image));
  }
  return a;
}

}  // namespace demoviews
