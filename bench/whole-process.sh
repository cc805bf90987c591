#!/usr/bin/env bash
# Whole-process figures beside the INI table: start-up of tavrin against tavrin-cc, a build of a
# program with 100,000 warnings by tavrin-cc and by a script against the compiler alone (wall
# time and write calls), and the terminal IDE's own CPU for that build and for a key with the
# 100,000 messages on record (read from /proc while tmux types).
set -euo pipefail
BIN=$(realpath "${1:?bin folder}")  # absolute: some figures run from a folder of their own
PAIRS=${TAVRIN_BENCH_PAIRS:-41}  # pairs for the 100,000-warning rows: a run of fpc spreads 0.7-1.5x on a busy machine; with 11 the medians moved between 0.81 and 1.11 from run to run, and fpc against itself gave 0.955 and 0.98 in runs of 20 and 30 pairs
WORK=$(mktemp -d)
trap 'tmux -L benchwp kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

med() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# N pairs of A and B in turn, wall time: A's median (ms), B's, and the median of the pairs' A/B.
# The clock is read by the shell itself (microseconds): a `date` run for each reading would add
# its own start and end to both sides of a pair, about a millisecond, and pull ratios towards 1.
# Every other pair runs B first: the second of a pair finds the files the first wrote (the same
# units and program) in the system's cache, and would otherwise always be B.
paired() {
  local n=$1 a=$2 b=$3 as=() bs=() rs=()
  for i in $(seq "$n"); do
    local t0 t1 t2 ta tb
    if [ $((i % 2)) -eq 1 ]; then
      t0=${EPOCHREALTIME/[.,]/}; $a >/dev/null 2>&1 || true; t1=${EPOCHREALTIME/[.,]/}
      $b >/dev/null 2>&1 || true; t2=${EPOCHREALTIME/[.,]/}
      ta=$((t1 - t0)); tb=$((t2 - t1))
    else
      t0=${EPOCHREALTIME/[.,]/}; $b >/dev/null 2>&1 || true; t1=${EPOCHREALTIME/[.,]/}
      $a >/dev/null 2>&1 || true; t2=${EPOCHREALTIME/[.,]/}
      tb=$((t1 - t0)); ta=$((t2 - t1))
    fi
    as+=("$ta"); bs+=("$tb")
    rs+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN {printf "%.4f", x / y}')")
  done
  echo "$(awk -v v="$(med "${as[@]}")" 'BEGIN {printf "%.2f", v / 1000}')" \
    "$(awk -v v="$(med "${bs[@]}")" 'BEGIN {printf "%.2f", v / 1000}')" "$(med "${rs[@]}")"
}

# Start-up: each against tavrin-cc --version in pairs run in turn, so that a busy moment of the
# machine falls on both sides of a pair.
echo "quit" >"$WORK/quit.tvs"
run_cc_version() { "$BIN/tavrin-cc" --version; }
run_tv() { "$BIN/tavrin" --version; }
run_ts() { "$BIN/tavrin" --no-package --script "$WORK/quit.tvs"; }
read -r tv cc tv_ratio < <(paired 31 run_tv run_cc_version)
read -r ts cc_ts ts_ratio < <(paired 31 run_ts run_cc_version)
mark() { awk -v r="$1" -v t="$2" 'BEGIN {printf "%.2f%s", r, (r > t ? "*" : "")}'; }
echo
echo "Whole process (medians, ms; * misses its target)"
printf '%-44s %8s %8s %7s %6s\n' "case" "ms" "against" "ratio" "target"
printf '%-44s %8s %8s %7s %6s\n' "tavrin --version / tavrin-cc --version" "$tv" "$cc" "$(mark "$tv_ratio" 1.3)" "1.3"
printf '%-44s %8s %8s %7s %6s\n' "tavrin --script (quit) / tavrin-cc --version" "$ts" "$cc_ts" "$(mark "$ts_ratio" 1.3)" "1.3"
echo "  (31 pairs each, run in turn, every other one B first; the ratio is the median of the pairs' ratios)"

