/*
 * Packs 8-bit bitmaps onto square sheets and hands out counted maps that are found by name. A
 * request first looks up the name, then loads the bitmap if none was given, and places it on the
 * first sheet with room or on a new one. List files keep names and positions and load the bitmaps
 * again, while sheet files hold the texels as well. Sheets, their count and the names live in one
 * shared state and must change together. Sheets loaded from a file count as full, so new textures
 * go elsewhere until such a sheet has been emptied.
 */
#include "kr_tex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "diction.h"
#include "filstrm.h"
#include "g_bitmap.h"
#include "kr_base.h"
#include "kr_read.h"
#include "streamio.h"

namespace {

using MapDef = KrTextureManager::MapDef;
using Sheet = KrTextureManager::Sheet;

constexpr std::int32_t kSide = KrTextureManager::kSheetSize;
constexpr std::int32_t kSheetTexels = kSide * kSide;
// Must match what write_records puts out per record: the name field plus five 4-byte values.
constexpr std::uint32_t kRecordSize = 36;
constexpr char kListMagic[4] = {'K', 'R', 'X', 'L'};
constexpr char kSheetMagic[4] = {'K', 'R', 'X', 'S'};

struct State {
  Sheet* sheets = nullptr;
  std::int32_t sheetCount = 0;
  std::unique_ptr<Dictionary<MapDef*>> names = std::make_unique<Dictionary<MapDef*>>();
};

// Built on first use, so it does not depend on the order in which other globals are set up.
State& state() {
  static State instance;
  return instance;
}

// One stored map record.
struct MapRecord {
  char name[KrTextureManager::kNameSize];
  float x, y, w, h;
  std::uint32_t sheet;
};

void free_rows(Sheet& sheet) {
  for (KrTextureManager::Row& row : sheet.rows) row = {0, kSide};
}

// Zero length makes find_room pass over the row, since a texture is at least one texel wide.
void fill_rows(Sheet& sheet) {
  for (KrTextureManager::Row& row : sheet.rows) row = {0, 0};
}

// Until release, the unique_ptr frees the sheet if its bitmap cannot be made.
[[nodiscard]] Sheet* new_sheet() {
  auto sheet = std::make_unique<Sheet>();
  sheet->bitmap = GFXBitmap::create(kSide, kSide);
  if (sheet->bitmap == nullptr) return nullptr;
  std::memset(sheet->bitmap->pixels, 0, static_cast<std::size_t>(sheet->bitmap->dataSize));
  free_rows(*sheet);
  return sheet.release();
}

void destroy_map(MapDef* map) {
  delete map->bitmap;
  delete map;
}

// Maps go before the sheet bitmap because their bitmaps are views made from it. Names are not
// touched, so the caller must see to it that none still refers to these maps.
void destroy_sheet(Sheet* sheet) {
  for (MapDef* map = sheet->maps; map != nullptr;) {
    MapDef* const next = map->next;
    destroy_map(map);
    map = next;
  }
  delete sheet->bitmap;
  delete sheet;
}

// Puts sheets (a chain whose last link is `last`) in front of the chain.
void push_front(Sheet* first, Sheet* last, std::int32_t count) {
  State& s = state();
  // The last link is joined to the old chain before the head moves, so no sheet is lost. A single
  // sheet is passed as both first and last.
  last->next = s.sheets;
  s.sheets = first;
  s.sheetCount += count;
}

[[nodiscard]] std::int32_t row_end(const KrTextureManager::Row& row) { return row.start + row.length; }

// Top-left corner for w x h texels on the sheet, or false.
[[nodiscard]] bool find_room(const Sheet& sheet, std::int32_t w, std::int32_t h, std::int32_t& outX,
                             std::int32_t& outY) {
  // The free area alone can rule a sheet out, but enough area does not prove a fit, because the
  // free texels may be scattered.
  if (kSheetTexels - sheet.used < w * h) return false;
  for (std::int32_t y = 0; y <= kSide - h; ++y) {
    if (sheet.rows[y].length < w) continue;
    // lo and hi narrow to the span free in all h rows. For a 20 x 2 texture on rows free at 10..50
    // and 30..60, the common span is 30..50, which is just enough.
    std::int32_t lo = sheet.rows[y].start;
    std::int32_t hi = row_end(sheet.rows[y]);
    std::int32_t i = 1;
    for (; i < h; ++i) {
      lo = std::max(lo, sheet.rows[y + i].start);
      hi = std::min(hi, row_end(sheet.rows[y + i]));
      if (hi - lo < w) break;
    }
    // An i below h means the span became too narrow partway down, so the next top row is tried.
    if (i < h || hi - lo < w) continue;
    // Packs against the right if the common span reaches the end of the top row's span, otherwise
    // against the left. With a top row of 10..60 and a second of 30..55, a width of 20 goes to x =
    // 30.
    outX = hi == row_end(sheet.rows[y]) ? hi - w : lo;
    outY = y;
    return true;
  }
  return false;
}

// A row remembers a single free span, so a texture placed in its middle leaves two pieces and the
// larger is kept. From 10..110, width 20 at x = 40 leaves 30 texels on the left and 50 on the
// right; the row becomes 60..110 and the left piece stays unused until the sheet is emptied.
void shrink_rows(Sheet& sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  for (std::int32_t i = 0; i < h; ++i) {
    KrTextureManager::Row& row = sheet.rows[y + i];
    if (x == row.start) {
      row.start += w;
      row.length -= w;
      continue;
    }
    const std::int32_t right = row_end(row) - (x + w);
    const std::int32_t left = x - row.start;
    if (right >= left) {
      row.start = x + w;
      row.length = right;
    } else {
      row.length = left;
    }
  }
}

// Registers a rectangle without copying texels or taking row space, which is what place adds. The
// map goes to the front of the sheet's chain, so the newest comes first.
[[nodiscard]] MapDef* new_map(Sheet& sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // The rectangle's right and bottom are inclusive: x = 8 with w = 16 ends at 23.
  GFXBitmap* const view = GFXBitmap::createSubBitmap(*sheet.bitmap, IntRect(x, y, x + w - 1, y + h - 1));
  if (view == nullptr) return nullptr;
  auto* const map = new MapDef;
  map->bitmap = view;
  map->sheetBitmap = sheet.bitmap;
  map->x = static_cast<float>(x);
  map->y = static_cast<float>(y);
  map->w = static_cast<float>(w);
  map->h = static_cast<float>(h);
  map->sheet = &sheet;
  map->next = sheet.maps;
  sheet.maps = map;
  sheet.used += w * h;
  return map;
}

// The depth of 8 is what lets place copy w bytes for w texels, and the size limits ensure that an
// empty sheet can hold the bitmap.
[[nodiscard]] bool fits_sheet(const GFXBitmap& bitmap) {
  return bitmap.depth == 8 && bitmap.width >= 1 && bitmap.height >= 1 && bitmap.width <= kSide &&
         bitmap.height <= kSide && bitmap.pixels != nullptr;
}

[[nodiscard]] MapDef* place(Sheet& sheet, const GFXBitmap& bitmap, std::int32_t x, std::int32_t y) {
  const std::int32_t w = bitmap.width;
  const std::int32_t h = bitmap.height;
  // Copied row by row, because the sheet's rows are laid out for its own width and not the
  // bitmap's.
  for (std::int32_t i = 0; i < h; ++i) {
    std::memcpy(sheet.bitmap->pixelAt(x, y + i), bitmap.pixelAt(0, i), static_cast<std::size_t>(w));
  }
  shrink_rows(sheet, x, y, w, h);
  return new_map(sheet, x, y, w, h);
}

[[nodiscard]] GFXBitmap* load_bitmap(const char* name) {
  StreamIO* const stream = kr_open_resource(name);
  if (stream == nullptr) return nullptr;
  GFXBitmap* const bitmap = GFXBitmap::loadFromStream(*stream);
  kr_close_resource(stream);
  return bitmap;
}

// The name with ext appended when its last component has no '.'.
[[nodiscard]] std::string with_extension(std::string_view name, const char* ext) {
  // Just the part after the last separator is searched for a dot, so a dotted folder does not
  // count: "maps.old/tank" still gets the extension.
  const std::size_t separator = name.find_last_of("\\/:");
  const std::string_view last = separator == std::string_view::npos ? name : name.substr(separator + 1);
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ext;
  return out;
}

// Sheet at chain position index counted from first, or null.
[[nodiscard]] Sheet* sheet_at(Sheet* first, std::uint32_t index) {
  for (Sheet* sheet = first; sheet != nullptr; sheet = sheet->next, --index) {
    if (index == 0) return sheet;
  }
  return nullptr;
}

[[nodiscard]] bool read_magic(StreamIO& stream, const char (&magic)[4]) {
  char tag[4] = {};
  return kr_read_all(stream, 4, tag) && std::memcmp(tag, magic, 4) == 0;
}

bool write_float(StreamIO& stream, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return stream.writeU32(bits);
}

[[nodiscard]] bool read_record(StreamIO& stream, MapRecord& record) {
  if (!kr_read_all(stream, sizeof record.name, record.name)) return false;
  // A stored name may fill its whole field, so the terminator is forced before the name is used as
  // a string.
  record.name[sizeof record.name - 1] = '\0';
  return kr_read_f32(stream, record.x) && kr_read_f32(stream, record.y) && kr_read_f32(stream, record.w) &&
         kr_read_f32(stream, record.h) && kr_read_u32(stream, record.sheet);
}

[[nodiscard]] bool read_records(StreamIO& stream, std::vector<MapRecord>& records) {
  std::uint32_t count = 0;
  // The limit is checked before resize, so a wild count cannot claim memory.
  if (!kr_read_u32(stream, count) || count > static_cast<std::uint32_t>(KrTextureManager::kMaxMaps)) return false;
  records.resize(count);
  for (MapRecord& record : records) {
    if (!read_record(stream, record)) return false;
  }
  return true;
}

// A stored coordinate as a texel index: false for NaN or anything off the sheet.
[[nodiscard]] bool texel_index(float value, std::int32_t& out) {
  // Written as a negated range test because NaN fails both comparisons and is thus refused. The
  // limit kSide itself passes, since a width or height may span the whole sheet; fractions are cut
  // off, so 12.7 becomes 12.
  if (!(value >= 0.0f && value < static_cast<float>(kSide + 1))) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

// The records that name a sheet's textures, chain order, each map in list
// order; textures whose name was already dropped have no record.
[[nodiscard]] std::vector<MapRecord> saved_records() {
  std::vector<MapRecord> records;
  // Counts sheets without named maps too, so the number matches the position that sheet_at finds
  // on loading.
  std::uint32_t index = 0;
  for (Sheet* sheet = state().sheets; sheet != nullptr; sheet = sheet->next, ++index) {
    for (MapDef* map = sheet->maps; map != nullptr; map = map->next) {
      const char* const name = state().names->findName(map);
      if (name == nullptr) continue;
      MapRecord record{};
      // The record starts zeroed and the last byte is left out, so a long name is cut short but
      // still terminated.
      std::strncpy(record.name, name, sizeof record.name - 1);
      record.x = map->x;
      record.y = map->y;
      record.w = map->w;
      record.h = map->h;
      record.sheet = index;
      records.push_back(record);
    }
  }
  return records;
}

bool write_records(StreamIO& stream, const std::vector<MapRecord>& records) {
  bool ok = stream.writeU32(static_cast<std::uint32_t>(records.size()));
  for (const MapRecord& r : records) {
    ok = ok && stream.write(sizeof r.name, r.name) && write_float(stream, r.x) && write_float(stream, r.y) &&
         write_float(stream, r.w) && write_float(stream, r.h) && stream.writeU32(r.sheet);
  }
  return ok;
}

// A chain of count new sheets (texels zero); null when one cannot be made.
[[nodiscard]] Sheet* new_chain(std::int32_t count, Sheet*& last) {
  Sheet* first = nullptr;
  last = nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    Sheet* const sheet = new_sheet();
    if (sheet == nullptr) {
      // Frees the sheets made so far; none of them is in the shared chain yet.
      while (first != nullptr) {
        Sheet* const next = first->next;
        destroy_sheet(first);
        first = next;
      }
      return nullptr;
    }
    if (last == nullptr) {
      first = sheet;
    } else {
      last->next = sheet;
    }
    last = sheet;
  }
  return first;
}

// Loaded maps keep the file's record order, so saving again writes the same bytes.
void finish_loaded_sheets(Sheet* first, std::int32_t count) {
  Sheet* sheet = first;
  // Bounded by count, not by null, because push_front has already joined the last new sheet to the
  // older ones.
  for (std::int32_t i = 0; i < count; ++i, sheet = sheet->next) {
    MapDef* reversed = nullptr;
    // new_map puts each map in front, so the chain is in reverse file order here and is turned
    // round once.
    for (MapDef* map = sheet->maps; map != nullptr;) {
      MapDef* const next = map->next;
      map->next = reversed;
      reversed = map;
      map = next;
    }
    sheet->maps = reversed;
    // Free space on a loaded sheet is not worked out from its records, so the rows are marked as
    // taken. They open again when releaseTexture removes the sheet's last map.
    fill_rows(*sheet);
  }
}

bool write_header(StreamIO& stream, const char (&magic)[4], std::uint32_t size) {
  return stream.write(4, magic) && stream.writeU32(size) && stream.writeU32(kSide) &&
         stream.writeU32(static_cast<std::uint32_t>(state().sheetCount));
}

[[nodiscard]] bool read_sheet_header(StreamIO& stream, const char (&magic)[4], std::uint32_t& sheets) {
  std::uint32_t size = 0;
  std::uint32_t side = 0;
  // The sheet count is limited here, before the callers allocate a chain of that length.
  return read_magic(stream, magic) && kr_read_u32(stream, size) && kr_read_u32(stream, side) &&
         kr_read_u32(stream, sheets) &&
         sheets <= static_cast<std::uint32_t>(KrTextureManager::kMaxFileSheets);
}

// Both formats: header, the sheets' texels (sheet files only), the records.
bool save_file(const std::string& name, const char (&magic)[4], bool withTexels) {
  const std::vector<MapRecord> records = saved_records();
  FileWStream file;
  if (!file.create(name)) return false;
  const std::uint64_t texels = withTexels ? static_cast<std::uint64_t>(kSheetTexels) * state().sheetCount : 0;
  // The size covers what follows the size field: side, sheet count and record count make 12, then
  // come texels and records. A list with two records gives 12 + 72 = 84.
  const auto size = static_cast<std::uint32_t>(12 + texels + kRecordSize * records.size());
  bool ok = write_header(file, magic, size);
  for (Sheet* sheet = state().sheets; ok && withTexels && sheet != nullptr; sheet = sheet->next) {
    ok = file.write(kSheetTexels, sheet->bitmap->pixels);
  }
  ok = ok && write_records(file, records);
  file.close();
  return ok;
}

// A texture from a file: held by nobody yet, entered under its record's name.
void enter_loaded(MapDef* map, const char* name) {
  // With a count of 0, the first getTexture for this name raises it to 1.
  map->refCount = 0;
  (void)state().names->add(name, map);
}

}  // namespace

