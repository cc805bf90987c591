#!/usr/bin/env bash
# The desktop window's figures, on a real X server (Xvfb, no window manager), driven by real X
# input (xdotool): start-up to the first idle after show() against a plain Qt window timed the
# same way (TAVRIN_WINDOW_READY, app/tavrin/window/ReadyLine.h), interleaved run by run; then the
# window's own CPU (not the compiler's, a child) and resident memory for a build of the
# 100,000-warning program, and for H (the peek) and K (a warning kind shown or hidden again,
# which filters every message anew) with those messages on record, read from /proc.
# Usage: bench/window.sh BIN [RUNS]
set -euo pipefail
BIN=$(realpath "${1:?bin folder}")
RUNS=${2:-15}
HERE=$(dirname "$(realpath "$0")")
for p in Xvfb xdotool; do
  command -v "$p" >/dev/null || { echo "bench/window.sh: $p is missing (tools/ensure-deps.sh bench installs it)" >&2; exit 1; }
done
WORK=$(mktemp -d)
server=""
ide=""
cleanup() {
  if [ -n "$ide" ]; then kill -KILL "$ide" 2>/dev/null || true; wait "$ide" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display of its own, its number chosen by the server (-displayfd) among the free ones.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$WORK/display")"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# Milliseconds from just before the start to the "ready" line.
ready_ms() {
  local a r
  a=$(date +%s%N)
  r=$(TAVRIN_WINDOW_READY=quit "$@" 2>/dev/null | awk '$1 == "ready" {print $2}')
  [ -n "$r" ] || { echo "bench/window.sh: $* said no ready line" >&2; exit 1; }
  awk -v a="$a" -v r="$r" 'BEGIN {printf "%.2f\n", (r - a) / 1e6}'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {r=a/b; printf "%.2f%s", r, (r>t?"*":"")}'; }

: >"$WORK/plain"
: >"$WORK/window"
for _ in $(seq 2); do ready_ms "$BIN/plain_window" >/dev/null; ready_ms "$BIN/tavrin" --gui >/dev/null; done  # caches warm
for _ in $(seq "$RUNS"); do
  ready_ms "$BIN/plain_window" >>"$WORK/plain"
  ready_ms "$BIN/tavrin" --gui >>"$WORK/window"
done
plain=$(median <"$WORK/plain")
window=$(median <"$WORK/window")
spread() { sort -n "$1" | awk '{v[NR]=$1} END {printf "%s-%s", v[1], v[NR]}'; }
echo
echo "The desktop window on Xvfb (medians of $RUNS interleaved runs, ms; * misses its target)"
printf '%-44s %8s %8s %7s %6s\n' "case" "ms" "against" "ratio" "target"
printf '%-44s %8s %8s %7s %6s\n' "tavrin --gui ready / plain Qt window" "$window" "$plain" "$(ratio "$window" "$plain" 1.5)" "1.5"
echo "  (spread: window $(spread "$WORK/window"), plain $(spread "$WORK/plain"))"

# The build: the project opened at start, Project > Build by its keys, then the list clicked
# (focus and a current row), H for the peek, and K on the current warning, each a few times; a
# fresh window for each of BUILDS runs, the medians shown. Single windows' CPU for the build
# spread over a third of the target (410-550 ms in one run): five make the median steadier.
BUILDS=${BUILDS:-5}
"$HERE/many-warnings.py" "$WORK/many.tpr"
printf '[Warnings]\r\nSymbolLibrary=0\r\n' >"$WORK/many.tof"
printf -- '-w-SYMBOL_LIBRARY\r\n' >"$WORK/many.cfg"
mkdir "$WORK/out"
tick=$(getconf CLK_TCK)
said() { grep -c "^$1 " "$WORK/said" || true; }
wait_said() {  # a line of that kind
  for _ in $(seq 1200); do [ "$(said "$1")" -ge 1 ] && return 0; sleep 0.05; done
  echo "bench/window.sh: the window never said \"$1\"; it wrote: $(cat "$WORK/err")" >&2
  exit 1
}
cpu() { awk '{print $14 + $15}' "/proc/$ide/stat"; }
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$ide/status"; }
keys() { xdotool windowfocus --sync "$win"; xdotool key --delay 40 "$@"; }
per_key() {  # CPU ms per key, the mean of N presses, each given time to end
  local key=$1 n=$2 a b
  a=$(cpu)
  for _ in $(seq "$n"); do keys "$key"; sleep 0.4; done
  b=$(cpu)
  awk -v a="$a" -v b="$b" -v t="$tick" -v n="$n" 'BEGIN {printf "%.0f", (b - a) * 1000 / t / n}'
}
: >"$WORK/builds"
for _ in $(seq "$BUILDS"); do
  a=$(date +%s%N); fpc -B -vwn -FE"$WORK/out" -FU"$WORK/out" "$WORK/many.tpr" >/dev/null 2>&1 || true; fpc_ms=$((($(date +%s%N) - a) / 1000000))
  rm -f "$WORK/said"
  (cd "$WORK" && TAVRIN_WINDOW_READY=say exec "$BIN/tavrin" --gui many.tpr >"$WORK/said" 2>"$WORK/err") &
  ide=$!
  wait_said ready
  win=$(xdotool search --sync --onlyvisible --name '^Tavrin 6 - many.tpr$' | head -1)
  sleep 0.3
  c0=$(cpu); m0=$(rss)
  keys alt+p b
  t0=$(date +%s%N)
  wait_said built
  t1=$(awk '$1 == "built" {print $3}' "$WORK/said")
  sleep 0.3
  c1=$(cpu); m1=$(rss)
  rows=$(awk '$1 == "built" {print $2}' "$WORK/said")
  xdotool windowfocus --sync "$win"
  xdotool mousemove --sync --window "$win" 200 200 click 1
  sleep 0.3
  h_ms=$(per_key h 10)  # on and off, five times each: the peek ends off
  keys h
  sleep 0.4
  k_ms=$(per_key k 10)  # on a row the peek shows: its kind shown and hidden again, five times each
  kill -KILL "$ide"; wait "$ide" 2>/dev/null || true; ide=""
  echo "$(awk -v a="$c0" -v b="$c1" -v t="$tick" 'BEGIN {printf "%.0f", (b - a) * 1000 / t}') $(((m1 - m0) / 1024)) $h_ms $k_ms $(((t1 - t0) / 1000000)) $fpc_ms $((m0 / 1024)) $((m1 / 1024)) $rows" >>"$WORK/builds"
done
col() { awk -v c="$1" '{print $c}' "$WORK/builds" | median; }
all() { awk -v c="$1" '{printf "%s%s", (NR > 1 ? " " : ""), $c}' "$WORK/builds"; }
mark() { awk -v v="$1" -v t="$2" 'BEGIN {printf "%s%s", v, (v > t ? "*" : "")}'; }
echo
echo "The window with the 100,000-warning program ($(col 9) rows; its own CPU, ms; medians of $BUILDS windows; clock ticks of $((1000 / tick)) ms)"
printf '%-44s %8s %6s  %s\n' "case" "median" "target" "each"
printf '%-44s %8s %6s  %s\n' "build, beyond the compiler's" "$(mark "$(col 1)" 500)" "500" "$(all 1)"
printf '%-44s %8s %6s  %s\n' "memory after the build, MB more" "$(mark "$(col 2)" 40)" "40" "$(all 2)"
printf '%-44s %8s %6s  %s\n' "  (resident with no messages / after, MB)" "$(col 7)/$(col 8)" "" ""
printf '%-44s %8s %6s  %s\n' "H, the peek (mean of 10)" "$(mark "$(col 3)" 50)" "50" "$(all 3)"
printf '%-44s %8s %6s  %s\n' "K, a kind shown or hidden (mean of 10)" "$(mark "$(col 4)" 50)" "50" "$(all 4)"
printf '%-44s %8s %6s  %s\n' "  (build's wall time / fpc alone, ms)" "$(col 5)/$(col 6)" "" "$(all 5) / $(all 6)"
