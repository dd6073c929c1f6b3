/*
 * These tests build edge lists, which hold runs of key-coloured pixels per row, from small
 * canvases and compare each row's runs as text. The list under test then lends sub-regions from
 * its own storage, clips or consumes spans, or goes to disk and back. Span tests work on the
 * global gfx_span_list, so the span buffer must be allocated before the list is filled in and is
 * freed at the end. Run ends are inclusive columns, while the bottom row of a rectangle handed to
 * intersectRect is left out.
 */
#include "g_edge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filstrm.h"
#include "g_span.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Walks the linked runs of one row into text such as "0-1,3-3". A row without runs gives an empty
// string, so the same comparison also proves that a row is empty.
std::string rowRuns(const GFXEdgeList& e, std::int32_t y) {
  std::string out;
  for (const GFXMaskRun* r = e.row(y); r != nullptr; r = r->next)
    out += (out.empty() ? "" : ",") + std::to_string(r->x0) + "-" + std::to_string(r->x1);
  return out;
}

// A list of rows first..first+rows-1, each holding the given runs.
void fill(GFXEdgeList& e, std::int32_t rows, const std::vector<std::pair<int, int>>& runs) {
  // The background is 5 and the key is 0, so just the pixels written below become runs. The canvas
  // is 100 wide, which bounds the columns a case may use.
  Canvas picture(100, rows, 5);
  for (std::int32_t y = 0; y < rows; ++y)
    for (const auto& [a, b] : runs)
      for (int x = a; x <= b; ++x) *picture.inner.pixelAt(x, y) = 0;
  // ASSERT_TRUE returns from the enclosing function and so needs a void one, which is why the list
  // is filled through a reference.
  ASSERT_TRUE(e.buildFromBitmap(picture.s(), 0));
}

TEST(EdgeListTest, BuildsRunsOfTheKeyColour) {
  Canvas picture(4, 3, 5);
  *picture.inner.pixelAt(0, 1) = 0;
  *picture.inner.pixelAt(1, 1) = 0;
  *picture.inner.pixelAt(3, 1) = 0;
  GFXEdgeList e(8, 8);
  ASSERT_TRUE(e.buildFromBitmap(picture.s(), 0));
  // Rows 0 and 2 hold no key pixel and are trimmed, leaving row 1 as both the first and the last
  // row.
  EXPECT_EQ(e.firstRow(), 1);
  EXPECT_EQ(e.rowCount(), 1);
  EXPECT_EQ(rowRuns(e, 1), "0-1,3-3");
  GFXEdgeList exact(8, 2);  // the pool must hold more runs than the region
  EXPECT_FALSE(exact.buildFromBitmap(picture.s(), 0));
  // The first argument is the row capacity; with none, even the one occupied row does not fit.
  GFXEdgeList fewRows(0, 8);
  EXPECT_FALSE(fewRows.buildFromBitmap(picture.s(), 0));
}

TEST(EdgeListTest, SubRegionSnapshotAndRestore) {
  GFXEdgeList e(64, 200);
  // Twenty rows of two runs take 40 of the 200 runs and 20 of the 64 rows, leaving space to lend.
  fill(e, 20, {{0, 10}, {12, 30}});
  ASSERT_TRUE(e.snapshot());
  const std::int32_t freeBefore = e.freeRuns();
  GFXEdgeList sub;
  ASSERT_TRUE(e.intersectRect(sub, IntRect(10, 5, 20, 9)));
  // Rows 5 to 8 are covered, four in number, because the bottom value 9 is exclusive.
  EXPECT_EQ(sub.firstRow(), 5);
  EXPECT_EQ(sub.rowCount(), 4);
  EXPECT_EQ(rowRuns(sub, 5), "12-20");  // [0, 10] ends at the left edge: skipped
  EXPECT_EQ(rowRuns(sub, 9), "");
  GFXEdgeList second;
  ASSERT_TRUE(e.intersectRect(second, IntRect(0, 0, 5, 2)));
  // Both sub-regions draw on the lender's rows: its own 20, then 4 and 2 more. The restore below
  // drops back to the snapshot, so 6 rows and their runs are free again while the lender's content
  // stays.
  EXPECT_EQ(e.rowsInUse(), 20 + 4 + 2);
  e.restore();
  EXPECT_EQ(e.rowsInUse(), 20);
  EXPECT_EQ(e.freeRuns(), freeBefore);
  EXPECT_EQ(rowRuns(e, 7), "0-10,12-30");
  GFXEdgeList none;
  // Columns 40 to 50 lie right of the last run, which ends at 30, and an empty intersection is
  // reported as false.
  EXPECT_FALSE(e.intersectRect(none, IntRect(40, 0, 50, 10)));
}

// A sub-region kept from an earlier frame, emptied after its rows were lent
// again, leaves the new borrower's rows alone.
TEST(EdgeListTest, ResettingAnOldSubRegionGivesItUpWithoutTouchingTheLender) {
  GFXEdgeList e(64, 200);
  fill(e, 20, {{0, 30}});
  ASSERT_TRUE(e.snapshot());
  GFXEdgeList old;
  ASSERT_TRUE(e.intersectRect(old, IntRect(0, 0, 10, 5)));
  e.restore();
  GFXEdgeList current;
  ASSERT_TRUE(e.intersectRect(current, IntRect(5, 0, 20, 5)));
  // The rows that old borrowed went back at the restore and were lent to current, so the reset may
  // clear just its own view of them.
  old.reset();
  EXPECT_EQ(old.rowCount(), 0);
  EXPECT_EQ(rowRuns(current, 0), "5-20");
  EXPECT_EQ(rowRuns(current, 4), "5-20");
  EXPECT_EQ(rowRuns(e, 3), "0-30");
}