// ---- textures -------------------------------------------------------------------------

KrTextureManager::MapDef* KrTextureManager::getTexture(const char* name, GFXBitmap* bitmap) {
  State& s = state();
  if (const auto* entry = s.names->find(name); entry != nullptr) {
    // The known texture wins over the bitmap passed in. That bitmap belongs to this function on
    // every path, so the caller must not use it after the call.
    delete bitmap;
    ++entry->value->refCount;
    return entry->value;
  }
  // From here the bitmap is freed on any return; its texels have been copied to the sheet by then
  // if it was placed.
  std::unique_ptr<GFXBitmap> owned(bitmap != nullptr ? bitmap : load_bitmap(name));
  if (owned == nullptr || !fits_sheet(*owned)) return nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  Sheet* sheet = s.sheets;
  while (sheet != nullptr && !find_room(*sheet, owned->width, owned->height, x, y)) sheet = sheet->next;
  if (sheet == nullptr) {
    sheet = new_sheet();
    if (sheet == nullptr) return nullptr;
    push_front(sheet, sheet, 1);
    // A fresh sheet is empty and fits_sheet has limited the size, so the corner needs no search.
    x = 0;
    y = 0;
  }
  MapDef* const map = place(*sheet, *owned, x, y);
  if (map != nullptr && !s.names->add(name, map)) {
    releaseTexture(map);
    return nullptr;
  }
  return map;
}

