#!/usr/bin/env bash
# How the compiler's output reaches tavrin-cc: its peak memory with 500,000 and 5,000,000 lines of
# output (a stand-in compiler prints them; half are of a kind the project hides), against the
# bytes printed. No way of output keeps the lines: text is printed as it comes and only counted,
# JSON's messages and SARIF's results wait in a temporary file for their heads, so each peak
# stays flat in the number of lines.
set -euo pipefail
BIN=$(realpath "${1:?bin folder}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"
cat >"$WORK/bin/fpc" <<FPC
#!/bin/sh
case "\$*" in *big.tpr) ;; *) exec /usr/bin/fpc "\$@";; esac
awk -v n="\$(cat '$WORK/pairs')" 'BEGIN { for (i = 1; i <= n; i++) {
  printf "big.tpr(%d,3) Warning: (5043) Symbol \"Old\" is deprecated: \"call the routine that replaced this one\"\n", i
  printf "big.tpr(%d,3) Warning: (5065) Symbol \"Lib\" is only available in the library version\n", i } }'
FPC
chmod +x "$WORK/bin/fpc"
echo "program big; begin end." >"$WORK/big.tpr"
printf -- '-w-SYMBOL_LIBRARY\r\n' >"$WORK/big.cfg"
printf '[Warnings]\r\nSymbolLibrary=0\r\n' >"$WORK/big.tof"
# Peak resident KB of tavrin-cc with ARGS on LINES lines.
peak() {
  local lines=$1; shift
  echo $((lines / 2)) >"$WORK/pairs"
  PATH="$WORK/bin:$PATH" /usr/bin/time -f %M -o "$WORK/rss" "$BIN/tavrin-cc" "$@" "$WORK/big.tpr" >/dev/null || true
  cat "$WORK/rss"
}
echo 2500000 >"$WORK/pairs"
printed=$(PATH="$WORK/bin:$PATH" fpc -B "$WORK/big.tpr" | wc -c)
small=$(peak 500000)
large=$(peak 5000000)
json_small=$(peak 500000 --format json)
json_large=$(peak 5000000 --format json)
sarif_small=$(peak 500000 --sarif "$WORK/big.sarif")
sarif_large=$(peak 5000000 --sarif "$WORK/big.sarif")
echo
echo "tavrin-cc's peak memory with compiler output ($((printed / 1048576)) MB printed at 5,000,000 lines; * misses)"
printf '%-44s %8s %8s %6s\n' "case" "MB" "x output" "target"
# A way of output's rows: its peak at both sizes, and their ratio against the target.
rows() {
  local name=$1 small=$2 large=$3
  printf '%-44s %8s %8s %6s\n' "$name, 500,000 lines" "$((small / 1024))" "" ""
  printf '%-44s %8s %8s %6s\n' "$name, 5,000,000 lines" "$((large / 1024))" \
    "$(awk -v a="$large" -v b="$printed" 'BEGIN {printf "%.3f", a * 1024 / b}')" ""
  printf '%-44s %8s %8s %6s\n' "$name, 5,000,000 / 500,000 lines" "" \
    "$(awk -v a="$large" -v b="$small" 'BEGIN {r = a / b; printf "%.2f%s", r, (r > 1.2 ? "*" : "")}')" "1.2"
}
rows text "$small" "$large"
rows json "$json_small" "$json_large"
rows sarif "$sarif_small" "$sarif_large"
