#!/usr/bin/env bash
# Builds everything, writes the demo data set and runs the system in it.
# Runs in a window when a display is there, else headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
demo="$root/build/demo"
"$root/build/bin/mkdemo" "$demo"
if [ -z "${IRONVALE_BACKEND:-}" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export IRONVALE_BACKEND=sdl; else export IRONVALE_BACKEND=headless; fi
fi
cd "$demo"
program=./q17shell
[ -x "$program" ] || program=./q17sim
echo "run: $program in $demo ($IRONVALE_BACKEND)"
exec "$program" "$@"