// Enters a texture without holding it, by giving back the reference getTexture counted. A null
// bitmap is refused here, since getTexture would take it as a request to load the file.
KrTextureManager::MapDef* KrTextureManager::addTexture(const char* name, GFXBitmap* bitmap) {
  if (bitmap == nullptr) return nullptr;
  MapDef* const map = getTexture(name, bitmap);
  if (map != nullptr) --map->refCount;
  return map;
}

// Drops the name on the first release even if others still hold the map, so a later request for
// that name makes a new one. The map itself goes when the count reaches 0 or below, which includes
// maps that were entered but never held.
void KrTextureManager::releaseTexture(MapDef* map) {
  if (map == nullptr) return;
  (void)state().names->remove(map);
  if (--map->refCount > 0) return;
  Sheet& sheet = *map->sheet;
  // link points at the pointer that leads to the map, so the head and later entries are unlinked
  // in the same way.
  MapDef** link = &sheet.maps;
  while (*link != nullptr && *link != map) link = &(*link)->next;
  if (*link == nullptr) return;
  *link = map->next;
  // The area is given back at once, but the row spans are not, as a single span per row cannot
  // describe the hole.
  sheet.used -= static_cast<std::int32_t>(map->w) * static_cast<std::int32_t>(map->h);
  destroy_map(map);
  // With no maps left the whole sheet is free again, including pieces that shrink_rows had given
  // up.
  if (sheet.maps == nullptr) {
    free_rows(sheet);
    sheet.used = 0;
  }
}

