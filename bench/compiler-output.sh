#!/usr/bin/env bash
# How the compiler's output reaches tavrin-cc: its peak memory with 5,000,000 lines of output
# (a stand-in compiler prints them; half are of a kind the project hides), against the bytes
# printed, and the writes it makes for them.
set -euo pipefail
BIN=$(realpath "${1:?bin folder}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"
cat >"$WORK/bin/fpc" <<'FPC'
#!/bin/sh
case "$*" in *big.tpr) ;; *) exec /usr/bin/fpc "$@";; esac
awk 'BEGIN { for (i = 1; i <= 2500000; i++) {
  printf "big.tpr(%d,3) Warning: (5043) Symbol \"Old\" is deprecated: \"call the routine that replaced this one\"\n", i
  printf "big.tpr(%d,3) Warning: (5065) Symbol \"Lib\" is only available in the library version\n", i } }'
FPC
chmod +x "$WORK/bin/fpc"
echo "program big; begin end." >"$WORK/big.tpr"
printf -- '-w-SYMBOL_LIBRARY\r\n' >"$WORK/big.cfg"
printf '[Warnings]\r\nSymbolLibrary=0\r\n' >"$WORK/big.tof"
printed=$(PATH="$WORK/bin:$PATH" fpc -B "$WORK/big.tpr" | wc -c)
PATH="$WORK/bin:$PATH" /usr/bin/time -f %M -o "$WORK/rss" "$BIN/tavrin-cc" "$WORK/big.tpr" >"$WORK/printed.txt"
rss_kb=$(cat "$WORK/rss")
echo
echo "tavrin-cc with 5,000,000 lines of compiler output ($((printed / 1048576)) MB printed)"
printf '%-44s %8s %8s\n' "case" "MB" "x output"
printf '%-44s %8s %8s\n' "peak resident" "$((rss_kb / 1024))" "$(awk -v a="$rss_kb" -v b="$printed" 'BEGIN {printf "%.2f", a * 1024 / b}')"
