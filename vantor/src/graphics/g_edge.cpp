// Edge lists (drawing masks), span clipping against them, and the shared
// span buffer.
#include "g_edge.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "filstrm.h"
#include "g_span.h"
#include "g_surfac.h"

// Holds drawing masks as rows of sorted pixel runs, clips span lists against them, and keeps the
// one span buffer the primitives share. A mask is built from a bitmap or read from a file, and
// intersectRect lends part of it to a second list that uses the lender's heads and runs. Clipping
// walks spans and runs side by side, row by row, and takes records from the end of the buffer when
// a span falls into several pieces. snapshot and restore bring back a mask that consuming has
// eaten into.
GFXSpanList gfx_span_list;

bool span_buffer_alloc(std::int32_t count) {
  // The old buffer goes even when the new one is refused, so after a failure begin_spans returns
  // false.
  span_buffer_free();
  if (count <= 0) return false;
  GFXSpan* base = new (std::nothrow) GFXSpan[static_cast<std::size_t>(count)]();
  if (base == nullptr) return false;
  gfx_span_list.base = base;
  gfx_span_list.split = base;
  gfx_span_list.first = nullptr;
  gfx_span_list.first_row = 0;
  gfx_span_list.row_count = 0;
  gfx_span_list.capacity = count;
  gfx_span_list.free_count = count;
  return true;
}

void span_buffer_free() {
  delete[] gfx_span_list.base;
  gfx_span_list.base = gfx_span_list.split = gfx_span_list.first = nullptr;
  gfx_span_list.capacity = gfx_span_list.free_count = 0;
  gfx_span_list.row_count = 0;
}

namespace {
constexpr std::int32_t kMaxFileRows = 1 << 20;
constexpr std::int32_t kMaxFileRuns = 1 << 22;
// Stored rows and run ends stay within this of 0, so row offsets, row ends
// and run widths never leave 32 bits.
constexpr std::int32_t kMaxFileCoordinate = 1 << 30;
}  // namespace

GFXEdgeList::GFXEdgeList(std::int32_t rowSlots, std::int32_t spans) {
  if (rowSlots <= 0 || spans <= 0) return;
  heads = new (std::nothrow) GFXMaskRun*[static_cast<std::size_t>(rowSlots)]();
  pool = heads == nullptr ? nullptr : new (std::nothrow) GFXMaskRun[static_cast<std::size_t>(spans)];
  // Either both arrays exist or neither does; without them heads is null and buildFromBitmap
  // refuses.
  if (pool == nullptr) {
    delete[] heads;
    heads = nullptr;
    return;
  }
  rowCapacity = rowSlots;
  runCapacity = spans;
  reset();
}

GFXEdgeList::~GFXEdgeList() { freeStorage(); }

void GFXEdgeList::freeStorage() {
  // Borrowed heads and runs belong to the lender, but a snapshot is the list's own.
  if (ownsStorage) {
    delete[] heads;
    delete[] pool;
  }
  delete[] snap;
  heads = nullptr;
  pool = nullptr;
  snap = nullptr;
  snapWords = 0;
  freeList = nullptr;
  rowCapacity = runCapacity = rows = rowsUsed = 0;
  ownsStorage = true;
  lender = nullptr;
}

void GFXEdgeList::reset() {
  // A borrowed region's heads and runs are the lender's, perhaps lent again since.
  if (lender != nullptr) {
    freeStorage();
    return;
  }
  // A list read from a file has rowCapacity 0 but real rows, so the larger of the two covers both
  // kinds.
  if (heads != nullptr) std::fill(heads, heads + std::max(rowCapacity, rows), nullptr);
  freeList = nullptr;
  // Linked from the back, so takeRun hands out pool[0] first, then pool[1].
  for (std::int32_t i = runCapacity - 1; i >= 0; --i) {
    pool[i].next = freeList;
    freeList = &pool[i];
  }
  rowsUsed = 0;
}

GFXMaskRun* GFXEdgeList::row(std::int32_t y) const {
  const std::int32_t i = y - firstRowY;
  // Null stands both for a row outside the mask and for a row without runs.
  return (heads != nullptr && i >= 0 && i < rows) ? heads[i] : nullptr;
}

