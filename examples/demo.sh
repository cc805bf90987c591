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

say "The IDE opens the sample project. Its options file stores no choice yet, so all six warnings are on."
"$bin/tavrin" --script "$here/demo.tvs"

say "The command-line compiler reads hello.cfg: the three warnings switched off in the IDE stay off, and it counts them by the .cfg's lines."
"$bin/tavrin-cc" hello.tpr

say "With --show-hidden it prints the hidden ones too, marked."
"$bin/tavrin-cc" --show-hidden hello.tpr

say "In an IDE that shows hexadecimal numbers as 0x..., the package stays idle: no Warnings... command, all six warnings."
"$bin/tavrin" --hex-prefix 0x --script - <<'SCRIPT'
open hello.tpr
show menu
build
SCRIPT
