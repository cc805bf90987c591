#!/usr/bin/env bash
# clang-tidy over every source of a build (default build/), with the checks of .clang-tidy, in
# parallel. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tools/ensure-deps.sh tidy
# clang does not know GCC's -fno-gnu-unique, and the checks do not need it.
mkdir -p "$build/tidy"
sed 's/ -fno-gnu-unique//g' "$build/compile_commands.json" >"$build/tidy/compile_commands.json"
run-clang-tidy-14 -p "$build/tidy" -j "$(nproc 2>/dev/null || echo 2)" -quiet \
  "$PWD/(rtl|drivers|host|expert|app|testsupport|bench)/" >"$build/tidy/report.txt" 2>&1 || {
  grep -E 'warning:|error:' "$build/tidy/report.txt" | sort -u
  echo "clang-tidy found the faults above (the whole report: $build/tidy/report.txt)" >&2
  exit 1
}
echo "clang-tidy: no findings"
