/*
 * Loads a view from memory and walks its tree of parts, stopping at the first part that breaks a
 * rule. check_view tests the root's flags itself, then Checker goes depth first through the
 * children, applying common tests to a part before those of its kind. The whole view is loaded
 * before the walk, so a part may refer to a list or group that comes later in the file. The set of
 * ids lasts for the entire walk, so a Checker serves one walk of one view.
 */
#include "view_check.h"

#include <map>
#include <set>
#include <utility>

#include "memstrm.h"
#include "ui_controls.h"
#include "ui_ornaments.h"
#include "ui_push.h"
#include "ui_view.h"

namespace {

class Checker {
 public:
  // Keeps references only, so the rules and the view must outlive the checker.
  Checker(const ViewRules& r, View& v) : rules(r), view(v) {}

  // Tests the children but not the group passed in; a nested group is tested as a child before the
  // walk enters it.
  bool walk(const GroupPart& group, std::string& why) {
    for (std::int32_t i = 0; i < group.getCount(); ++i) {
      const Part& p = *group.child(i);
      if (!checkPart(p, why)) return false;
      if (p.isKindOf(kGroupPart) && !walk(static_cast<const GroupPart&>(p), why)) return false;
    }
    return true;
  }

 private:
  // Gives the tag as well, since an id alone can belong to parts of different kinds.
  [[nodiscard]] std::string name(const Part& p) const {
    return "part " + std::to_string(p.getId()) + " (tag " + std::to_string(p.typeTag()) + ")";
  }
  // Returns false in every case, so a caller can write "return fail(...)" or "ok || fail(...)".
  bool fail(const Part& p, const std::string& what, std::string& why) const {
    why = name(p) + ": " + what;
    return false;
  }
  // Indices count from 0: with 7 fonts, 0 to 6 pass.
  [[nodiscard]] bool fontOk(std::uint8_t font) const { return font < rules.fonts; }
  [[nodiscard]] bool pieceOk(std::uint16_t piece) const { return piece < rules.pieces; }

  bool checkPart(const Part& p, std::string& why) {
    // Hidden description labels are shown by their screen; display-only edit controls stay disabled.
    if (!p.isVisible() && !p.isKindOf(kLabelOrnament)) return fail(p, "not visible", why);
    // Ornaments may lack the enabled flag; only controls and groups need it, edit controls
    // excepted.
    if (!p.isEnabled() && (p.isKindOf(kControlPart) || p.isKindOf(kGroupPart)) && !p.isKindOf(kEditControl)) {
      return fail(p, "not enabled", why);
    }
    // Id 0 stands for no id and may repeat. The key includes the tag, so a label and a list may
    // both have id 5, but two labels may not, even in different groups.
    if (p.getId() != 0 && !ids.insert({p.typeTag(), p.getId()}).second) return fail(p, "id used twice for this kind", why);
    switch (p.typeTag()) {
      case kEditControl: {
        const auto& e = static_cast<const EditControl&>(p);
        if (e.maxLength < 2 || e.maxLength > rules.maxEditLength) return fail(p, "edit length outside 2.." + std::to_string(rules.maxEditLength), why);
        if (!fontOk(e.font) || !fontOk(e.selFont)) return fail(p, "font the program lacks", why);
        return true;
      }
      case kListControl: {
        const auto& l = static_cast<const ListControl&>(p);
        if (!fontOk(l.font) || !fontOk(l.selFont)) return fail(p, "font the program lacks", why);
        return true;
      }
      case kListPush: {
        const auto& lp = static_cast<const ListPush&>(p);
        // A list id of 0 means no list; another value must belong to a list control somewhere in
        // the view.
        if (lp.listId != 0 && view.find(lp.listId, kListControl) == nullptr) return fail(p, "names no list", why);
        return bitmapPiecesOk(lp, why);
      }
      case kStringPush: {
        const auto& sp = static_cast<const StringPush&>(p);
        if (!fontOk(sp.fontDown) || !fontOk(sp.fontUp)) return fail(p, "font the program lacks", why);
        return bitmapPiecesOk(sp, why);
      }
      case kBitmapPush: return bitmapPiecesOk(static_cast<const BitmapPush&>(p), why);
      case kRadioToggle: {
        const Part* g = view.find(p.getGroupId(), kGroupPart);
        // The null test comes first, so the cast only sees a group that was found. The group must
        // hold the toggle directly: a toggle in group 3, itself inside group 2, fails if it names
        // group 2.
        if (g == nullptr || !directChild(static_cast<const GroupPart&>(*g), p)) return fail(p, "its group does not hold it", why);
        return togglePiecesOk(static_cast<const CaptionToggle&>(p), why);
      }
      case kCheckToggle: return togglePiecesOk(static_cast<const CaptionToggle&>(p), why);
      case kBitmapToggle: return togglePiecesOk(static_cast<const BitmapToggle&>(p), why);
      case kBitmapOrnament:
        // When the piece is in range the right side is not run, so why stays unchanged.
        return pieceOk(static_cast<const BitmapOrnament&>(p).piece) || fail(p, "piece outside pieces.zba", why);
      case kFlicOrnament:
        if (view.find(p.getGroupId(), kGroupPart) == nullptr) return fail(p, "names no group to redraw", why);
        // The group to redraw was tested first; it need not be the one that holds the animation.
        return static_cast<const FlicOrnament&>(p).slot < 5 || fail(p, "animation slot outside 0-4", why);
      case kLabelOrnament:
        return fontOk(static_cast<const LabelOrnament&>(p).font) || fail(p, "font the program lacks", why);
      // Other kinds, groups among them, need only the common tests above.
      default: return true;
    }
  }

