#!/usr/bin/env bash
# Builds and runs the MIME benchmark by hand (not part of CI): writes two seeded corpora
# (the standard mix and a varied one with another seed), builds mime_bench and gmime_bench
# in Release, runs the two programs in turn (A B A B ...) on the same files, from memory
# and from one mbox file, and prints each ratio's median and range. Rates are of processor
# time (the wall clock of a shared machine mostly measures waiting); wall-time ratios are
# printed beside them. Also times the batch reader alone on a warm mbox of about 1 GB.
#
#   bench/run-mime-bench.sh [WORK_DIRECTORY] [ROUNDS]
#
# BUILD (default WORK_DIRECTORY/build) is the Release build directory; CPUS (default
# 1-7) the processors the runs are bound to; JOBS the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"
work=${1:-/tmp/sorvelle-mime-bench}
rounds=${2:-5}
build=${BUILD:-$work/build}
cpus=${CPUS:-1-7}
jobs=${JOBS:-2}

if ! pkg-config --exists gmime-3.0; then
  apt-get install -y libgmime-3.0-dev
fi

mkdir -p "$work"
standard=$work/corpus-standard-20000
varied=$work/corpus-varied-6000
[ -f "$standard/all.mbox" ] || /usr/bin/python3 make_mime_corpus.py "$standard" 20000 20261215 standard
[ -f "$varied/all.mbox" ] || /usr/bin/python3 make_mime_corpus.py "$varied" 6000 4242 varied
big=$work/reader-1g.mbox
if [ ! -f "$big" ]; then
  : > "$big"
  while [ "$(stat -c %s "$big")" -lt 1073741824 ]; do cat "$standard/all.mbox" >> "$big"; done
fi

cmake -S mime -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$work/configure.log"
taskset -c "$cpus" cmake --build "$build" -j "$jobs" --target mime_bench gmime_bench > "$work/build.log"

results=$work/results.txt
: > "$results"
run() { # corpus side measure path
  local line
  if [ "$2" = ours ]; then
    line=$(taskset -c "$cpus" "$build/mime_bench" "$3" "$4")
  else
    line=$(taskset -c "$cpus" "$build/gmime_bench" "$3" "$4")
  fi
  echo "$1 $2 $line" >> "$results"
}
cat "$standard"/all.mbox "$varied"/all.mbox "$big" > /dev/null
for round in $(seq "$rounds"); do
  for corpus in standard varied; do
    dir=$work/corpus-$corpus-$([ $corpus = standard ] && echo 20000 || echo 6000)
    for measure in mbox memory former; do
      path=$dir
      [ $measure = mbox ] && path=$dir/all.mbox
      run $corpus ours $measure "$path"
      run $corpus gmime $measure "$path"
    done
  done
  run big ours reader "$big"
  echo "round $round of $rounds done" >&2
done

/usr/bin/python3 - "$results" <<'EOF'
import statistics
import sys

runs = {}
for line in open(sys.argv[1]):
    corpus, side, measure, processor, wall, messages = line.split()
    runs.setdefault((corpus, measure, side), []).append((float(processor), float(wall), int(messages)))

def spread(values):
    digits = 0 if statistics.median(values) >= 100 else 2
    return "median %.*f, range %.*f-%.*f" % (digits, statistics.median(values), digits, min(values),
                                              digits, max(values))

names = {"mbox": "mbox file -> parse and decode, end to end",
         "memory": "in memory -> parse and decode",
         "former": "former in-memory figure (Subject and From only)"}
for corpus in ("standard", "varied"):
    for measure in ("mbox", "memory", "former"):
        ours = runs.get((corpus, measure, "ours"), [])
        peer = runs.get((corpus, measure, "gmime"), [])
        if not ours or not peer:
            continue
        if ours[0][2] != peer[0][2]:
            print("%s %s: message counts differ: ours %d, GMime %d" % (corpus, measure, ours[0][2], peer[0][2]))
        ratios = [a[0] / b[0] for a, b in zip(ours, peer)]
        wall = [a[1] / b[1] for a, b in zip(ours, peer)]
        print("%s corpus, %s: ours %.1f MB/s, GMime %.1f MB/s (processor-time medians)"
              % (corpus, names[measure], statistics.median(r[0] for r in ours),
                 statistics.median(r[0] for r in peer)))
        print("    ratio: %s; wall-time ratio: %s" % (spread(ratios), spread(wall)))
reader = runs.get(("big", "reader", "ours"), [])
if reader:
    print("batch reader alone, warm mbox of %d messages: processor time %s MB/s; wall %s MB/s"
          % (reader[0][2], spread([r[0] for r in reader]), spread([r[1] for r in reader])))
EOF