std::int32_t GFXEdgeList::freeRuns() const {
  if (lender != nullptr) return lender->freeRuns();
  std::int32_t n = 0;
  for (const GFXMaskRun* r = freeList; r != nullptr; r = r->next) ++n;
  return n;
}

GFXMaskRun* GFXEdgeList::takeRun() {
  // A borrowed list has no free runs of its own and draws on the lender's.
  if (lender != nullptr) return lender->takeRun();
  GFXMaskRun* r = freeList;
  if (r != nullptr) freeList = r->next;
  return r;
}

void GFXEdgeList::giveRun(GFXMaskRun* r) {
  if (lender != nullptr) {
    lender->giveRun(r);
    return;
  }
  r->next = freeList;
  freeList = r;
}

bool GFXEdgeList::buildFromBitmap(const GFXSurface& s, std::uint8_t key) {
  if (heads == nullptr || s.pixels == nullptr || s.depth != 8) return false;
  const auto rowHasKey = [&](std::int32_t y) {
    const std::uint8_t* p = s.pixels + static_cast<std::ptrdiff_t>(y) * s.stride;
    return std::find(p, p + s.width, key) != p + s.width;
  };
  // Rows without the key at top and bottom are left out. With no key anywhere, first ends at the
  // height, n is 0 and the result is an empty mask that counts as success.
  std::int32_t first = 0;
  while (first < s.height && !rowHasKey(first)) ++first;
  std::int32_t last = s.height - 1;
  while (last >= first && !rowHasKey(last)) --last;
  const std::int32_t n = last - first + 1;
  if (n > rowCapacity) return false;
  reset();
  firstRowY = first;
  rows = n;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t* p = s.pixels + static_cast<std::ptrdiff_t>(first + i) * s.stride;
    GFXMaskRun** tail = &heads[i];
    for (std::int32_t x = 0; x < s.width;) {
      if (p[x] != key) {
        ++x;
        continue;
      }
      // Key pixels at 3, 4, 5 and 9 become the runs 3 to 5 and 9 to 9.
      std::int32_t x1 = x;
      while (x1 + 1 < s.width && p[x1 + 1] == key) ++x1;
      GFXMaskRun* r = takeRun();
      if (r == nullptr) return false;
      *r = {x, x1, nullptr};
      *tail = r;
      tail = &r->next;
      // Taking the last free run is a failure too, so a finished mask has at least one left, which
      // intersectRect requires.
      if (freeList == nullptr) return false;
      x = x1 + 1;
    }
  }
  rowsUsed = rows;
  return true;
}

bool GFXEdgeList::intersectRect(GFXEdgeList& out, const IntRect& rect) {
  out.freeStorage();
  out.rows = 0;
  const std::int32_t start = std::max(rect.upperL.y, firstRowY);
  const std::int32_t end = std::min(rect.lowerR.y, firstRowY + rows);
  // The copy uses head slots behind the used rows, so its height is cut to the slots left: with
  // 100 slots and 60 used, at most 40 rows.
  const std::int32_t n = std::min(end - start, rowCapacity - rowsUsed);
  if (n <= 0 || freeList == nullptr) return false;
  out.ownsStorage = false;
  // Run requests of the borrowed list now go to this one, which must therefore outlive it.
  out.lender = this;
  out.heads = heads + rowsUsed;
  out.firstRowY = start;
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    GFXMaskRun** tail = &out.heads[i];
    *tail = nullptr;
    for (const GFXMaskRun* r = heads[start - firstRowY + i]; r != nullptr; r = r->next) {
      if (r->x1 <= rect.upperL.x) continue;
      if (r->x0 > rect.lowerR.x) break;
      GFXMaskRun* c = takeRun();
      // When the pool runs dry, the row keeps the pieces copied so far.
      if (c == nullptr) break;
      *c = {std::max(r->x0, rect.upperL.x), std::min(r->x1, rect.lowerR.x), nullptr};
      *tail = c;
      tail = &c->next;
    }
    // Empty rows at the bottom are cut off; empty ones between filled rows stay.
    if (out.heads[i] != nullptr) kept = i + 1;
  }
  out.rows = kept;
  out.rowsUsed = kept;
  if (kept == 0) return false;
  // Reserves the slots, so the next call lends a different stretch.
  rowsUsed += kept;
  return true;
}

