/*
 * Times the integer rotation and arctangent routines on the same 1024 generated points in each
 * run, beside a plain memcpy of those points. Inputs and matrices are prepared before the timed
 * loop, so only the calls themselves are measured, and the rates are reported per point, or per
 * product for the matrix multiplication. The two rotation cases share one loop and differ only in
 * the angles they pass.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "m_matrix.h"
#include "m_trig.h"

namespace {

constexpr int kPoints = 1024;

std::vector<IntPoint3> make_points() {
  std::vector<IntPoint3> points(kPoints);
  // x runs from -500000 to 499471 and y from -70000 to 64013; x turns positive at i = 512 and y at
  // i = 535, so the arctangent also sees points with x positive and y negative.
  for (int i = 0; i < kPoints; ++i) points[i].set(i * 977 - 500000, i * 131 - 70000, i * 17);
  return points;
}

// Baseline: moving the points without touching them.
void BM_memcpy_points(benchmark::State& state) {
  const std::vector<IntPoint3> in = make_points();
  std::vector<IntPoint3> out(kPoints);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), sizeof(IntPoint3) * kPoints);
    benchmark::DoNotOptimize(out[kPoints - 1].z);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void rotate_all(benchmark::State& state, const IntEulerAngles& angles) {
  const std::vector<IntPoint3> in = make_points();
  std::vector<IntPoint3> out(kPoints);
  FixedRotation m;
  m.setAngles(angles);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) rotation_apply(in[i], m, out[i]);
    benchmark::DoNotOptimize(out[kPoints - 1].z);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_rotation_apply_general(benchmark::State& state) {
  rotate_all(state, IntEulerAngles(0x0300, 0x0700, 0x1234));
}
void BM_rotation_apply_heading_only(benchmark::State& state) {
  rotate_all(state, IntEulerAngles(0, 0, 0x1234));
}

void BM_rotation_multiply(benchmark::State& state) {
  FixedRotation a, b, c;
  a.setAngles(IntEulerAngles(0x0300, 0x0700, 0x1234));
  b.setAngles(IntEulerAngles(0x0100, 0x0200, 0x4321));
  for (auto _ : state) {
    rotation_multiply(a, b, c);
    benchmark::DoNotOptimize(c.m22);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_fixed_atan2(benchmark::State& state) {
  const std::vector<IntPoint3> in = make_points();
  for (auto _ : state) {
    // Summing uses every result, so no call can be dropped as dead code.
    std::int32_t sum = 0;
    for (const IntPoint3& p : in) sum += fixed_atan2(p.x, p.y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BM_memcpy_points);
BENCHMARK(BM_rotation_apply_general);
BENCHMARK(BM_rotation_apply_heading_only);
BENCHMARK(BM_rotation_multiply);
BENCHMARK(BM_fixed_atan2);