// One row-0 scenario: a span from x0 to x1 inclusive is run against the mask runs, either cutting
// the span alone or also removing the covered part from the mask.
struct SpanCase {
  const char* name;
  bool consume;
  std::int32_t x0, x1;
  std::vector<std::pair<int, int>> mask;
  std::string pieces;     // visible spans after the clip
  std::string maskAfter;  // the mask row afterwards
};

TEST(EdgeListTest, ClipsAndConsumesSpans) {
  ASSERT_TRUE(span_buffer_alloc(64));
  const SpanCase cases[] = {
      {"split over two runs", false, 0, 99, {{10, 19}, {40, 49}}, "10-19,40-49", "10-19,40-49"},
      {"consumed runs vanish", true, 0, 99, {{10, 19}, {40, 49}}, "10-19,40-49", ""},
      {"inside a run splits it", true, 20, 29, {{0, 99}}, "20-29", "0-19,30-99"},
      {"covering the start", true, 0, 29, {{10, 99}}, "10-29", "30-99"},
      {"in a gap", false, 25, 35, {{0, 20}, {40, 50}}, "", "0-20,40-50"},
  };
  for (const SpanCase& c : cases) {
    GFXEdgeList mask(8, 16);
    fill(mask, 1, c.mask);
    GFXSpanList& list = gfx_span_list;
    list.first_row = 0;
    list.row_count = 1;
    list.first = list.base;
    // One span is in use, yet two records are taken off the free count; the three-span test below
    // likewise takes off four. Clipping needs free records, since a span over two runs becomes two
    // pieces.
    list.free_count = list.capacity - 2;
    *list.base = {};
    list.base->x = c.x0;
    // The length is stored minus one, so a span from 0 to 99 has 99 here.
    list.base->count_m1 = c.x1 - c.x0;
    if (c.consume) gfx_mask_consume_spans(list, mask);
    else gfx_mask_clip_spans(list, mask);
    std::string pieces;
    for (const GFXSpan* s = list.first; s != nullptr; s = s->next) {
      if (s->flags & kSpanEmpty) continue;
      // A clipped piece has its visible ends in x0 and x1. An untouched span is still described by
      // x and count_m1, so the text must be built from the matching pair.
      const bool clipped = s->flags & (kSpanStartClipped | kSpanEndClipped);
      pieces += (pieces.empty() ? "" : ",") + std::to_string(clipped ? s->x0 : s->x) + "-" +
                std::to_string(clipped ? s->x1 : s->x + s->count_m1);
    }
    EXPECT_EQ(pieces, c.pieces) << c.name;
    EXPECT_EQ(rowRuns(mask, 0), c.maskAfter) << c.name;
  }
  span_buffer_free();
}

TEST(EdgeListTest, SpansBelowTheMaskAreCut) {
  ASSERT_TRUE(span_buffer_alloc(16));
  GFXEdgeList mask(8, 16);
  fill(mask, 2, {{0, 9}});  // rows 0 and 1
  GFXSpanList& list = gfx_span_list;
  // The spans stand on rows 1, 2 and 3, and the mask ends at row 1.
  list.first_row = 1;
  list.row_count = 3;
  list.first = list.base;
  list.free_count = list.capacity - 4;
  for (int i = 0; i < 3; ++i) {
    list.base[i] = {};
    // The first span takes its row from first_row; the flag on each later one moves down a row.
    list.base[i].flags = i == 0 ? 0 : kSpanNewRow;
    list.base[i].count_m1 = 4;
    list.base[i].next = i < 2 ? &list.base[i + 1] : nullptr;
  }
  gfx_mask_clip_spans(list, mask);
  EXPECT_FALSE(list.base[0].flags & kSpanEmpty);
  EXPECT_TRUE(list.base[1].flags & kSpanEmpty);
  // The chain ends at the first span below the mask, so the third span is no longer reached.
  EXPECT_EQ(list.base[1].next, nullptr);
  span_buffer_free();
}

TEST(EdgeListTest, FileRoundTripAndBadFiles) {
  const auto dir = std::filesystem::temp_directory_path() / ("gfx_edge_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  GFXEdgeList e(8, 16);
  fill(e, 3, {{1, 2}, {5, 9}});
  const std::string good = (dir / "good.edg").string();
  ASSERT_TRUE(e.writeFile(good));
  std::unique_ptr<GFXEdgeList> loaded(GFXEdgeList::load(good));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(rowRuns(*loaded, 2), "1-2,5-9");
  // Writes the words as a raw file and expects the reader to refuse it. The stream is closed first
  // so that the data is in the file before it is opened again.
  const auto badFile = [&](const char* name, std::vector<std::int32_t> words) {
    const std::string path = (dir / name).string();
    FileWStream out;
    EXPECT_TRUE(out.create(path));
    for (const std::int32_t w : words) out.writeI32(w);
    out.close();
    GFXEdgeList l;
    EXPECT_FALSE(l.readFile(path)) << name;
  };
  // The words are the first row, the number of rows, the total of runs, then for each row its run
  // count and the run ends. Here the number of rows is -1.
  badFile("negative", {0, -1, 0});
  badFile("reversed", {0, 1, 1, 1, 9, 2});
  // The runs 0-5 and 5-8 share column 5.
  badFile("overlapping", {0, 1, 2, 2, 0, 5, 5, 8});
  // The total promises one run, but the row claims two.
  badFile("too many runs", {0, 1, 1, 2, 0, 1, 3, 4});
  std::filesystem::remove_all(dir);
}

}  // namespace
