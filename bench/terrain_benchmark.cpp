// Terrain height queries and line tests per second on a mapped 256 x 256
// terrain, each beside a plain loop over an array of the same corner heights.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "g_bitmap.h"
#include "grid_walker.h"
#include "grid_writer.h"

namespace {

constexpr int kSquares = 256;
// A square is 1 << 9 = 512 units wide, so the terrain spans 256 * 512 = 131072 units each way.
constexpr int kShift = 9;
constexpr int kPoints = 4096;

// Advances the caller's seed and returns a value from 0 to 2^24 - 1, so a fixed seed gives the
// same points and lines on every run.
std::uint32_t next(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

// Built once and shared by all the benchmarks, so the grid queries and the array baselines work on
// the same heights, points and lines.
struct Terrain {
  GridFile file;
  std::vector<std::int32_t> corners;  // (kSquares + 1)^2 heights for the baselines
  std::vector<IntPoint2> points;
  std::vector<IntSegment3> shortLines, longLines;

  Terrain() {
    std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(kSquares, kSquares));
    std::int32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = i * 12;
    for (int y = 0; y < kSquares; ++y) {
      // Rows are stored upside down, y = 0 in the bitmap's last row. Values reach at most 199 + 30
      // = 229, so they fit a byte, and through the table the highest ground is 229 * 12 = 2748.
      for (int x = 0; x < kSquares; ++x) *bitmap->pixelAt(x, kSquares - 1 - y) = static_cast<std::uint8_t>((x * 3 + y * 5) % 200 + (x / 8 % 3) * 15);
    }
    GridFile authored;
    authored.create(-1, *bitmap);
    authored.setHeightTable(table);
    const std::string path = (std::filesystem::temp_directory_path() / "terrain_benchmark.vol").string();
    std::string why;
    // The queries run on the terrain loaded back from the volume, not on the authored copy. A
    // failure ends the process, since there is no benchmark state here to report it to.
    if (!write_terrain_volume(authored, path, {}, why) || !file.load(path)) std::abort();
    corners.resize((kSquares + 1) * (kSquares + 1));
    for (int y = 0; y <= kSquares; ++y) {
      for (int x = 0; x <= kSquares; ++x) {
        // There are 257 corners but 256 squares a side, so the last row and column repeat the
        // height of the square before: x = 256 asks at 255 * 512 = 130560.
        corners[y * (kSquares + 1) + x] = file.getHeight({std::min(x, kSquares - 1) << kShift, std::min(y, kSquares - 1) << kShift}).height;
      }
    }
    std::uint32_t seed = 22;
    const std::int32_t extent = kSquares << kShift;
    for (int i = 0; i < kPoints; ++i) {
      // Points stay below the extent, so arrayHeight() never looks past corner 256.
      points.emplace_back(next(seed) % extent, next(seed) % extent);
      const IntPoint3 a(next(seed) % extent, next(seed) % extent, 1200 + next(seed) % 2000);
      // The sum is unsigned and becomes signed again on its way into clamp: x = 100 with a draw of
      // 500 gives -1400, clamped to 0. Heights from 1200 to 3199 straddle the 2748 peak, so some
      // lines can hit the ground and others pass over it.
      const IntPoint3 b(std::clamp<std::int32_t>(a.x + next(seed) % 4000 - 2000, 0, extent - 1),
                        std::clamp<std::int32_t>(a.y + next(seed) % 4000 - 2000, 0, extent - 1), 1200 + next(seed) % 2000);
      shortLines.emplace_back(a, b);
      // The long line ends at its start point mirrored through the middle of the terrain, at the
      // short line's end height.
      longLines.emplace_back(a, IntPoint3(extent - 1 - a.x, extent - 1 - a.y, b.z));
    }
  }

  // The plain loop: the corner heights of the square under the point, blended.
  [[nodiscard]] std::int32_t arrayHeight(std::int32_t x, std::int32_t y) const {
    // The shift picks the square and the low 9 bits the place in it. With x = 768 the column is 1
    // and fx is 256, so corners of 100 and 140 blend to 100 + (40 * 256 >> 9) = 120.
    const int cx = x >> kShift, cy = y >> kShift;
    const std::int32_t fx = x & ((1 << kShift) - 1), fy = y & ((1 << kShift) - 1);
    const std::int32_t* row = &corners[cy * (kSquares + 1) + cx];
    const std::int32_t bottom = row[0] + (((row[1] - row[0]) * fx) >> kShift);
    // A row holds kSquares + 1 corners, so this offset reaches the same column one row up in y.
    const std::int32_t top = row[kSquares + 1] + (((row[kSquares + 2] - row[kSquares + 1]) * fx) >> kShift);
    return bottom + (((top - bottom) * fy) >> kShift);
  }
};

// The terrain is built on the first call, which each benchmark makes before its timed loop.
Terrain& terrain() {
  static Terrain t;
  return t;
}

void BM_HeightQuery(benchmark::State& state) {
  Terrain& t = terrain();
  std::int64_t sum = 0;
  for (auto _ : state) {
    // The sum uses every height, so the compiler cannot drop the queries, and a zero sum
    // afterwards shows that no heights were read.
    for (const IntPoint2& p : t.points) sum += t.file.getHeight(p).height;
  }
  benchmark::DoNotOptimize(sum);
  if (sum == 0) state.SkipWithError("no heights");
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_HeightQuery);

void BM_HeightArrayBaseline(benchmark::State& state) {
  Terrain& t = terrain();
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (const IntPoint2& p : t.points) sum += t.arrayHeight(p.x, p.y);
  }
  benchmark::DoNotOptimize(sum);
  if (sum == 0) state.SkipWithError("no heights");
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_HeightArrayBaseline);

