#!/usr/bin/env bash
# Configures and builds a build folder on one line of progress. The build's own output goes to
# FOLDER/build.log and is shown only when the build fails, so what follows is not buried under it.
# Usage: tools/build.sh FOLDER [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
jobs=$(nproc 2>/dev/null || echo 2)
log=$dir/build.log

progress() {  # state[, end]: on a terminal the line is redrawn, elsewhere only its end is added
  if [ -t 1 ]; then
    printf '\rBuilding %s/ %s\033[K' "$dir" "$1"
  elif [ "$1" = "..." ]; then
    printf 'Building %s/ ...' "$dir"
  else
    printf ' %s' "$1"
  fi
  if [ -n "${2:-}" ]; then printf '\n'; fi
}

percentages() {  # the build's "[ 42%]" lines as the progress line's state
  local line
  while IFS= read -r line; do
    if [ -t 1 ] && [[ $line =~ ^\[\ *([0-9]+%)\] ]]; then progress "${BASH_REMATCH[1]}"; fi
  done
}

if [ ! -e "$dir/CMakeCache.txt" ]; then
  # Measured: a whole build with the tests took about 1,000 seconds of one core's time.
  minutes=$(((1000 / jobs + 59) / 60))
  echo "First build of $dir/: it compiles everything, roughly $minutes minute(s) on this machine's $jobs core(s); later builds only what changed."
fi
mkdir -p "$dir"
progress "..."
if { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" && cmake --build "$dir" -j "$jobs"; } 2>&1 |
     tee "$log" | percentages; then
  progress "done" end
else
  progress "FAILED; the build's output ($log):" end
  cat "$log"
  exit 1
fi
