#!/usr/bin/env bash
# Builds and runs every check of the game: the test suite in the release build and under the
# address and undefined-behaviour sanitizers, the physics threads under the thread sanitizer, then
# each fuzz target for a bounded time.
# Exits non-zero when anything fails; every stage runs even after an earlier one failed, so
# one run shows all problems.
#   FUZZ_SECONDS=N   time per fuzz target (default 30)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh" || exit 1

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}
failed=()
started=$SECONDS

stage() { echo; echo "== $* ($((SECONDS - started)) s)"; }

# Warnings in the game's own code are errors here (a plain build only shows them). The release
# and sanitizer builds have their tests on, also where scripts/play.sh built without them.
build() {
  local parts=()
  [[ $1 == release ]] && parts=(-DDEADLANES_TESTS=ON -DDEADLANES_BENCH=ON)
  [[ $1 == asan ]] && parts=(-DDEADLANES_TESTS=ON)
  cmake --preset "$1" --log-level=WARNING -DDEADLANES_WERROR=ON "${parts[@]}" &&
    cmake --build --preset "$1" -j "$jobs"
}

# Every C++ file of the tree follows .clang-format (the physics library's copy in third_party keeps
# its own style); the ones that do not are listed.
stage "format"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format is not installed (scripts/setup.sh installs it)"
  failed+=("format")
else
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' sources < <(git -C "$root" ls-files -z -- '*.h' '*.cpp' ':!third_party')
  else
    mapfile -d '' sources < <(find src tests bench fuzz -name '*.h' -print0 -o -name '*.cpp' -print0)
  fi
  mapfile -t unformatted < <(printf '%s\0' "${sources[@]}" |
    xargs -0 -P "$jobs" -I{} sh -c 'clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} |
    sort)
  if ((${#unformatted[@]} > 0)); then
    echo "format: ${#unformatted[@]} file(s) do not follow .clang-format; run: clang-format -i ${unformatted[*]}"
    failed+=("format")
  else
    echo "format: ${#sources[@]} files follow .clang-format"
  fi
fi

# Sanitizer reports stop the test that caused them and name the place.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for preset in release asan; do
  stage "build $preset"
  if ! build "$preset"; then
    failed+=("build $preset")
    continue
  fi
  stage "tests $preset"
  ctest --preset "$preset" -j "$jobs" --output-on-failure || failed+=("tests $preset")
done

# The physics step's threads under the thread sanitizer (a race there reaches players as a rare
# crash or a replay that differs, where results that happen to match bit for bit hide it): the
# worker pool and physics threads tests, then a seeded playground run at 100 zombies a wave on
# three threads. The preset builds only the game and that one test program.
stage "build tsan"
if ! build tsan; then
  failed+=("build tsan")
else
  stage "tests tsan"
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66}
  timeout 600 build/tsan/deadlanes_tsan_tests || failed+=("tests tsan: the worker pool and physics threads tests")
  tsan_data=$(mktemp -d)
  printf '{"totalZombiePreWave": 100, "waveInterval": 3}\n' >"$tsan_data/playground.json"
  if ! build/tsan/deadlanes save import Playground "$tsan_data/playground.json" --data-dir "$tsan_data" >/dev/null ||
     ! DEADLANES_BOT_PLAYGROUND=perWave=100 timeout 600 build/tsan/deadlanes --headless --autoplay --scene PlaygroundGame --seconds 20 --seed 3 \
         --physics-threads 3 --data-dir "$tsan_data" >"$tsan_data/run.log" 2>&1; then
    tail -n 80 "$tsan_data/run.log"
    failed+=("tests tsan: the playground run on three threads")
  else
    tail -n 1 "$tsan_data/run.log"
  fi
  rm -rf "$tsan_data"
fi

shopt -s nullglob
fuzz_sources=(fuzz/*.cpp)
if ((${#fuzz_sources[@]} == 0)); then
  stage "fuzz: no targets in fuzz/, skipped"
else
  stage "build fuzz"
  if ! build fuzz; then
    failed+=("build fuzz")
  else
    artifacts=build/fuzz/artifacts
    mkdir -p "$artifacts"
    # The address sanitizer keeps 256 MB of freed blocks by default, and what leaves that
    # quarantine stays with its allocator, so a target's memory climbs for the whole run. A 16 MB
    # quarantine still catches a block used after it was freed within an input and keeps the run
    # flat (about 125 MB); a quarantine set in ASAN_OPTIONS wins.
    fuzz_asan=$ASAN_OPTIONS
    [[ $fuzz_asan == *quarantine_size_mb=* ]] || fuzz_asan+=:quarantine_size_mb=16
    for src in "${fuzz_sources[@]}"; do
      name=$(basename "$src" .cpp)
      bin=build/fuzz/$name
      if [[ ! -x $bin ]]; then
        echo "fuzz $name: no binary at $bin"
        failed+=("fuzz $name (not built)")
        continue
      fi
      corpus=$(mktemp -d)
      dirs=("$corpus")
      [[ -d fuzz/corpus/$name ]] && dirs+=("fuzz/corpus/$name")
      log=build/fuzz/$name.log
      stage "fuzz $name for ${fuzz_seconds} s"
      if ASAN_OPTIONS=$fuzz_asan "$bin" -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=2048 \
          -artifact_prefix="$artifacts/$name-" "${dirs[@]}" >"$log" 2>&1; then
        grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "$log" | tail -1
      else
        tail -n 60 "$log"
        echo "fuzz $name failed: full log in $log, the input that failed in $artifacts/"
        failed+=("fuzz $name")
      fi
      rm -rf "$corpus"
    done
  fi
fi

echo
if ((${#failed[@]} > 0)); then
  echo "test.sh: FAILED after $((SECONDS - started)) s: ${failed[*]}"
  exit 1
fi
echo "test.sh: all checks passed in $((SECONDS - started)) s"