  // Shared by plain, list and string pushes. All four pieces are tested, so unused ones must hold
  // a valid index too, such as 0.
  bool bitmapPiecesOk(const BitmapPush& b, std::string& why) const {
    for (const std::uint16_t piece : {b.pieceDown, b.pieceUp, b.pieceHotDown, b.pieceHotUp}) {
      if (!pieceOk(piece)) return fail(b, "piece outside pieces.zba", why);
    }
    return true;
  }
  bool togglePiecesOk(const BitmapToggle& t, std::string& why) const {
    for (const std::uint16_t piece : t.pieces) {
      if (!pieceOk(piece)) return fail(t, "piece outside pieces.zba", why);
    }
    // Only check and radio toggles are CaptionToggles with a font; casting a plain bitmap toggle
    // would read a field it does not have.
    if (t.isKindOf(kCheckToggle) || t.isKindOf(kRadioToggle)) {
      if (!fontOk(static_cast<const CaptionToggle&>(t).font)) return fail(t, "font the program lacks", why);
    }
    return true;
  }
  // Compares addresses, not ids, because ids may repeat between kinds or be 0.
  [[nodiscard]] static bool directChild(const GroupPart& g, const Part& p) {
    for (std::int32_t i = 0; i < g.getCount(); ++i) {
      if (g.child(i) == &p) return true;
    }
    return false;
  }

  const ViewRules& rules;
  View& view;
  std::set<std::pair<std::int32_t, std::int32_t>> ids;
};

}  // namespace

bool check_view(const std::vector<std::uint8_t>& bytes, const ViewRules& rules, std::string& why) {
  View view;
  MemRWStream stream(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
  if (!view.LoadFromStream(stream, static_cast<std::uint32_t>(bytes.size()))) {
    why = "does not load";
    return false;
  }
  const GroupPart& root = *view.getRoot();
  // The walk never passes the root to checkPart, so its flags are tested here. The dirty flag is
  // asked of the root alone.
  if (!root.isDirty() || !root.isVisible() || !root.isEnabled()) {
    why = "the root needs the enabled, dirty and visible flags";
    return false;
  }
  Checker checker(rules, view);
  return checker.walk(root, why);
}
