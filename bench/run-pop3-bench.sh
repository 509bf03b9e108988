#!/bin/sh
# Builds pop3_bench against a Release build and runs it beside fetchmail and getmail6 (both
# installed here when missing). Run by hand from the source tree, as root (dovecot -F):
#   sh bench/run-pop3-bench.sh [counts=1000,3000,10000]
set -eu
counts=${1:-1000,3000,10000}
if ! command -v fetchmail >/dev/null || ! command -v getmail >/dev/null; then
    apt-get install -y fetchmail getmail6
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-release sorvelle_transfer sorvelle_accounts sorvelle_store sorvelle_message sorvelle_toolkit
B=build-release/src
work=$(mktemp -d "$PWD/pop3-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
sh tests/transfer/make-tls-material.sh "$work/tls" >/dev/null
c++ -std=c++20 -O2 -fPIC bench/pop3_bench.cpp tests/support/dovecotserver.cpp \
    tests/support/testenvironment.cpp -Isrc -Itests/support \
    $(pkg-config --cflags Qt6Widgets Qt6Network Qt6Core5Compat) \
    $B/transfer/libsorvelle_transfer.a $B/accounts/libsorvelle_accounts.a \
    $B/store/libsorvelle_store.a $B/message/libsorvelle_message.a $B/toolkit/libsorvelle_toolkit.a \
    $(pkg-config --libs Qt6Widgets Qt6Svg Qt6Network Qt6Multimedia Qt6Core5Compat) \
    -lz -lcrypto -o "$work/pop3_bench"
cd "$work" && "$work/pop3_bench" "$counts" "$work/tls"
