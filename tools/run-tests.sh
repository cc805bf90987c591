#!/usr/bin/env bash
# Runs the test suite of a build folder and reports it briefly: each failing test with its output,
# each skipped test with the reason it gave, and the summary last.
# Usage: tools/run-tests.sh BUILD_DIR [ctest options...]
set -uo pipefail
dir=$1; shift
jobs=$(nproc 2>/dev/null || echo 2)
[ -t 1 ] && tty=1 || tty=0

ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 |
  awk -v tty="$tty" -v src="$(cd "$(dirname "$0")/.." && pwd)/" -v logfile="$dir/Testing/Temporary/LastTest.log" '
    # One result line of ctest: "12/418 Test  #40: Name ......   Passed    0.02 sec".
    function result_line() { return $0 ~ /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / }
    function progress(text) { if (tty) printf "\r\033[K%s", text }
    function clear_progress() { if (tty) printf "\r\033[K" }
    /^ +Start +[0-9]+: / || /^Internal ctest changing into directory/ { next }
    summary == 0 && /^[0-9]+% tests passed/ { summary = 1 }
    summary {
      if ($0 ~ /^The following tests did not run:/) { notrun = 1; next }
      if (notrun && $0 ~ /^\t/) { if ($0 !~ /\(Skipped\)$/) other[++others] = $0; next }
      notrun = 0
      kept[++lines] = $0
      next
    }
    result_line() && $(NF - 2) ~ /(Passed|Skipped)$/ {
      progress($1 " tests run")
      next
    }
    /^$/ { ++blanks; next }
    { clear_progress(); for (; blanks > 0; --blanks) print ""; print }
    END {
      clear_progress()
      # The reasons: the lines gtest prints between "FILE:LINE: Skipped" and "[  SKIPPED ]".
      while ((getline line < logfile) > 0) {
        if (line ~ /^[0-9]+\/[0-9]+ Test: /) { name = substr(line, index(line, "Test: ") + 6); grab = 0 }
        else if (line ~ /: Skipped$/) { grab = 1; where = substr(line, 1, length(line) - 9); if (index(where, src) == 1) where = substr(where, length(src) + 1); reason = "" }
        else if (grab && line ~ /^\[  SKIPPED \]/) {
          grab = 0
          skipped[++skips] = name ": " (reason == "" ? "(no reason given)" : reason) "  [" where "]"
        }
        else if (grab && line != "") reason = reason (reason == "" ? "" : " ") line
      }
      if (skips) {
        print ""
        print "Skipped, with their reasons:"
        for (i = 1; i <= skips; ++i) print "  " skipped[i]
      }
      if (others) {
        print ""
        print "Not run:"
        for (i = 1; i <= others; ++i) print other[i]
      }
      if (lines) print ""
      for (i = 1; i <= lines; ++i) print kept[i]
    }'
exit "${PIPESTATUS[0]}"
