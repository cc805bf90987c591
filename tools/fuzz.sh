#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/, then runs them side by side for SECONDS each (default 60). Each starts from its
# seeds in fuzz/corpus/<name>/ and what earlier runs kept in build-fuzz/corpus/<name>/.
# Prints the runs and time of each; exits 1 when a target found a fault (the input that shows
# it is in build-fuzz/findings/<name>/, the report in build-fuzz/logs/<name>.log).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
tools/ensure-deps.sh fuzz
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIN_SANITIZE=ON -DTAVRIN_FUZZ=ON -DTAVRIN_TESTS=OFF >/dev/null
cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz >/dev/null

targets=()
for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
mkdir -p "$out/logs"
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  (
    rc=0
    "$out/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" "fuzz/corpus/$t" >"$out/logs/$t.log" 2>&1 || rc=$?
    echo "$rc" >"$out/logs/$t.rc"
  ) &
done
wait

failed=0
for t in "${targets[@]}"; do
  rc=$(cat "$out/logs/$t.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$out/logs/$t.log" | tail -1)
  if [ "$rc" = 0 ]; then
    printf 'fuzz %-16s %10s runs in %3s s, clean\n' "$t" "${runs:-?}" "${time:-?}"
  else
    failed=1
    printf 'fuzz %-16s FAULT after %s runs: see %s and %s\n' "$t" "${runs:-?}" "$out/logs/$t.log" "$out/findings/$t/"
    grep -m3 -E 'ERROR|property failed|runtime error' "$out/logs/$t.log" | sed 's/^/    /' || true
  fi
done
exit "$failed"
