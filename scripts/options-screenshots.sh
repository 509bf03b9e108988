#!/usr/bin/env bash
# Renders a PNG of each page of the options dialog on a virtual 1280x1024 X screen, for a
# person to look at; CI does not run it.
#   scripts/options-screenshots.sh [build directory] [output directory]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-screens}
out=${2:-$build/options-screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
ninja -C "$build" -j3 toolkit.configdialogscreens

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
SORVELLE_OPTIONS_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" \
  ASAN_OPTIONS=detect_leaks=0 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/toolkit/toolkit.configdialogscreens"
ls -1 "$out"/options-*.png