// Arg 0: lines of up to 2000 units; 1: lines across the whole terrain.
void BM_LineTest(benchmark::State& state) {
  Terrain& t = terrain();
  GridLineWalker walker(&t.file);
  const std::vector<IntSegment3>& lines = state.range(0) == 0 ? t.shortLines : t.longLines;
  std::int64_t blocked = 0;
  for (auto _ : state) {
    for (const IntSegment3& s : lines) blocked += walker.intersect(s, 0) ? 1 : 0;
  }
  // If all lines were blocked, or none, the test would time only one outcome, so the run is
  // reported as an error.
  if (blocked == 0 || blocked == state.iterations() * kPoints) state.SkipWithError("every line alike");
  state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(state.iterations() * kPoints);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LineTest)->Arg(0)->Arg(1);

// The plain loop: the line sampled once per square width against the array.
void BM_LineSampleBaseline(benchmark::State& state) {
  Terrain& t = terrain();
  const std::vector<IntSegment3>& lines = state.range(0) == 0 ? t.shortLines : t.longLines;
  std::int64_t blocked = 0;
  for (auto _ : state) {
    for (const IntSegment3& s : lines) {
      const std::int64_t dx = s.end.x - s.start.x, dy = s.end.y - s.start.y, dz = s.end.z - s.start.z;
      // Steps follow the longer axis, at least one: dx = 2000 and dy = 300 give 2000 >> 9 = 3
      // steps, so four samples with both ends included.
      const std::int64_t n = std::max<std::int64_t>(1, std::max(std::abs(dx), std::abs(dy)) >> kShift);
      bool hit = false;
      for (std::int64_t i = 0; i <= n && !hit; ++i) {
        // The line counts as blocked where the ground reaches or touches it, and sampling stops at
        // the first hit. Positions are worked out in 64 bits and stay between the two ends, so
        // they remain inside the array.
        hit = t.arrayHeight(static_cast<std::int32_t>(s.start.x + dx * i / n), static_cast<std::int32_t>(s.start.y + dy * i / n)) >=
              s.start.z + dz * i / n;
      }
      blocked += hit ? 1 : 0;
    }
  }
  if (blocked == 0 || blocked == state.iterations() * kPoints) state.SkipWithError("every line alike");
  // Ground between two samples is not seen, so this share can differ from the one BM_LineTest
  // reports.
  state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(state.iterations() * kPoints);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LineSampleBaseline)->Arg(0)->Arg(1);

}  // namespace
