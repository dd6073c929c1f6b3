#!/usr/bin/env bash
# fuzz.sh [TARGET[,TARGET...]|all] [SECONDS]: builds the libFuzzer targets
# (clang, ASan and UBSan) in build-fuzz and runs the targets named, or all of
# them, side by side,
# for SECONDS each (default 60). Corpora grow in build-fuzz/corpus/<target>,
# starting from the seeds each target writes; inputs that fault land in
# build-fuzz/artifacts/<target>. IRONVALE_FUZZ_JOBS caps the targets running
# at once (default: the cores there are); IRONVALE_FUZZ_RUNS, when set, ends a
# target after that many executions if it gets there before SECONDS. Exit
# status 1 when any target faulted.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-60}
dir=${IRONVALE_FUZZ_BUILD:-$root/build-fuzz}
jobs=${IRONVALE_FUZZ_JOBS:-$(nproc)}

if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DIRONVALE_FUZZ=ON -DIRONVALE_BENCH=OFF ${IRONVALE_FUZZ_CMAKE:-} >/dev/null || exit 1
fi
cmake --build "$dir" -j "$jobs" --target fuzzers || exit 1

if [ "$target" = all ]; then
  readers=()
  for src in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    readers+=("${name%_fuzz}")
  done
else
  IFS=, read -r -a readers <<<"$target"
  readers=("${readers[@]%_fuzz}")
fi

# The targets write their inputs to files: keep those in memory when we can.
scratch_root="$dir/tmp"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_root=$(mktemp -d /dev/shm/ironvale-fuzz.XXXXXX)
  trap 'rm -rf "$scratch_root"' EXIT
fi

run_one() {
  local reader=$1 bin="$dir/fuzz/$1_fuzz"
  local corpus="$dir/corpus/$reader" artifacts="$dir/artifacts/$reader" scratch="$scratch_root/$reader"
  local log="$dir/logs/$reader.log"
  mkdir -p "$corpus" "$artifacts" "$scratch" "$dir/logs"
  [ -x "$bin" ] || { echo "fuzz: no target $reader"; return 1; }
  IRONVALE_FUZZ_WRITE_SEEDS="$corpus" TMPDIR="$scratch" "$bin" >/dev/null 2>&1 || true
  local options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512
                 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -n "${IRONVALE_FUZZ_RUNS:-}" ] && options+=(-runs="$IRONVALE_FUZZ_RUNS")
  [ -f "$root/fuzz/$reader.dict" ] && options+=(-dict="$root/fuzz/$reader.dict")
  local regressions=()
  [ -d "$root/fuzz/regressions/$reader" ] && regressions=("$root/fuzz/regressions/$reader")
  TMPDIR="$scratch" IRONVALE_BACKEND=headless SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy IRONVALE_START=record \
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" "${options[@]}" "$corpus" "${regressions[@]}" >"$log" 2>&1
  local status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    local took
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    echo "fuzz: $reader clean, ${runs:-?} runs in ${took:-$seconds}s"
  else
    echo "fuzz: $reader FAULTED (see $log); inputs in $artifacts:"
    ls "$artifacts"
    grep -m3 -E 'ERROR|runtime error|invariant broken' "$log"
  fi
  return $status
}

status=0
running=0
pids=()
for reader in "${readers[@]}"; do
  run_one "$reader" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
