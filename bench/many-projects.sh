#!/usr/bin/env bash
# Ten generated projects rebuilt by one tavrin-cc, side by side (-j 10) against one after the
# other (-j 1), timed as whole processes by farm-bench: the wall ratio on this machine's cores.
# Usage: bench/many-projects.sh BIN_DIR
set -euo pipefail
bin="$(cd "${1:?the folder of tavrin-cc}" && pwd)"
command -v farm-bench >/dev/null || { echo "many-projects: farm-bench is not on the PATH; skipped"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
projects=()
for p in 0 1 2 3 4 5 6 7 8 9; do
  dir="$work/p$p"
  mkdir -p "$dir"
  # Each project: eight units of 200 routines, so that a rebuild takes the compiler a while.
  uses=""
  for u in 1 2 3 4 5 6 7 8; do
    {
      echo "unit u$u; interface"
      for r in $(seq 200); do echo "function F$r(X: Integer): Integer;"; done
      echo "implementation"
      for r in $(seq 200); do echo "function F$r(X: Integer): Integer; begin F$r := X * $r + $u; end;"; done
      echo "end."
    } > "$dir/u$u.pas"
    uses="$uses${uses:+, }u$u"
  done
  printf 'program p%s;\nuses %s;\nbegin WriteLn(u1.F1(%s)); end.\n' "$p" "$uses" "$p" > "$dir/p$p.tpr"
  printf -- '-Mobjfpc\n' > "$dir/p$p.cfg"
  projects+=("$dir/p$p.tpr")
done
echo "many-projects: ten projects rebuilt, -j 10 (A) against -j 1 (B), on $(nproc) processors"
farm-bench -n 5 --timeout 600 --vs "$bin/tavrin-cc -B -j 1 ${projects[*]}" -- "$bin/tavrin-cc" -B -j 10 "${projects[@]}"
