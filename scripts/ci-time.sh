#!/usr/bin/env bash
# Times a cold CI run, by hand (CI does not run this): clones this repository's HEAD into a
# temporary directory and runs .ci/run there on the first N cores with no compiler cache,
# then prints how long each stage took, the CPU time it cost and where the build's time went.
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
echo "ci-time: load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

start=$(date +%s)
status=0
# The CPU time of the run and everything it started: unlike the stages' wall-clock time it
# hardly grows when other work shares the machine.
( cd "$work/main"
  run_status=0
  CI=true CCACHE_DISABLE=1 taskset -c "0-$((cores - 1))" bash .ci/run </dev/null 2>&1 || run_status=$?
  times >"$work/times"
  exit $run_status ) |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s)" "$line"; done >"$log" || status=$?
end=$(date +%s)

# Each "test: ..." line of scripts/test.sh starts a stage that runs to the next one; the
# last runs to the end. What comes before the first is the package check.
echo "ci-time: exit status $status, load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
{
  echo "$start install check"
  grep -E '^[0-9]+ test: ' "$log" | sed -E 's/^([0-9]+) test: /\1 /'
  echo "$end end"
} | awk '{ t = $1; $1 = ""; sub(/^ /, ""); if (NR > 1) printf "  %-48s %5d s\n", name, t - from; from = t; name = $0 }'
total=$((end - start))
printf '  %-48s %5d s (%d min %d s)\n' "total" "$total" $((total / 60)) $((total % 60))
if [ -s "$work/times" ]; then
  # "times" prints the shell's own user and system time, then its children's on a second
  # line, as e.g. "83m2.5s 6m1.0s".
  tail -1 "$work/times" | awk '{ s = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); s += p[1] * 60 + p[2] }
         printf "  %-48s %5d s\n", "CPU time (user and system, all stages)", s }'
fi
grep -E "tests passed|tests failed" "$log" | cut -d' ' -f2- || true

# The slowest tests: what a parallel test stage cannot end before.
echo "ci-time: slowest tests"
grep -E 'Test +#[0-9]+: ' "$log" | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*/\2 \1/' |
  sort -rn | head -10 | awk '{ printf "  %-48s %7.1f s\n", $2, $1 }'

# Job-seconds by kind from ninja's log: what the cores spent compiling and linking, and on
# what. (Older runs have a second tree, build-fuzz.)
echo "ci-time: job-seconds by kind"
for dir in build-test build-fuzz; do
  ninja_log=$work/main/$dir/.ninja_log
  [ -f "$ninja_log" ] || continue
  # An edge with several outputs has one line per output: count it once.
  awk -v dir="$dir" '!/^#/ && !seen[$1 " " $2 " " $5]++ {
      ms = $2 - $1; out = $4
      if (out ~ /mocs_compilation\.cpp\.o$/) kind = "compile, automoc"
      else if (out ~ /^src\/.*\.o$/) kind = "compile, libraries"
      else if (out ~ /^tests\/.*\.o$/) kind = "compile, tests"
      else if (out ~ /^fuzz\/.*\.o$/) kind = "compile, fuzz"
      else if (out ~ /\.o$/) kind = "compile, other"
      else if (out ~ /\.a$/) kind = "archive"
      else if (out ~ /\.gch$|\.pch$/) kind = "pch"
      else if (out ~ /(moc|qrc|autogen)/) kind = "moc/rcc"
      else if (out ~ /\.so$/) kind = "link, libraries"
      else kind = "link, programs"
      sum[kind] += ms; n[kind]++; all += ms
    }
    END {
      for (k in sum) printf "  %-10s %-20s %6d jobs %8.0f job-s\n", dir, k, n[k], sum[k] / 1000
      printf "  %-10s %-20s %6s      %8.0f job-s\n", dir, "all", "", all / 1000
    }' "$ninja_log" | sort
done

if [ "$keep" != "--keep" ]; then
  rm -rf "$work"
fi
exit "$status"
