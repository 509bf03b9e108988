#!/bin/sh
# Builds nntp_bench against a Release build and runs it beside slrnpull (installed here when
# missing). Run by hand from the source tree, as root (INN runs as news):
#   sh bench/run-nntp-bench.sh [articles=10000] [build directory=build-release]
# BENCH_PREFIX goes before the bench itself (not the build), e.g. to pin it:
#   BENCH_PREFIX="taskset -c 6,7" taskset -c 2-5 sh bench/run-nntp-bench.sh 5000
set -eu
count=${1:-10000}
build=${2:-build-release}
if ! command -v slrnpull >/dev/null; then
    apt-get install -y slrnpull
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j2 sorvelle_transfer sorvelle_accounts sorvelle_store sorvelle_message \
    sorvelle_toolkit sorvelle_testsupport >/dev/null
B=$build
work=$(mktemp -d "$PWD/nntp-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -fPIC bench/nntp_bench.cpp -Isrc -Itests/support \
    $(pkg-config --cflags Qt6Widgets Qt6Core5Compat Qt6Test Qt6Network) \
    $B/tests/support/libsorvelle_testsupport.a $B/src/transfer/libsorvelle_transfer.a \
    $B/src/accounts/libsorvelle_accounts.a $B/src/store/libsorvelle_store.a \
    $B/src/message/libsorvelle_message.a $B/src/toolkit/libsorvelle_toolkit.a \
    $(pkg-config --libs Qt6Widgets Qt6Svg Qt6Network Qt6Multimedia Qt6Core5Compat Qt6Test) \
    -lcrypto -lz -ldeflate -o "$work/nntp_bench"
cd "$work" && ${BENCH_PREFIX:-} "$work/nntp_bench" "$count"
