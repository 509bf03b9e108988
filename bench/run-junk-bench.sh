#!/bin/sh
# Runs junk_bench and bogofilter on the same seeded corpus and prints the ratios.
# bogofilter comes from the Debian package of that name, installed here when missing.
set -eu
bench=${1:-./junk_bench}
count=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$bench" corpus "$work/corpus" "$count"
out=$(QT_QPA_PLATFORM=offscreen "$bench" "$count")
echo "$out"
if ! command -v bogofilter >/dev/null; then
    apt-get install -y bogofilter || true
fi
if ! command -v bogofilter >/dev/null; then
    echo "bogofilter is not installed: no ratios"
    exit 0
fi
mkdir "$work/db"
# Warm the files, then train (spam and good in one process each) and classify all.
cat "$work"/corpus/*/* >/dev/null
sync
start=$(date +%s.%N)
ls "$work"/corpus/spam/* | bogofilter -d "$work/db" -s -b
ls "$work"/corpus/good/* | bogofilter -d "$work/db" -n -b
mid=$(date +%s.%N)
ls "$work"/corpus/*/* | bogofilter -d "$work/db" -t -b >/dev/null
end=$(date +%s.%N)
train=$(echo "$count / ($mid - $start)" | bc -l)
score=$(echo "$count / ($end - $mid)" | bc -l)
ours_train=$(echo "$out" | awk '/^training/ {print $2}')
ours_score=$(echo "$out" | awk '/^classifying/ {print $2}')
printf 'bogofilter training %.0f msg/s, classifying %.0f msg/s\n' "$train" "$score"
printf 'ratio training %.2f, classifying %.2f\n' "$(echo "$ours_train / $train" | bc -l)" \
    "$(echo "$ours_score / $score" | bc -l)"