// Pointers to maps that callers still hold are invalid after this, whatever their counts.
void KrTextureManager::destroyAll() {
  State& s = state();
  while (s.sheets != nullptr) {
    Sheet* const next = s.sheets->next;
    destroy_sheet(s.sheets);
    s.sheets = next;
  }
  s.sheetCount = 0;
  // The old names refer to maps just deleted, so the dictionary is replaced with an empty one.
  s.names = std::make_unique<Dictionary<MapDef*>>();
}

std::int32_t KrTextureManager::sheetCount() { return state().sheetCount; }

KrTextureManager::Sheet* KrTextureManager::firstSheet() { return state().sheets; }

KrTextureManager::MapDef* KrTextureManager::find(const char* name) {
  const auto* entry = state().names->find(name);
  return entry != nullptr ? entry->value : nullptr;
}

const char* KrTextureManager::nameOf(const MapDef* map) {
  return state().names->findName(const_cast<MapDef*>(map));
}

std::int32_t KrTextureManager::nameCount() { return state().names->count(); }

// ---- files -----------------------------------------------------------------------------

bool KrTextureManager::loadList(std::string_view fileName) {
  const std::string full = with_extension(fileName, ".txl");
  // Stays in effect through the loop below, where the bitmaps named in the list are loaded.
  const KrSearchPath scope(full);
  StreamIO* const stream = kr_open_resource(scope.fileName());
  if (stream == nullptr) return false;
  std::uint32_t sheets = 0;
  std::vector<MapRecord> records;
  const bool ok = read_sheet_header(*stream, kListMagic, sheets) && read_records(*stream, records);
  kr_close_resource(stream);
  // A valid file with no sheets is a success with nothing to add.
  if (!ok || sheets == 0) return ok;
  Sheet* last = nullptr;
  Sheet* const first = new_chain(static_cast<std::int32_t>(sheets), last);
  if (first == nullptr) return false;
  push_front(first, last, static_cast<std::int32_t>(sheets));
  for (const MapRecord& record : records) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Positions count from the first new sheet. The check against sheets keeps the walk from
    // running on into older sheets joined behind them.
    Sheet* const sheet = record.sheet < sheets ? sheet_at(first, record.sheet) : nullptr;
    if (sheet == nullptr || !texel_index(record.x, x) || !texel_index(record.y, y)) continue;
    const std::unique_ptr<GFXBitmap> bitmap(load_bitmap(record.name));
    // The loaded bitmap's own size is used, not the one in the record, as the picture may differ
    // from when the list was saved. A record that does not fit is skipped and the rest still load.
    if (bitmap == nullptr || !fits_sheet(*bitmap) || x + bitmap->width > kSide || y + bitmap->height > kSide)
      continue;
    if (MapDef* const map = place(*sheet, *bitmap, x, y)) enter_loaded(map, record.name);
  }
  finish_loaded_sheets(first, static_cast<std::int32_t>(sheets));
  return true;
}

