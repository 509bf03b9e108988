#!/usr/bin/env bash
# Times a cold CI run, by hand (CI does not run this): clones this repository's HEAD into a
# temporary directory and runs .ci/run there on the first N cores with no compiler cache,
# then prints how long each stage took and where the build's time went.
#   scripts/ci-time.sh [cores] [--keep]
set -euo pipefail
cores=${1:-2}
keep=${2:-}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/sorvelle-ci-time.XXXXXX)
git clone -q "$repo" "$work/main"
[ -d "$repo/../shared" ] && cp -r "$repo/../shared" "$work/shared"
log=$work/ci.log
echo "ci-time: $(git -C "$work/main" log -1 --format='%h %s'), cores 0-$((cores - 1)), log in $log"

start=$(date +%s)
status=0
( cd "$work/main" && CI=true CCACHE_DISABLE=1 taskset -c "0-$((cores - 1))" bash .ci/run </dev/null 2>&1 ) |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s)" "$line"; done >"$log" || status=$?
end=$(date +%s)

# A stage runs from its marker line to the next one.
stage() { grep -m1 -F " test: $1" "$log" | cut -d' ' -f1; }
t_configure=$(stage "configuring build-test/")
t_build=$(stage "building with")
t_tests=$(stage "running the tests")
t_fuzzconf=$(stage "configuring build-fuzz/")
t_fuzzbuild=$(stage "building the fuzz targets")
t_fuzzrun=$(stage "fuzzing message.fuzz_")
span() { if [ -n "$1" ] && [ -n "$2" ]; then echo "$(($2 - $1)) s"; else echo "n/a"; fi; }
echo "ci-time: exit status $status"
echo "  install check      $(span "$start" "$t_configure")"
echo "  configure          $(span "$t_configure" "$t_build")"
echo "  build              $(span "$t_build" "$t_tests")"
echo "  tests              $(span "$t_tests" "$t_fuzzconf")"
echo "  fuzz configure     $(span "$t_fuzzconf" "$t_fuzzbuild")"
echo "  fuzz build         $(span "$t_fuzzbuild" "$t_fuzzrun")"
echo "  fuzz runs          $(span "$t_fuzzrun" "$end")"
echo "  total              $((end - start)) s ($(((end - start) / 60)) min $(((end - start) % 60)) s)"
grep -E "tests passed|tests failed" "$log" | cut -d' ' -f2- || true

# Job-seconds by kind from ninja's log: what the cores spent compiling and linking.
for dir in build-test build-fuzz; do
  ninja_log=$work/main/$dir/.ninja_log
  [ -f "$ninja_log" ] || continue
  # An edge with several outputs has one line per output: count it once.
  awk -v dir="$dir" '!/^#/ && !seen[$1 " " $2 " " $5]++ {
      ms = $2 - $1; out = $4
      if (out ~ /\.o$/) kind = "compile"
      else if (out ~ /\.a$/) kind = "archive"
      else if (out ~ /\.gch$|\.pch$/) kind = "pch"
      else if (out ~ /(moc|qrc|autogen|mocs_)/) kind = "moc/rcc"
      else kind = "link"
      sum[kind] += ms; n[kind]++
    }
    END { for (k in sum) printf "  %-10s %-8s %6d jobs %8.0f job-s\n", dir, k, n[k], sum[k] / 1000 }' "$ninja_log" | sort
done

if [ "$keep" != "--keep" ]; then
  rm -rf "$work"
fi
exit "$status"
