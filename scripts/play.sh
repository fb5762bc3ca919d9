#!/usr/bin/env bash
# Installs what playing needs, builds the game and its server (release) and starts the game. Any
# arguments are passed on to the game, for example: scripts/play.sh --scene PlaygroundGame --seed 7
# The test suite and the benchmarks are built only where their packages are installed
# (scripts/test.sh installs them).
# Without a display (no DISPLAY and no WAYLAND_DISPLAY) and without arguments, the game's bot plays
# from the menu through a whole day headless, in a fresh data folder (your saves are not touched),
# with its progress line and summary; with arguments the game runs headless for 10 s of game time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh play
test_parts=()
scripts/setup.sh --check test || test_parts=(-DDEADLANES_TESTS=OFF -DDEADLANES_BENCH=OFF)
if ! configure_log=$(cmake --preset release --log-level=WARNING "${test_parts[@]}" 2>&1); then
  echo "$configure_log" >&2
  exit 1
fi
cmake --build --preset release -j "$(nproc)" --target deadlanes deadlanes-server

game=build/release/deadlanes
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && $# -eq 0 ]]; then
  data=$(mktemp -d "${TMPDIR:-/tmp}/deadlanes-bot-XXXXXX")
  echo "play: no display found; the bot plays a day from the menu, headless (data folder $data)"
  exec "$game" --headless --autoplay --days 1 --data-dir "$data" --summary "$data/summary.json"
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  extra=()
  [[ " $* " == *" --headless "* ]] || extra+=(--headless)
  [[ " $* " == *" --seconds "* || " $* " == *" --frames "* ]] || extra+=(--seconds 10)
  echo "play: no display found, running headless: $game ${extra[*]}${*:+ $*}"
  exec "$game" "${extra[@]}" "$@"
fi
exec "$game" "$@"
