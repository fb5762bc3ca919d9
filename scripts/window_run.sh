#!/usr/bin/env bash
# Plays the game in a real window on a private Xvfb display with real X input (xdotool), from a
# fresh data folder, and keeps a picture of every screen it reaches:
#   day     the menu, naming, the whole of day 1, the finish screen, the shop, the prepare screen
#           of day 2, back to the menu and the quit button (the game must exit with 0)
#   minute  a minute of the playground, paused and resumed on the way
#   short   the menu, naming and the first wave of day 1 (the form that runs in ctest)
#   story   the menu, naming, the opening story played (each line continued, the first zombie
#           shot) and the first wave of day 1
#   replay  the bot's whole day 1 from the menu in the window, and its replay played back
#           headless and in a window at x8 (ctest plays the day's first seconds)
# The game tells the driver where its buttons, the player and the nearest zombie are
# (--window-probe); every click, key and aim is a real X event.
#
#   scripts/window_run.sh [day|minute|short|story|replay] [--build release|asan] [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

run=day
build=release
out=""
while (($#)); do
  case $1 in
    day | minute | short | story | replay) run=$1 ;;
    --build) build=${2:?--build needs release or asan}; shift ;;
    --out) out=${2:?--out needs a folder}; shift ;;
    -h | --help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "window_run.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "window_run.sh: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
done
tests=$root/build/$build/deadlanes_tests
[[ -x $tests ]] || { echo "window_run.sh: no $tests; build first: cmake --preset $build && cmake --build --preset $build" >&2; exit 2; }

case $run in
  day) filter='WindowRun.WholeDayFinishShopPrepareAndQuitWithRealInput' ;;
  minute) filter='WindowRun.AMinuteOfThePlaygroundWithRealInput' ;;
  short) filter='WindowRun.MenuNamingPrepareAndTheFirstWaveWithRealInput' ;;
  story) filter='WindowRun.TheOpeningStoryWithRealInput' ;;
  replay) filter='ReplayWindow.*' ;;
esac
out=${out:-$(mktemp -d "${TMPDIR:-/tmp}/deadlanes_window_$run.XXXXXX")}
mkdir -p "$out"

if [[ $build == asan ]]; then
  export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
fi
started=$SECONDS
status=0
DEADLANES_WINDOW_RUN=$run DEADLANES_WINDOW_SHOTS=$out "$tests" --gtest_filter="$filter" --gtest_color=no || status=$?
echo
echo "window_run.sh $run ($build): $((SECONDS - started)) s, exit $status; pictures in $out:"
ls -1 "$out"
exit "$status"
