#!/usr/bin/env bash
# Installs what is missing, builds Sorvelle into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "run: configuring build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVELLE_TESTS=OFF
echo "run: building"
cmake --build build --target sorvelle

exe=build/src/program/sorvelle
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting sorvelle under xvfb-run"
  exec xvfb-run -a "$exe" "$@"
fi
echo "run: starting $exe"
exec "$exe" "$@"
