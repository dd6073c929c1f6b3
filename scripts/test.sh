#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
status=0

sdl_outside=$(git -C "$root" grep -l -E '#[[:space:]]*include[[:space:]]*[<"]SDL' -- ':!platform/' 2>/dev/null)
if [ -n "$sdl_outside" ]; then
  echo "test: SDL is included outside platform/:"; echo "$sdl_outside"
  status=1
fi

run_suite() {
  local dir=$1; shift
  "$root/scripts/build.sh" "$dir" "$@" || return 1
  ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DIRONVALE_SANITIZE=ON -DIRONVALE_BENCH=OFF || status=1
# The fuzz targets: a short run of each, side by side (the regression
# inputs already replayed in both suites above).
"$root/scripts/fuzz.sh" all "${IRONVALE_FUZZ_SECONDS:-10}" || status=1
exit $status
