#!/usr/bin/env bash
# Installs the Debian 12 packages the game needs, in two sets:
#   scripts/setup.sh play          what building and playing need (the game and deadlanes-server)
#   scripts/setup.sh [test]        that and what the tests, benchmarks and fuzzing need
#   scripts/setup.sh --check SET   installs nothing; exits 0 when the set is there, 1 when not
# Quick when everything is already there: it only asks dpkg, and runs apt-get (as root, or
# through sudo) for the packages that are missing.
set -euo pipefail

PLAY_PACKAGES=(
  # toolchain; python3 runs the build's engine include check
  build-essential cmake ninja-build pkg-config python3
  # libraries the game links, and its font
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libcli11-dev
  # replays are compressed with zlib
  zlib1g-dev
  # the game server: HTTP, its embedded store, PostgreSQL's client library
  libmicrohttpd-dev libsqlite3-dev libpq-dev
)
TEST_PACKAGES=(
  git
  # the fuzz build (clang with libFuzzer) and the format check
  clang libclang-rt-14-dev clang-format
  # tests and benchmarks; openssl checks the save format, a PostgreSQL server serves the server's
  # tests, Xvfb, xauth and xdotool serve the tests that open a real window
  libgtest-dev libgmock-dev googletest libbenchmark-dev openssl postgresql xvfb xauth xdotool
  # the clients and stand-in servers of the tests and benchmarks of the online side
  libcpp-httplib-dev
  # sox measures captured sound (scripts/sound_check.sh)
  sox
  # wrk loads the game server's board and ceiling (scripts/server_load.py)
  wrk
  # a real browser, headless, loads the server's board page in its tests (the font draws the
  # board's country flags in its screenshots)
  chromium fonts-noto-color-emoji
)

check=false
if [[ ${1:-} == --check ]]; then
  check=true
  shift
fi
case ${1:-test} in
  play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
  test) PACKAGES=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "setup: unknown set '$1': use play (build and play) or test (everything)" >&2
    exit 2
    ;;
esac

missing=()
installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' "${PACKAGES[@]}" 2>/dev/null || true) "
for p in "${PACKAGES[@]}"; do
  [[ $installed == *" $p=installed "* ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi
if $check; then
  exit 1
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run this script as root, or install sudo, to install them" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
