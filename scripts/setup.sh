#!/usr/bin/env bash
# Installs the Debian 12 packages that building, playing and testing the game need.
# Quick when everything is already there: it only asks dpkg, and runs apt-get (as root, or
# through sudo) for the packages that are missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev clang-format
  # libraries the game links
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  nlohmann-json3-dev libssl-dev openssl libcurl4-openssl-dev libcli11-dev
  # the game server: HTTP, its embedded store, PostgreSQL's client (and a server for its tests)
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql
  # tests and benchmarks; Xvfb, xauth and xdotool serve the tests that open a real window
  libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth xdotool python3
)

missing=()
installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' "${PACKAGES[@]}" 2>/dev/null || true) "
for p in "${PACKAGES[@]}"; do
  [[ $installed == *" $p=installed "* ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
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
