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
if [ "$IRONVALE_BACKEND" = headless ]; then
  # Without a player nothing would end the mission: fly a fixed number of
  # frames on the fixed clock, then show what the mission wrote.
  export Q17_FRAMES=${Q17_FRAMES:-600} Q17_TICKS_PER_FRAME=${Q17_TICKS_PER_FRAME:-60}
  export IRONVALE_START=${IRONVALE_START:-record}
fi
echo "run: $program in $demo ($IRONVALE_BACKEND)"
status=0
"$program" "$@" || status=$?
echo "run: $program ended with exit code $status"
[ -f local.reg ] && awk '/^\[/{show=($0 ~ /^\[Sim Data\]/)} show' local.reg
exit 0
