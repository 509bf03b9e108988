#!/usr/bin/env bash
# Builds and runs the MIME benchmark by hand (not part of CI): writes the seeded corpus,
# builds mime_bench and gmime_bench in Release and prints both measures and our ratio to
# GMime. Needs libgmime-3.0-dev.
#
#   bench/run-mime-bench.sh [WORK_DIRECTORY] [COUNT]
set -euo pipefail
cd "$(dirname "$0")"
work=${1:-/tmp/sorvelle-mime-bench}
count=${2:-20000}
jobs=${JOBS:-3}

mkdir -p "$work"
corpus=$work/corpus-$count
if [ ! -d "$corpus" ]; then
  /usr/bin/python3 make_mime_corpus.py "$corpus" "$count"
fi
cmake -S mime -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$work/configure.log"
cmake --build "$work/build" -j "$jobs" --target mime_bench gmime_bench

ours=$("$work/build/mime_bench" "$corpus")
peer=$("$work/build/gmime_bench" "$corpus")
echo "ours:"; echo "$ours"
echo "GMime:"; echo "$peer"
for measure in parse-only parse-and-decode; do
  a=$(echo "$ours" | awk -v m=$measure '$1 == m { print $2 }')
  b=$(echo "$peer" | awk -v m=$measure '$1 == m { print $2 }')
  awk -v m=$measure -v a="$a" -v b="$b" 'BEGIN { printf "%s: %.1f MB/s vs %.1f MB/s, ratio %.2fx\n", m, a, b, a / b }'
done
