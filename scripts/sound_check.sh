#!/usr/bin/env bash
# Captures 32 s of a campaign day as the player hears it and measures the mix with sox.
#
# The capture: a fresh data folder, ten days played headless by the bot (seed 11), so the record
# stands at day 11; then day 11 played by the bot in a real window on a private Xvfb display,
# with SDL's disk audio driver writing the device's stream (16-bit stereo, 44.1 kHz) to a file.
# Seconds 2 to 34 of that stream (the day begins under a second in) are measured:
#   - no sample within 0.1 dB of full scale (the master bus keeps headroom and limits)
#   - |mean| (DC offset) under 0.002 of full scale on each channel
#   - the two channels differ (voices are panned)
#   - no stretch quieter than -60 dBFS (peak over 10 ms) longer than 0.3 s
# and a spectrogram picture (spectrogram.png) is written beside the capture.
#
#   scripts/sound_check.sh [--build release|asan] [--out DIR] [--measure FILE.wav]
#     --measure   measures a capture made earlier (a WAV file) instead of playing
# Exit 0 when every figure passes, 1 when one fails, 2 when the run could not be made.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build=release
out=""
measure=""
seed=11
from=2
seconds=32
while (($#)); do
  case $1 in
    --build) build=${2:?--build needs release or asan}; shift ;;
    --out) out=${2:?--out needs a folder}; shift ;;
    --measure) measure=${2:?--measure needs a WAV file}; shift ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "sound_check.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

need=(sox awk)
[[ -z $measure ]] && need+=(Xvfb)
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null || { echo "sound_check.sh: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
done
out=${out:-$(mktemp -d "${TMPDIR:-/tmp}/deadlanes_sound.XXXXXX")}
mkdir -p "$out"
wav=$out/day11.wav

xvfb_pid=""
work=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n $work ]] && rm -rf "$work"
}
trap cleanup EXIT

if [[ -z $measure ]]; then
  game=$root/build/$build/deadlanes
  [[ -x $game ]] || { echo "sound_check.sh: no $game; build first: cmake --preset $build && cmake --build --preset $build" >&2; exit 2; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/deadlanes_sound_run.XXXXXX")
  data=$work/data
  mkdir -p "$data"
  echo "sound_check.sh: playing days 1-10 headless (seed $seed) for a day-11 record"
  "$game" --headless --autoplay --days 10 --seed "$seed" --data-dir "$data" >"$work/days.txt" 2>&1 ||
    { echo "sound_check.sh: the headless days failed; their output:" >&2; tail -20 "$work/days.txt" >&2; exit 2; }

  # Xvfb picks a free display number itself and writes it to the descriptor given.
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  display=$(tr -dc 0-9 <"$work/display")
  [[ -n $display ]] || { echo "sound_check.sh: Xvfb gave no display number within 10 s" >&2; exit 2; }

  echo "sound_check.sh: playing day 11 in a window on :$display, sound to the disk driver (about a minute)"
  raw=$work/day11.raw
  DISPLAY=:$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$raw \
    timeout 300 "$game" --autoplay --days 1 --seed "$seed" --data-dir "$data" >"$work/day11.txt" 2>&1 ||
    { echo "sound_check.sh: the windowed day failed; its output:" >&2; tail -20 "$work/day11.txt" >&2; exit 2; }
  grep -q '^day 11 ' "$work/day11.txt" ||
    { echo "sound_check.sh: the windowed run did not play day 11; its output:" >&2; tail -20 "$work/day11.txt" >&2; exit 2; }
  [[ -s $raw ]] || { echo "sound_check.sh: the disk audio driver wrote nothing to $raw (no sound device opened?)" >&2; exit 2; }
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$raw" "$wav" trim "$from" "$seconds"
  grep '^day 11 ' "$work/day11.txt"
else
  [[ -f $measure ]] || { echo "sound_check.sh: no file $measure" >&2; exit 2; }
  sox "$measure" -b 16 "$wav"
fi

length=$(soxi -D "$wav")
channels=$(soxi -c "$wav")
[[ $channels == 2 ]] || { echo "sound_check.sh: $wav has $channels channel(s); the game's device is stereo" >&2; exit 1; }

# Per-channel figures from sox stats: peak level (dBFS) and DC offset (fraction of full scale).
stats=$(sox "$wav" -n stats 2>&1)
field() { awk -v key="$1" -v col="$2" 'index($0, key) == 1 { print $(NF - 3 + col) }' <<<"$stats"; }
peak_l=$(field "Pk lev dB" 2)
peak_r=$(field "Pk lev dB" 3)
dc_l=$(field "DC offset" 2)
dc_r=$(field "DC offset" 3)
# How different the channels are: the level of left minus right.
side=$(sox "$wav" -n remix 1,2v-1 stats 2>&1 | awk 'index($0, "RMS lev dB") == 1 { print $NF }')

# Samples near full scale, one-second windows holding any, and the longest run of 10 ms windows
# whose peak lies under -60 dBFS: read from sox's text form of the samples.
read -r near windows quiet quiet_at quietest < <(sox "$wav" -t dat - | awk -v rate=44100 '
  BEGIN { full = 32768; near = full * 10 ^ (-0.1 / 20); floor = full * 10 ^ (-60 / 20); block = rate / 100 }
  /^;/ { next }
  {
    l = $2 * full; r = $3 * full; if (l < 0) l = -l; if (r < 0) r = -r
    m = l > r ? l : r
    if (m >= near) { count++; hit[int(n / rate)] = 1 }
    if (m > peak) peak = m
    if (++inblock == block) {
      if (peak < floor) { run++; if (run > best) { best = run; at = (n + 1) / rate - run / 100 } } else run = 0
      if (blocks++ == 0 || peak < low) low = peak
      peak = 0; inblock = 0
    }
    n++
  }
  END {
    w = 0; for (s in hit) w++
    q = "-inf"; if (low > 0) q = sprintf("%.1f", 20 * log(low / full) / log(10))
    printf "%d %d %.2f %.2f %s\n", count, w, best / 100, at, q
  }')

sox "$wav" -n spectrogram -o "$out/spectrogram.png" -x 1600 -y 513 -z 90 \
  -t "Day 11, seconds $from-$((from + seconds)), seed $seed" -c "scripts/sound_check.sh"

fail=0
check() {  # name, passed (0/1), figure
  if [[ $2 == 1 ]]; then printf '  ok    %-44s %s\n' "$1" "$3"; else printf '  FAIL  %-44s %s\n' "$1" "$3"; fail=1; fi
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? 1 : 0 }'; }
abs() { awk -v a="$1" 'BEGIN { print (a < 0) ? -a : a }'; }
echo "sound_check.sh: $wav ($length s)"
check "no sample within 0.1 dB of full scale" "$([[ $near == 0 ]] && echo 1 || echo 0)" \
  "peak L $peak_l dBFS, R $peak_r dBFS; $near samples near full scale in $windows one-second windows"
check "|mean| under 0.002 on each channel" "$(($(below "$(abs "$dc_l")" 0.002) * $(below "$(abs "$dc_r")" 0.002)))" \
  "DC L $dc_l, R $dc_r"
check "the channels differ" "$([[ $side != "-inf" ]] && echo 1 || echo 0)" "L-R at $side dBFS RMS"
check "no stretch under -60 dBFS longer than 0.3 s" "$(below "$quiet" 0.31)" \
  "longest $quiet s (from $quiet_at s); the quietest 10 ms peaks at $quietest dBFS"
echo "spectrogram: $out/spectrogram.png"
exit "$fail"
