#!/usr/bin/env bash
# Installs what is missing, builds Sorvelle with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
echo "test: configuring build-test/ (sanitizers on)"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVELLE_SANITIZE=ON
echo "test: building with $jobs jobs"
cmake --build build-test -j "$jobs"

echo "test: running the tests"
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure -j "$jobs" "$@"
