#!/usr/bin/env bash
# The terminal IDE with many messages on record, read from /proc while tmux types: H (peek at the
# hidden ones) and K (hide this kind, which filters every message anew) with the 100,000-warning
# program's real output, and what the IDE holds with 5,000,000 lines of output, with a key's CPU
# then. The compiler cannot print 5,000,000 lines here (a program of that many warnings would
# take it about 5 GB), so for that build a stand-in on the PATH prints the real compiler's output
# of the 100,000-warning program 50 times; every other call goes to the real compiler.
set -euo pipefail
BIN=$(realpath "${1:?bin folder}")
WORK=$(mktemp -d)
# One tmux server for each IDE: a server just killed may still be going when the next starts.
T="tmux -L benchmsg1"
trap 'tmux -L benchmsg1 kill-server 2>/dev/null || true; tmux -L benchmsg2 kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
command -v tmux >/dev/null || { echo "messages-ide.sh: tmux is not installed"; exit 0; }
FPC=$(command -v fpc) || { echo "messages-ide.sh: fpc is not installed"; exit 0; }

# The program with 100,000 warnings, half of them (library symbols) hidden by the project.
"$(dirname "$0")/many-warnings.py" "$WORK/many.tpr"
printf '[Warnings]\r\nSymbolLibrary=0\r\n' >"$WORK/many.tof"
printf -- '-w-SYMBOL_LIBRARY\r\n' >"$WORK/many.cfg"
mkdir -p "$WORK/out"

wait_for() {
  for _ in $(seq 3000); do $T capture-pane -p | grep -qF "$1" && return 0; sleep 0.05; done
  echo "messages-ide.sh: the IDE never showed \"$1\"" >&2
  $T capture-pane -p >&2
  return 1
}
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
kb() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
tick=$(getconf CLK_TCK)
ms_of() { awk -v a="$1" -v b="$2" -v t="$tick" -v n="${3:-1}" 'BEGIN {printf "%.1f", (b - a) * 1000 / t / n}'; }
miss() { awk -v v="$1" -v t="$2" 'BEGIN {printf "%s%s", v, (v > t ? "*" : "")}'; }
start_ide() {  # PATH-prefix, folder: the IDE on many.tpr there, its pid in $pid
  $T new-session -d -x 100 -y 30 -c "$2" \
    "PATH=$1:\$PATH TERM=tmux-256color NO_COLOR=1 LC_ALL=C.UTF-8 $BIN/tavrin many.tpr"
  wait_for "F10 Menu"
  pid=$($T display -p '#{pane_pid}')
}
build() {
  $T send-keys M-p
  sleep 0.3
  $T send-keys b
  wait_for "Compiled successfully"
  sleep 0.3
}

echo
echo "The terminal IDE with many messages (its own CPU, ms; clock ticks of $((1000 / tick)) ms; * misses)"
printf '%-52s %8s %6s\n' "case" "value" "target"

# H and K with the 100,000 warnings.
start_ide "$WORK/none" "$WORK"
build
c0=$(cpu "$pid")
for _ in $(seq 10); do
  $T send-keys H
  sleep 0.1
done
c1=$(cpu "$pid")
printf '%-52s %8s %6s\n' "H, 100,000 messages (mean of 10)" "$(miss "$(ms_of "$c0" "$c1" 10)" 50)" "50"
# The last warning: up from the end past the outcome, the count line and the compiler's two.
$T send-keys End Up Up Up Up
wait_for "K Hide this kind"
c0=$(cpu "$pid")
$T send-keys K
wait_for "H Show 100000 hidden"
c1=$(cpu "$pid")
printf '%-52s %8s %6s\n' "K, 100,000 messages (one; within a tick)" "$(miss "$(ms_of "$c0" "$c1")" 50)" "50"

# 5,000,000 lines through the stand-in.
"$FPC" -vwhq -FE"$WORK/out" -B "$WORK/many.tpr" >"$WORK/once.txt" 2>&1 || true
for _ in $(seq 50); do cat "$WORK/once.txt"; done >"$WORK/five.txt"
lines=$(wc -l <"$WORK/five.txt")
bytes=$(stat -c %s "$WORK/five.txt")
mkdir -p "$WORK/fake"
cat >"$WORK/fake/fpc" <<EOF
#!/bin/sh
# Stands in for the compile only (the IDE's compile starts with -vwhq): the real output, 50 times.
if [ "\$1" = "-vwhq" ]; then cat "$WORK/five.txt"; exit 0; fi
exec "$FPC" "\$@"
EOF
chmod +x "$WORK/fake/fpc"
# A project of its own: the first one's K is not saved, and a second IDE there would offer to restore it.
mkdir -p "$WORK/big/out"
cp "$WORK"/many.tpr "$WORK"/many.tof "$WORK"/many.cfg "$WORK/big/"
$T kill-server
T="tmux -L benchmsg2"
start_ide "$WORK/fake" "$WORK/big"
rss0=$(kb "$pid" VmRSS)
c0=$(cpu "$pid")
build
c1=$(cpu "$pid")
rss1=$(kb "$pid" VmRSS)
hwm=$(kb "$pid" VmHWM)
keys=(End Home PageDown PageDown Down Down Up End PageUp End Home PageDown Down Up End Home PageDown Down Up Down)
for k in "${keys[@]}"; do
  $T send-keys "$k"
  sleep 0.05
done
sleep 0.5
c2=$(cpu "$pid")
ratio=$(awk -v r="$rss1" -v b="$bytes" 'BEGIN {printf "%.2f", r * 1024 / b}')
grown=$(awk -v r="$rss1" -v z="$rss0" -v b="$bytes" 'BEGIN {printf "%.2f", (r - z) * 1024 / b}')
peak=$(awk -v r="$hwm" -v b="$bytes" 'BEGIN {printf "%.2f", r * 1024 / b}')
printf '%-52s %8s %6s\n' "output of $lines lines, MB" "$((bytes >> 20))" ""
printf '%-52s %8s %6s\n' "IDE resident after the build / output bytes" "$(miss "$ratio" 1.5)" "1.5"
printf '%-52s %8s %6s\n' "  growth over the IDE before the build / output" "$grown" ""
printf '%-52s %8s %6s\n' "  peak resident / output bytes" "$peak" ""
printf '%-52s %8s %6s\n' "build of 5,000,000 lines, the IDE's own CPU" "$(ms_of "$c0" "$c1")" ""
printf '%-52s %8s %6s\n' "a key, 5,000,000 lines (mean of ${#keys[@]})" "$(miss "$(ms_of "$c1" "$c2" "${#keys[@]}")" 5)" "5"
