#!/usr/bin/env bash
# Installs what is missing, builds Sorvelle with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# clang reads Qt's headers from a precompiled header several times faster than gcc does,
# which is most of this build's time; the release build (scripts/run.sh) stays on gcc.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
echo "test: configuring build-test/ (sanitizers on)"
# Shared subsystem libraries: a test program links only its own objects.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVELLE_SANITIZE=ON \
  -DSORVELLE_SHARED_SUBSYSTEMS=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "test: building with $jobs jobs"
cmake --build build-test -j "$jobs"

echo "test: running the tests"
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure -j "$jobs" "$@"

# Fuzzing: the MIME and header-value parsers under libFuzzer for a minute each, seeded
# with the sample messages of Python's e-mail package, our own inputs and the crashes
# found so far. Every fuzz target is built, so that one that no longer links fails the
# run; a crash fails the run and leaves its input in build-fuzz/crashes/.
cd ..
echo "test: configuring build-fuzz/ (libFuzzer, clang)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVELLE_FUZZ=ON
echo "test: building the fuzz targets"
cmake --build build-fuzz -j "$jobs" --target sorvelle_fuzz_all
mkdir -p build-fuzz/crashes
samples=/usr/lib/python3.11/test/test_email/data
# The targets read settings; they find an empty home of their own, not the user's.
home=$PWD/build-fuzz/home
rm -rf "$home"
mkdir -p "$home"
# Header values are short; longer inputs only slow the header target down.
declare -A max_len=([mime]=16384 [headers]=2048)
for unit in mime headers; do
  corpus=build-fuzz/corpus-$unit
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$samples"/msg_*.txt "$corpus"/
  cp fuzz/message/inputs/$unit/* "$corpus"/
  if [ -d tests/fuzz/regressions/message/$unit ]; then
    find tests/fuzz/regressions/message/$unit -type f -exec cp {} "$corpus"/ \;
  fi
  echo "test: fuzzing message.fuzz_$unit for 60 seconds"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data SORVELLE_REGISTRY=$home/registry \
    build-fuzz/fuzz/message.fuzz_$unit -max_total_time=60 -timeout=5 -seed=20261215 -max_len=${max_len[$unit]} \
    -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/$unit- "$corpus"
done
echo "test: fuzzing found no crash"