# How often the compiler runs: never for a start, and once a compile plus one question for
# several compiles of a project with a kind switched off (its answer is kept).
if command -v strace >/dev/null; then
  cp -r "$(dirname "$0")/../examples/hello" "$WORK/runs"
  printf -- '-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n' >"$WORK/runs/hello.cfg"
  printf '[Warnings]\r\nSymbolLibrary=0\r\n' >"$WORK/runs/hello.tof"
  printf 'open %s\nbuild\nbuild\nbuild\n' "$WORK/runs/hello.tpr" >"$WORK/three.tvs"
  fpc_runs() { strace -f -o "$WORK/runs.trace" -e trace=execve "$@" >/dev/null 2>&1 || true; grep -c 'execve("[^"]*/fpc"' "$WORK/runs.trace" || true; }
  runs_row() {  # CASE TARGET COMMAND...
    local what=$1 target=$2; shift 2
    local n; n=$(fpc_runs "$@")
    printf '%-44s %8s %8s %7s %6s\n' "$what" "$n$([ "$n" -gt "$target" ] && echo '*')" "" "" "$target"
  }
  runs_row "compiler runs, tavrin --script (quit)" 0 "$BIN/tavrin" --script "$WORK/quit.tvs"
  runs_row "compiler runs, script of 3 builds, a kind off" 4 "$BIN/tavrin" --script "$WORK/three.tvs"
fi

# The program with 100,000 warnings, half of them (library symbols) hidden by the project.
"$(dirname "$0")/many-warnings.py" "$WORK/many.tpr"
printf '[Warnings]\r\nSymbolLibrary=0\r\n' >"$WORK/many.tof"
printf -- '-w-SYMBOL_LIBRARY\r\n' >"$WORK/many.cfg"
printf 'open %s\nbuild\n' "$WORK/many.tpr" >"$WORK/build.tvs"
mkdir -p "$WORK/out"
# Each program's own compiler command line, as it runs it (its questions to the compiler, -vt and
# -PB, are its own cost), read from an strace of one run; it is then timed alone as the row's
# baseline, in the folder the program runs it in.
compiler_line() {  # TRACE: the arguments, NUL-separated
  python3 - "$1" "$WORK/many.tpr" <<'PY'
import codecs, re, sys
for line in open(sys.argv[1]):
    m = re.search(r'execve\("[^"]*/fpc", \[(.*?)\], ', line)
    if not m:
        continue
    args = [codecs.decode(a, "unicode_escape") for a in re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1))]
    if args and args[-1] == sys.argv[2] and "-vt" not in args:
        sys.stdout.write("\0".join(args[1:]) + "\0")
        break
PY
}
strace -f -qq -e trace=execve -s 4096 -o "$WORK/cc.exec" "$BIN/tavrin-cc" -B "$WORK/many.tpr" >/dev/null 2>&1 || true
strace -f -qq -e trace=execve -s 4096 -o "$WORK/sc.exec" "$BIN/tavrin" --script "$WORK/build.tvs" >/dev/null 2>&1 || true
mapfile -d '' cc_fpc < <(compiler_line "$WORK/cc.exec")
mapfile -d '' sc_fpc < <(compiler_line "$WORK/sc.exec")
run_cc() { "$BIN/tavrin-cc" -B "$WORK/many.tpr"; }
run_cc_fpc() { (cd "$WORK" && fpc "${cc_fpc[@]}"); }
run_sc() { "$BIN/tavrin" --script "$WORK/build.tvs"; }
run_sc_fpc() { (cd "$WORK" && fpc "${sc_fpc[@]}"); }
read -r cc_ms cc_fpc_ms cc_ratio < <(paired "$PAIRS" run_cc run_cc_fpc)
read -r sc_ms sc_fpc_ms sc_ratio < <(paired "$PAIRS" run_sc run_sc_fpc)
printf '%-44s %8s %8s %7s %6s\n' "tavrin-cc -B, 100,000 warnings / its fpc" "$cc_ms" "$cc_fpc_ms" "$(mark "$cc_ratio" 1.02)" "1.02"
printf '%-44s %8s %8s %7s %6s\n' "script build, 100,000 warnings / its fpc" "$sc_ms" "$sc_fpc_ms" "$(mark "$sc_ratio" 1.02)" "1.02"
echo "  ($PAIRS pairs run in turn, every other one fpc first, the median of their ratios; its fpc: the command line each runs,"
echo "   fpc ${cc_fpc[*]} and fpc ${sc_fpc[*]};"
echo "   the compiler's answer before the compile is kept from the first run, as on a build server)"
if command -v strace >/dev/null; then
  strace -o "$WORK/cc.trace" -e trace=write "$BIN/tavrin-cc" -B "$WORK/many.tpr" >"$WORK/cc.out" 2>/dev/null || true
  strace -o "$WORK/sc.trace" -e trace=write "$BIN/tavrin" --script "$WORK/build.tvs" >"$WORK/sc.out" 2>/dev/null || true
  for w in cc sc; do
    n=$(grep -c '^write(1,' "$WORK/$w.trace" || true)
    kb=$(($(stat -c %s "$WORK/$w.out") / 1024))
    printf '%-44s %8s %8s %7s %6s\n' "writes to stdout, $w ($kb KB)" "$n" "$((kb / 64 + 1))" "" "~1/64K"
  done
