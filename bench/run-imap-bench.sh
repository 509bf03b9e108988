#!/bin/sh
# Builds imap_bench against a Release build and runs it beside mbsync (Debian isync, installed
# here when missing). Run by hand from the source tree, as root (dovecot -F):
#   sh bench/run-imap-bench.sh [messages=10000] [build directory=build-rel]
# BENCH_PREFIX goes before the bench itself (not the build), e.g. to measure on quiet
# processors under a lock while building elsewhere:
#   BENCH_PREFIX="flock /work/wt/bench.lock taskset -c 0,1" taskset -c 2-7 sh bench/run-imap-bench.sh 1000
set -eu
count=${1:-10000}
build=${2:-build-rel}
if ! command -v mbsync >/dev/null; then
    apt-get install -y isync
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j2 sorvelle_transfer sorvelle_accounts sorvelle_store sorvelle_message sorvelle_toolkit >/dev/null
B=$build/src
work=$(mktemp -d "$PWD/imap-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
sh tests/transfer/make-tls-material.sh "$work/tls" >/dev/null
c++ -std=c++20 -O2 -fPIC bench/imap_bench.cpp tests/support/dovecotserver.cpp tests/support/serverlifetime.cpp \
    tests/support/testenvironment.cpp -Isrc -Itests/support \
    $(pkg-config --cflags Qt6Widgets Qt6Network Qt6Core5Compat) \
    $B/transfer/libsorvelle_transfer.a $B/accounts/libsorvelle_accounts.a \
    $B/store/libsorvelle_store.a $B/message/libsorvelle_message.a $B/toolkit/libsorvelle_toolkit.a \
    $(pkg-config --libs Qt6Widgets Qt6Svg Qt6Network Qt6Multimedia Qt6Core5Compat) \
    -lz -ldeflate -lcrypto -o "$work/imap_bench"
cd "$work" && ${BENCH_PREFIX:-} "$work/imap_bench" "$count" "$work/tls"
