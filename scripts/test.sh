#!/usr/bin/env bash
# Installs what is missing, builds Sorvelle with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/, runs every test and fuzzes the MIME and
# header parsers with libFuzzer programs linked from the same build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# clang reads Qt's headers from a precompiled header several times faster than gcc does,
# which is most of this build's time; the release build (scripts/run.sh) stays on gcc.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
echo "test: configuring build-test/ (sanitizers on)"
# Shared subsystem libraries: a test program links only its own objects. The same objects
# carry libFuzzer's coverage hooks, and every fuzz target is linked with libFuzzer as well,
# so that one that no longer links fails the build.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVELLE_SANITIZE=ON \
  -DSORVELLE_SHARED_SUBSYSTEMS=ON -DSORVELLE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "test: building with $jobs jobs"
cmake --build build-test -j "$jobs"

echo "test: running the tests"
export QT_QPA_PLATFORM=offscreen
(cd build-test && ctest --output-on-failure -j "$jobs" "$@")

# Fuzzing: the MIME and header-value parsers under libFuzzer for a minute each, seeded
# with the sample messages of Python's e-mail package, our own inputs and the crashes
# found so far. A crash fails the run and leaves its input in build-test/fuzz-runs/crashes/.
fuzz=build-test/fuzz-runs
mkdir -p $fuzz/crashes
samples=/usr/lib/python3.11/test/test_email/data
# The targets read settings; they find an empty home of their own, not the user's.
home=$PWD/$fuzz/home
rm -rf "$home"
mkdir -p "$home"
# Header values are short; longer inputs only slow the header target down.
declare -A max_len=([mime]=16384 [headers]=2048)
for unit in mime headers; do
  corpus=$fuzz/corpus-$unit
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$samples"/msg_*.txt "$corpus"/
  cp fuzz/message/inputs/$unit/* "$corpus"/
  if [ -d tests/fuzz/regressions/message/$unit ]; then
    find tests/fuzz/regressions/message/$unit -type f -exec cp {} "$corpus"/ \;
  fi
  echo "test: fuzzing message.fuzz_$unit for 60 seconds"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data SORVELLE_REGISTRY=$home/registry \
    build-test/fuzz/libfuzzer/message.fuzz_$unit -max_total_time=60 -timeout=5 -seed=20261215 -max_len=${max_len[$unit]} \
    -print_final_stats=1 -artifact_prefix=$fuzz/crashes/$unit- "$corpus"
done
echo "test: fuzzing found no crash"
