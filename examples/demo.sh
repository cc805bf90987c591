#!/usr/bin/env bash
# The demo: a narrated session on a copy of the sample project in a temporary folder.
# Usage: examples/demo.sh [BIN_DIR]   (default: build/bin beside this folder, or, where it is
# installed as PREFIX/share/doc/tavrin/examples, PREFIX/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${1:-}" ]; then
  bin=$1
elif [ -x "$here/../build/bin/tavrin" ]; then
  bin=$here/../build/bin
else
  bin=$here/../../../../bin
fi
bin=$(cd "$bin" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/hello/*.tpr "$here"/hello/*.pas "$here"/hello/*.tof "$here"/hello/*.cfg "$work"/
cd "$work"

# Bold only on a terminal, and not when NO_COLOR is set, as the IDE does it.
if [ -t 1 ] && [ -z "${NO_COLOR:-}" ]; then bold=$'\033[1m' plain=$'\033[0m'; else bold='' plain=''; fi
say() { printf '\n%s## %s%s\n' "$bold" "$*" "$plain"; }

log=$work/.demo-log
mkdir "$log"

say "The IDE opens the sample project. Its options file stores no choice yet, so all six warnings are on."
"$bin/tavrin" --script "$here/demo.tvs" | tee "$log/ide"

say "The command-line compiler reads hello.cfg: the three warnings switched off in the IDE stay off, and it counts them by the .cfg's lines."
"$bin/tavrin-cc" hello.tpr | tee "$log/cc"

say "With --show-hidden it prints the hidden ones too, marked."
"$bin/tavrin-cc" --show-hidden hello.tpr

cp hello.tof "$log/tof" && cp hello.cfg "$log/cfg"
say "Last, the package's guard. An IDE that shows hexadecimal numbers as 0x... is not the IDE the package was made for, so there it adds no command and touches no file: the same project compiles with all six warnings, whatever hello.cfg says."
"$bin/tavrin" --hex-prefix 0x --script - <<'SCRIPT' | tee "$log/0x"
open hello.tpr
show menu
build
SCRIPT

# The summary is read from what the steps above printed and wrote, not restated.
off=$(awk '/^Warnings of /{n=""} /^  \[ \] /{sub(/^  \[ \] /, ""); sub(/ \(.*/, ""); n = n (n ? ", " : "") $0} END{print n}' "$log/ide")
ide_count=$(grep -E '^[0-9]+ warnings?; ' "$log/ide" | tail -n 1)
cc_count=$(grep -E '^[0-9]+ warnings?; ' "$log/cc" | tail -n 1)
tof_off=$(tr -d '\r' <hello.tof | awk '/^\[/{s=$0} s=="[Warnings]" && /=0$/' | paste -sd ' ')
cfg_off=$(grep -- '^-w-' hello.cfg | tr -d '\r' | paste -sd ' ')
hex_warnings=$(grep -c ' Warning: ' "$log/0x" || true)
hex_command=$(grep -q 'Warnings\.\.\.' "$log/0x" && echo "a Warnings... command" || echo "no Warnings... command")
if cmp -s hello.tof "$log/tof" && cmp -s hello.cfg "$log/cfg"; then left="left hello.tof and hello.cfg alone"; else left="CHANGED hello.tof or hello.cfg"; fi

say "What the demo showed"
echo "Switched off for the project: $off."
echo "The IDE's compile said \"$ide_count\"; tavrin-cc said \"$cc_count\"."
echo "hello.tof holds $tof_off in [Warnings]; hello.cfg holds $cfg_off."
echo "The 0x IDE showed $hex_command and $hex_warnings warnings, and $left."
[ "$left" = "left hello.tof and hello.cfg alone" ]
