#!/bin/sh
# Builds pop3_bench against a Release build and runs it beside fetchmail and getmail6 (both
# installed here when missing). Run by hand from the source tree, as root (dovecot -F):
#   sh bench/run-pop3-bench.sh [counts=1000,3000,10000]
# Each row (one size, one transport) is a run of its own, so a shared machine can hold a
# measuring lock for one row at a time:
#   POP3_BENCH_BUILD_PREFIX  put before the build commands (e.g. "taskset -c 2-7")
#   POP3_BENCH_JOBS          parallel build jobs (default 2)
#   POP3_BENCH_RUN_PREFIX    put before each row (e.g. "flock bench.lock taskset -c 0,1")
#   POP3_BENCH_TRANSPORTS    plain,tls (default both)
#   POP3_BENCH_FLUSH         off,on (default both)
#   POP3_BENCH_PEERS         fetchmail,getmail (default both; none for Sorvelle alone)
set -eu
counts=${1:-1000,3000,10000}
build=${POP3_BENCH_BUILD_PREFIX:-}
run=${POP3_BENCH_RUN_PREFIX:-}
jobs=${POP3_BENCH_JOBS:-2}
if ! command -v fetchmail >/dev/null || ! command -v getmail >/dev/null; then
    apt-get install -y fetchmail getmail6
fi
$build cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
$build ninja -C build-release -j"$jobs" sorvelle_transfer sorvelle_accounts sorvelle_store \
    sorvelle_message sorvelle_toolkit
B=build-release/src
work=$(mktemp -d "$PWD/pop3-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
sh tests/transfer/make-tls-material.sh "$work/tls" >/dev/null
$build c++ -std=c++20 -O2 -fPIC bench/pop3_bench.cpp tests/support/dovecotserver.cpp tests/support/serverlifetime.cpp \
    tests/support/testenvironment.cpp -Isrc -Itests/support \
    $(pkg-config --cflags Qt6Widgets Qt6Network Qt6Core5Compat) \
    $B/transfer/libsorvelle_transfer.a $B/accounts/libsorvelle_accounts.a \
    $B/store/libsorvelle_store.a $B/message/libsorvelle_message.a $B/toolkit/libsorvelle_toolkit.a \
    $(pkg-config --libs Qt6Widgets Qt6Svg Qt6Network Qt6Multimedia Qt6Core5Compat) \
    -lz -ldeflate -lcrypto -o "$work/pop3_bench"
# The rows compare their time per message with the first size's through this file.
export POP3_BENCH_RESULTS="$work/results"
cd "$work"
for count in $(echo "$counts" | tr ',' ' '); do
    for transport in $(echo "${POP3_BENCH_TRANSPORTS:-plain,tls}" | tr ',' ' '); do
        POP3_BENCH_TRANSPORTS=$transport $run "$work/pop3_bench" "$count" "$work/tls"
    done
done