fi

# The terminal IDE in tmux: its own CPU (not the compiler's, a child) for the build, then per key.
if command -v tmux >/dev/null; then
  T="tmux -L benchwp"
  $T new-session -d -x 100 -y 30 -c "$WORK" "TERM=tmux-256color NO_COLOR=1 LC_ALL=C.UTF-8 $(realpath "$BIN")/tavrin many.tpr"
  wait_for() { for _ in $(seq 600); do $T capture-pane -p | grep -qF "$1" && return 0; sleep 0.05; done; return 1; }
  cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
  wait_for "F10 Menu"
  pid=$($T display -p '#{pane_pid}')
  tick=$(getconf CLK_TCK)
  c0=$(cpu "$pid")
  $T send-keys M-p; sleep 0.3; $T send-keys b
  wait_for "Compiled successfully"
  c1=$(cpu "$pid")
  keys=(End Home PageDown PageDown Down Down Up End PageUp h End H Home PageDown Down Up End Home PageDown Down)
  for k in "${keys[@]}"; do $T send-keys "$k"; sleep 0.05; done
  sleep 0.5
  c2=$(cpu "$pid")
  $T send-keys M-p; sleep 0.3
  c3=$(cpu "$pid")
  build_ms=$(awk -v a="$c0" -v b="$c1" -v t="$tick" 'BEGIN {printf "%.0f", (b - a) * 1000 / t}')
  key_ms=$(awk -v a="$c1" -v b="$c2" -v t="$tick" -v n="${#keys[@]}" 'BEGIN {printf "%.2f", (b - a) * 1000 / t / n}')
  menu_ms=$(awk -v a="$c2" -v b="$c3" -v t="$tick" 'BEGIN {printf "%.0f", (b - a) * 1000 / t}')
  echo
  echo "The terminal IDE with 100,000 messages (its own CPU, ms; clock ticks of $((1000 / tick)) ms)"
  printf '%-44s %8s %6s\n' "build, beyond the compiler's" "$build_ms" "500"
  printf '%-44s %8s %6s\n' "a key (mean of ${#keys[@]})" "$key_ms" "5"
  printf '%-44s %8s %6s\n' "opening a menu (one, within a tick)" "$menu_ms" "5"
fi

# What each start makes the dynamic linker start (LD_DEBUG=libs): the terminal part and curses
# only for the terminal IDE, Qt only for the window; none of them for these.
started() { LD_DEBUG=libs "$@" </dev/null 2>&1 >/dev/null | grep 'calling init: ' | sed 's|.*/||' || true; }
echo
echo "Objects the dynamic linker starts (curses and Qt among them; target 0 of each)"
printf '%-44s %8s %8s %6s\n' "case" "objects" "curses" "Qt"
for c in "tavrin-cc --version" "tavrin --version" "tavrin --no-package --script quit.tvs"; do
  set -- $c
  objs=$(cd "$WORK" && started "$BIN/$1" "${@:2}")
  n=$(printf '%s\n' "$objs" | grep -c . || true)
  nc=$(printf '%s\n' "$objs" | grep -cE 'curses|^libtinfo|libtavrinterminal' || true)
  nq=$(printf '%s\n' "$objs" | grep -cE 'Qt|libtavringui' || true)
  printf '%-44s %8s %8s %6s\n' "$c" "$n" "$nc$([ "$nc" -gt 0 ] && echo '*')" "$nq$([ "$nq" -gt 0 ] && echo '*')"
done