bool GFXEdgeList::snapshot() {
  delete[] snap;
  snap = nullptr;
  snapWords = 0;
  // Each row is stored as a count and then x0 and x1 per run: 3 to 5 and 9 to 9 become 2, 3, 5, 9,
  // 9. The number of rows is not stored, so it must be unchanged when restore reads this back.
  std::int32_t words = rows;
  for (std::int32_t i = 0; i < rows; ++i)
    for (const GFXMaskRun* r = heads[i]; r != nullptr; r = r->next) words += 2;
  snap = new (std::nothrow) std::int32_t[static_cast<std::size_t>(words) + 1];
  if (snap == nullptr) return false;
  std::int32_t* w = snap;
  for (std::int32_t i = 0; i < rows; ++i) {
    std::int32_t* countAt = w++;
    *countAt = 0;
    for (const GFXMaskRun* r = heads[i]; r != nullptr; r = r->next) {
      *w++ = r->x0;
      *w++ = r->x1;
      ++*countAt;
    }
  }
  snapWords = words;
  return true;
}

void GFXEdgeList::restore() {
  if (snap == nullptr || pool == nullptr) return;
  std::int32_t used = 0;
  const std::int32_t* w = snap;
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t n = *w++;
    GFXMaskRun** tail = &heads[i];
    *tail = nullptr;
    for (std::int32_t k = 0; k < n && used < runCapacity; ++k, w += 2) {
      // Runs are dealt again from the start of the pool, whatever their present links, which takes
      // back those lent or consumed. Lists obtained from intersectRect are stale afterwards.
      GFXMaskRun* r = &pool[used++];
      *r = {w[0], w[1], nullptr};
      *tail = r;
      tail = &r->next;
    }
  }
  for (std::int32_t i = rows; i < rowCapacity; ++i) heads[i] = nullptr;
  freeList = nullptr;
  for (std::int32_t i = runCapacity - 1; i >= used; --i) {
    pool[i].next = freeList;
    freeList = &pool[i];
  }
  rowsUsed = rows;
}

// Returns a new list for the caller to delete, or null if the reading fails.
GFXEdgeList* GFXEdgeList::load(std::string_view name) {
  auto* e = new (std::nothrow) GFXEdgeList;
  if (e != nullptr && !e->readFile(name)) {
    delete e;
    e = nullptr;
  }
  return e;
}

bool GFXEdgeList::readFile(std::string_view name) {
  FileRStream file(name);
  // Tested before the old contents go: a file that cannot be opened leaves the list as it was,
  // while later failures leave it empty.
  if (file.getStatus() != StreamIO::Ok) return false;
  freeStorage();
  // First row, row count and total runs form a 12-byte header. Two rows with three runs need 12 +
  // 8 + 24 = 44 bytes in all.
  std::int32_t first = 0, n = 0, total = 0;
  if (!file.readI32(first) || !file.readI32(n) || !file.readI32(total) || n < 0 || n > kMaxFileRows || total < 0 ||
      total > kMaxFileRuns || first < -kMaxFileCoordinate || first > kMaxFileCoordinate - n)
    return false;
  // Each row takes a count word and each run two words: a file too short for
  // them is refused before anything is allocated for them.
  if (std::int64_t{12} + 4 * std::int64_t{n} + 8 * std::int64_t{total} > file.getSize()) return false;
  pool = new (std::nothrow) GFXMaskRun[static_cast<std::size_t>(total) + 1];
  heads = pool == nullptr ? nullptr : new (std::nothrow) GFXMaskRun*[static_cast<std::size_t>(n) + 1]();
  if (heads == nullptr) {
    freeStorage();
    return false;
  }
  // takeRun gives out no more than this, so rows holding more runs than the header states make the
  // reading fail.
  runCapacity = total;
  reset();
  firstRowY = first;
  rows = n;
  bool good = true;
  for (std::int32_t i = 0; good && i < n; ++i) {
    std::int32_t count = 0;
    good = file.readI32(count) && count >= 0;
    GFXMaskRun** tail = &heads[i];
    // One below the smallest 32-bit value, so the first run passes the order test; later runs must
    // start past the end of the one before.
    std::int64_t previousEnd = std::int64_t{INT32_MIN} - 1;
    for (std::int32_t k = 0; good && k < count; ++k) {
      std::int32_t x0 = 0, x1 = 0;
      good = file.readI32(x0) && file.readI32(x1) && x0 <= x1 && x0 > previousEnd && x0 >= -kMaxFileCoordinate &&
             x1 <= kMaxFileCoordinate;
      GFXMaskRun* r = good ? takeRun() : nullptr;
      good = good && r != nullptr;
      if (!good) break;
      *r = {x0, x1, nullptr};
      *tail = r;
      tail = &r->next;
      previousEnd = x1;
    }
  }
  if (!good) {
    freeStorage();
    return false;
  }
  // The heads have no spare slots to lend, and capacity 0 says so: intersectRect returns false for
  // this list, and buildFromBitmap refuses a mask with rows.
  rowCapacity = 0;
  rowsUsed = rows;
  return true;
}

