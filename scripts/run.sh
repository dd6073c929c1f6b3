#!/usr/bin/env bash
# Builds the programs, writes a fresh demo data set and flies its first
# mission. Runs in a window when a display is there, else headless. Options
# are passed on to the simulator (see HACKING.md).
#
# Its exit code: 0 when the mission ended as missions end (the simulator's
# own code 1) or the player left to the desktop; otherwise the failure's code
# (a crash, a signal, a "System Assert"), so scripts can rely on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
targets=(q17sim mkdemo)
# The front end joins as soon as it is a program of its own.
if cmake --build "$build" --target help | grep -q '^q17shell:'; then targets+=(q17shell); fi
cmake --build "$build" --target "${targets[@]}"

# A run uses up the launch block and writes results: start from fresh data.
demo="$build/demo"
rm -rf "$demo"
"$build/bin/mkdemo" "$demo" >/dev/null

if [ -z "${IRONVALE_BACKEND:-}" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export IRONVALE_BACKEND=sdl; else export IRONVALE_BACKEND=headless; fi
fi

# A window without a sound device: play silently instead of a screen of
# sound-library complaints.
has_sound_device() {
  compgen -G '/dev/snd/pcm*' >/dev/null && return 0
  local runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
  [ -S "$runtime/pulse/native" ] || [ -S "$runtime/pipewire-0" ]
}
if [ "$IRONVALE_BACKEND" = sdl ] && [ -z "${SDL_AUDIODRIVER:-}" ] && ! has_sound_device; then
  export SDL_AUDIODRIVER=dummy
  echo "run: no sound device found: sound is off"
fi

cd "$demo"
program=./q17shell
[ -x "$program" ] || program=./q17sim
if [ "$IRONVALE_BACKEND" = headless ]; then
  # Nobody sits at a headless run: the demo's scripted pilot of the mission
  # (-S<n>, else 0) flies it on the fixed clock to the end menu's Enter; the
  # frame limit stops a run that goes wrong.
  mission=0
  for word in "$@"; do
    case $word in -S[0-9]*) mission=${word#-S} ;; esac
  done
  if [ -z "${IRONVALE_INPUT_SCRIPT:-}" ] && [ -f "pilot$mission.script" ]; then
    export IRONVALE_INPUT_SCRIPT="pilot$mission.script"
    echo "run: headless: the demo's scripted pilot flies mission $mission ($demo/pilot$mission.script)"
  fi
  export Q17_FRAMES=${Q17_FRAMES:-3000} Q17_TICKS_PER_FRAME=${Q17_TICKS_PER_FRAME:-60}
  export IRONVALE_START=${IRONVALE_START:-record}
fi
echo "run: $program in $demo ($IRONVALE_BACKEND)"
if [ "$IRONVALE_BACKEND" = sdl ]; then
  echo "run: the 3-D view shows the flight; the cockpit, HUD and menus are not drawn yet."
  echo "run: fly it by keys: 9 full throttle, Down arrow pulls up, arrows bank; Q then Enter ends it."
fi

# The simulator's standard error is shown as it comes and kept, for the
# boxes it wrote ("BOX caption | text | answer").
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
"$program" "$@" 2> >(tee "$errors" >&2) || status=$?
wait  # for tee

system_assert() {
  grep -q '^BOX System Assert |' "$errors" || { [ -f assert.log ] && grep -q 'System Assert' assert.log; }
}

verdict=0
case $status in
  1)   echo "run: the mission ended normally (exit code 1)" ;;
  255) echo "run: the player left to the desktop (exit code -1)" ;;
  0)
    if system_assert; then
      echo "run: the simulator stopped on a System Assert (exit code 0): see the box above" >&2
      verdict=3
    elif grep -q '^BOX \(UNKNOWN ERROR\|ERROR: Out of Memory\) |' "$errors"; then
      echo "run: the simulator stopped on an error (exit code 0): see the box above" >&2
      verdict=3
    else
      echo "run: the simulator ended before the mission (exit code 0: another copy runs, or no mission to fly)"
    fi ;;
  18)  echo "run: the simulator could not start its graphics (exit code 18)" >&2; verdict=18 ;;
  *)
    if [ "$status" -gt 128 ]; then
      echo "run: the simulator was killed by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null || echo unknown))" >&2
    else
      echo "run: the simulator failed with exit code $status" >&2
    fi
    verdict=$status ;;
esac
# The launch block shares its section with the results: show them only
# once the mission wrote them.
if [ -f local.reg ] && awk '/^\[/{inside=($0 ~ /^\[Sim Data\]/)} inside && /^Result=/{found=1} END{exit !found}' local.reg; then
  echo "run: the results in local.reg:"
  awk '/^\[/{show=($0 ~ /^\[Sim Data\]/)} show' local.reg
  awk -F= '{sub(/\r$/, "")} /^\[/{inside=($0 ~ /^\[Sim Data\]/)} inside && $1=="Result"{r=$2} inside && $1=="Status"{s=$2}
           END{print "run: " (s==2 ? "the aircraft crashed: " : "") (r>0 ? "the mission was won" : "the mission was not won")}' local.reg
fi
exit $verdict