bool KrTextureManager::saveList(std::string_view fileName) {
  return save_file(with_extension(fileName, ".txl"), kListMagic, false);
}

bool KrTextureManager::loadSheets(std::string_view fileName) {
  const std::string full = with_extension(fileName, ".txs");
  const KrSearchPath scope(full);
  StreamIO* const stream = kr_open_resource(scope.fileName());
  if (stream == nullptr) return false;
  std::uint32_t sheets = 0;
  bool ok = read_sheet_header(*stream, kSheetMagic, sheets);
  Sheet* last = nullptr;
  Sheet* first = nullptr;
  if (ok && sheets > 0) {
    first = new_chain(static_cast<std::int32_t>(sheets), last);
    ok = first != nullptr;
  }
  // The new chain still ends in null because it is not yet joined to the shared one, so this loop
  // fills just the new sheets.
  for (Sheet* sheet = first; ok && sheet != nullptr; sheet = sheet->next) {
    ok = kr_read_all(*stream, kSheetTexels, sheet->bitmap->pixels);
  }
  std::vector<MapRecord> records;
  ok = ok && read_records(*stream, records);
  kr_close_resource(stream);
  // Since nothing has been shared so far, a failed read frees the new chain and leaves the
  // existing textures as they were. A file with no sheets also ends here and returns true.
  if (!ok || first == nullptr) {
    for (Sheet* sheet = first; sheet != nullptr;) {
      Sheet* const next = sheet->next;
      destroy_sheet(sheet);
      sheet = next;
    }
    return ok;
  }
  push_front(first, last, static_cast<std::int32_t>(sheets));
  for (const MapRecord& record : records) {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    Sheet* const sheet = record.sheet < sheets ? sheet_at(first, record.sheet) : nullptr;
    // Position and size both come from the file, so the rectangle must be at least one texel each
    // way and end on the sheet before a view is made.
    if (sheet == nullptr || !texel_index(record.x, x) || !texel_index(record.y, y) || !texel_index(record.w, w) ||
        !texel_index(record.h, h) || w < 1 || h < 1 || x + w > kSide || y + h > kSide)
      continue;
    // The texels arrived with the sheet, so the map is registered without place.
    if (MapDef* const map = new_map(*sheet, x, y, w, h)) enter_loaded(map, record.name);
  }
  finish_loaded_sheets(first, static_cast<std::int32_t>(sheets));
  return true;
}

bool KrTextureManager::saveSheets(std::string_view fileName) {
  return save_file(with_extension(fileName, ".txs"), kSheetMagic, true);
}