bool GFXEdgeList::writeFile(std::string_view name) const {
  FileWStream file;
  if (!file.create(name)) return false;
  // The header carries the total, so the runs are counted before the first write.
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < rows; ++i)
    for (const GFXMaskRun* r = heads[i]; r != nullptr; r = r->next) ++total;
  file.writeI32(firstRowY);
  file.writeI32(rows);
  file.writeI32(total);
  for (std::int32_t i = 0; i < rows; ++i) {
    std::int32_t n = 0;
    for (const GFXMaskRun* r = heads[i]; r != nullptr; r = r->next) ++n;
    file.writeI32(n);
    for (const GFXMaskRun* r = heads[i]; r != nullptr; r = r->next) {
      file.writeI32(r->x0);
      file.writeI32(r->x1);
    }
  }
  return file.flush() && file.getStatus() == StreamIO::Ok;
}

// ---- span clipping ----

namespace {

// The new-row flag survives, because walkers of the list count rows by it.
void reject(GFXSpan& s) { s.flags = (s.flags & kSpanNewRow) | kSpanEmpty; }

// Removes [a, b] (inside *link's run) from the mask row.
void consume_piece(GFXEdgeList& mask, GFXMaskRun** link, std::int32_t a, std::int32_t b) {
  GFXMaskRun* r = *link;
  // Taking 10 to 14 from a run 10 to 20 leaves 15 to 20; taking 13 to 15 leaves 10 to 12 and 16 to
  // 20, which needs a second run.
  if (a <= r->x0 && b >= r->x1) {
    *link = r->next;
    mask.giveRun(r);
  } else if (a <= r->x0) {
    r->x0 = b + 1;
  } else if (b >= r->x1) {
    r->x1 = a - 1;
  } else if (GFXMaskRun* right = mask.takeRun(); right != nullptr) {
    *right = {b + 1, r->x1, r->next};
    r->x1 = a - 1;
    r->next = right;
  }
}

struct Clipper {
  GFXSpanList& list;
  GFXEdgeList& mask;
  bool consume;
  bool outOfRecords = false;

