#!/usr/bin/env bash
# Makes the replays kept in tests/replays/ again: each run of tests/replays/kept.json is played
# by the bot, its replay and summary replace the kept ones, and the script says which runs now
# end otherwise than before (and in what). Run it when a change of the game's rules is meant to
# change how those runs go; tests/replay_kept_test.cpp then passes again.
#
#   scripts/rerecord_replays.sh [--build release|asan] [--only NAME]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=release
only=""
while (($#)); do
  case $1 in
    --build) build=${2:?--build needs release or asan}; shift ;;
    --only) only=${2:?--only needs a name from tests/replays/kept.json}; shift ;;
    -h | --help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "rerecord_replays.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
game=$root/build/$build/deadlanes
[[ -x $game ]] || { echo "rerecord_replays.sh: no $game; build first: cmake --preset $build && cmake --build --preset $build" >&2; exit 2; }

exec python3 - "$game" "$root/tests/replays" "$only" <<'PY'
import json, os, shutil, subprocess, sys, tempfile

game, kept_dir, only = sys.argv[1], sys.argv[2], sys.argv[3]
# What a summary holds that depends on the machine's speed, not on the game.
TIMES = {"wallSeconds", "frameTimes", "p99FrameMs", "slowestFrameMs"}

def lines(summary, prefix=""):
    """The summary as 'path: value' lines, for saying what changed."""
    out = {}
    if isinstance(summary, dict):
        for k, v in summary.items():
            out.update(lines(v, f"{prefix}{k}." if isinstance(v, (dict, list)) else f"{prefix}{k}"))
    elif isinstance(summary, list):
        for i, v in enumerate(summary):
            out.update(lines(v, f"{prefix}{i}." if isinstance(v, (dict, list)) else f"{prefix}{i}"))
    else:
        out[prefix.rstrip(".")] = summary
    return out

runs = json.load(open(os.path.join(kept_dir, "kept.json")))["replays"]
changed, failed = [], []
for run in runs:
    name = run["name"]
    if only and name != only:
        continue
    with tempfile.TemporaryDirectory(prefix="deadlanes-rerecord-") as data:
        summary_file = os.path.join(data, "summary.json")
        cmd = [game, "--headless", "--autoplay", "--data-dir", data, "--summary", summary_file] + run["flags"]
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        made = sorted(os.listdir(os.path.join(data, "replays"))) if os.path.isdir(os.path.join(data, "replays")) else []
        if done.returncode != 0 or len(made) != 1:
            failed.append(name)
            print(f"{name}: the run failed (exit {done.returncode}, {len(made)} replays):\n{done.stdout[-2000:]}")
            continue
        summary = json.load(open(summary_file))
        for key in TIMES:
            summary.pop(key, None)
        old_file = os.path.join(kept_dir, name + ".summary.json")
        old = json.load(open(old_file)) if os.path.exists(old_file) else None
        # A run that ends as before keeps its old replay (which still plays the same), so the
        # folder changes only with the runs that changed.
        if old != summary:
            shutil.copyfile(os.path.join(data, "replays", made[0]), os.path.join(kept_dir, name + ".replay"))
            with open(old_file, "w") as f:
                json.dump(summary, f, indent=1, sort_keys=True)
                f.write("\n")
        size = os.path.getsize(os.path.join(kept_dir, name + ".replay"))
        if old is None:
            print(f"{name}: new ({size} bytes)")
        elif old == summary:
            print(f"{name}: unchanged ({size} bytes)")
        else:
            changed.append(name)
            a, b = lines(old), lines(summary)
            diffs = [k for k in sorted(set(a) | set(b)) if a.get(k) != b.get(k)]
            print(f"{name}: CHANGED in {len(diffs)} figures ({size} bytes)")
            for k in diffs[:12]:
                print(f"    {k}: {a.get(k, '-')} -> {b.get(k, '-')}")
            if len(diffs) > 12:
                print(f"    ... and {len(diffs) - 12} more")
print(f"{len(runs) if not only else 1} kept replays made again: {len(changed)} changed"
      + (f" ({', '.join(changed)})" if changed else "") + (f", {len(failed)} failed ({', '.join(failed)})" if failed else ""))
sys.exit(1 if failed else 0)
PY