  // Clips one span (and its splits) against the row's runs from *link on.
  // Returns the last record of the chain it produced.
  GFXSpan* clip(GFXSpan* rec, GFXMaskRun**& link) {
    // A span clipped earlier has its extent in x0 and x1, so a list can be clipped again.
    const bool wasClipped = (rec->flags & (kSpanStartClipped | kSpanEndClipped)) != 0;
    std::int32_t a = wasClipped ? rec->x0 : rec->x;
    std::int32_t b = wasClipped ? rec->x1 : rec->x + rec->count_m1;
    for (;;) {
      while (*link != nullptr && (*link)->x1 < a) link = &(*link)->next;
      if (*link == nullptr) {
        reject(*rec);
        return rec;
      }
      GFXMaskRun* run = *link;
      if (a < run->x0) {
        a = run->x0;
        rec->flags |= kSpanStartClipped;
      }
      if (b > run->x1) {
        GFXMaskRun* nextRun = run->next;
        // The span reaches the next run as well and needs another record. A span 0 to 30 over runs
        // 5 to 10 and 20 to 25 ends as two records, 5 to 10 and 20 to 25.
        if (nextRun != nullptr && nextRun->x0 <= b && !outOfRecords) {
          if (list.free_count - 1 < 0 || list.split == nullptr || list.split < list.base) {
            outOfRecords = true;
          } else {
            --list.free_count;
            GFXSpan* split = list.split--;
            rec->flags |= kSpanEndClipped;
            rec->x0 = a;
            rec->x1 = run->x1;
            *split = *rec;
            // The split lies on the same row, so it must not inherit the new-row flag.
            split->flags = kSpanStartClipped;
            split->next = rec->next;
            rec->next = split;
            if (consume) consume_piece(mask, link, a, run->x1);
            // If the run was used up, consume_piece has already moved the link on to the next one.
            if (*link == run) link = &run->next;
            rec = split;
            a = nextRun->x0;
            continue;
          }
        }
        b = run->x1;
        rec->flags |= kSpanEndClipped;
      }
      // The span lies in a gap: 12 to 15 between runs 5 to 10 and 20 to 25 gets a = 20 and b = 15.
      if (a > b) {
        reject(*rec);
        return rec;
      }
      if (rec->flags & (kSpanStartClipped | kSpanEndClipped)) {
        rec->x0 = a;
        rec->x1 = b;
      }
      if (consume) consume_piece(mask, link, a, b);
      return rec;
    }
  }

  void run() {
    GFXSpan* first = list.first;
    if (first == nullptr) return;
    const std::int32_t mf = mask.firstRow(), mr = mask.rowCount();
    const std::int32_t lf = list.first_row, lr = list.row_count;
    if (mr <= 0 || lf + lr <= mf || lf >= mf + mr) {
      // No rows in common: one empty record remains, so the list still has a first span.
      reject(*first);
      first->next = nullptr;
      return;
    }
    if (lf < mf) {
      // Rows above the mask are dropped. With the list at row 10 and the mask at 13, three new-row
      // flags are passed and row_count falls by 3.
      std::int32_t y = lf;
      GFXSpan* s = first;
      while (s != nullptr && y < mf) {
        s = s->next;
        if (s != nullptr && (s->flags & kSpanNewRow)) ++y;
      }
      if (s == nullptr) return;
      // The first span stands for first_row itself, so its flag must go or later walkers would be
      // one row off.
      s->flags &= ~kSpanNewRow;
      list.first = s;
      list.row_count -= mf - lf;
      list.first_row = mf;
    }
    list.split = list.base + (list.capacity - 1);
    std::int32_t mrow = list.first_row - mf;
    GFXSpan* rec = list.first;
    while (rec != nullptr && !outOfRecords) {
      // Rows below the mask are cut off behind one rejected record.
      if (mrow >= mr) {
        reject(*rec);
        rec->next = nullptr;
        return;
      }
      // The link only moves forward along the row, so the spans of a row must run from left to
      // right without overlapping.
      GFXMaskRun** link = mask.rowLink(mrow);
      do {
        if (!(rec->flags & kSpanEmpty)) rec = clip(rec, link);
        rec = rec->next;
      } while (rec != nullptr && !(rec->flags & kSpanNewRow) && !outOfRecords);
      ++mrow;
    }
  }
};

}  // namespace

void gfx_mask_clip_spans(GFXSpanList& list, GFXEdgeList& mask) { Clipper{list, mask, false}.run(); }

// Accepted pieces are also cut out of the mask, so a later list clipped against it skips those
// pixels until restore brings them back.
void gfx_mask_consume_spans(GFXSpanList& list, GFXEdgeList& mask) { Clipper{list, mask, true}.run(); }
