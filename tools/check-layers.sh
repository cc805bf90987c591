#!/usr/bin/env bash
# Fails on an #include "..." against the grain of the layers (docs/ARCHITECTURE.md). Every C++
# source of the tree belongs to the layer of its folder; each layer may include only the folders
# named for it below. A layer's tests (any folder named tests/) may also include testsupport/ and
# drivers/ (every test program links both), and the terminal's driver; a package built for tests
# (tests/packages/) is held to the package's rule. A name without a folder is the file's own
# folder or a generated header. The libraries of the drivers (curses, FreeType, Qt) stay out of
# rtl, host and the package, and curses in the terminal's driver.
# Usage: tools/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Each folder of the tree (longest first: a file belongs to the first that starts its path), then
# what its sources may include: folders of this list, or single headers.
# The terminal IDE and its curses driver are a part the program loads only when it starts: the
# rest of the program sees the part's table alone, and the drivers' library no curses.
rules='
drivers/qt/           rtl/ drivers/ drivers/qt/
drivers/terminal/     rtl/ drivers/ drivers/terminal/
drivers/              rtl/ drivers/
rtl/                  rtl/
host/                 rtl/ host/
expert/               rtl/ expert/ host/host.h
app/tavrin/terminal/  rtl/ drivers/ drivers/terminal/ host/ app/ app/tavrin/terminal/
app/tests/            rtl/ drivers/ drivers/qt/ host/ app/ app/tavrin/terminal/
app/                  rtl/ drivers/ drivers/qt/ host/ app/ app/tavrin/terminal/TerminalPart.h
testsupport/          rtl/ drivers/ testsupport/
fuzz/                 rtl/ drivers/ drivers/terminal/ host/ app/ fuzz/
bench/                rtl/ host/ bench/
'
package_rule='rtl/ host/host.h'
# What a layer's tests may include besides; the package's tests look into the host that loads it,
# and a test of keys may hold another driver's to the terminal's.
test_extra='testsupport/ drivers/ drivers/terminal/'
expert_test_extra='host/'
# Libraries of the drivers, by the headers that bring them in; curses only in the terminal's driver.
driver_libraries='^(n?curses\.h|ft2build\.h|Q[A-Za-z]*|Qt[A-Za-z]*/.*)$'
curses_headers='^n?curses\.h$'

# The folder of the list that Path belongs to, or nothing.
layer_of() {
  local folder grants
  while read -r folder grants; do
    if [ -n "$folder" ] && [[ $1 == "$folder"* ]]; then
      echo "$folder"
      return
    fi
  done <<<"$rules"
}

# What the sources of Folder may include.
grants_of() {
  local folder grants
  while read -r folder grants; do
    if [ "$folder" = "$1" ]; then
      echo "$grants"
      return
    fi
  done <<<"$rules"
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  sources=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
  sources=$(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||')
fi

faults=0
fault() {
  echo "$1" >&2
  faults=$((faults + 1))
}

declare -A layers allowed what
while IFS= read -r file; do
  [ -n "$file" ] || continue
  layer=$(layer_of "$file")
  if [ -z "$layer" ]; then
    fault "$file: no layer rule for its folder; add one to tools/check-layers.sh"
    continue
  fi
  layers[$file]=$layer
  allowed[$file]=$(grants_of "$layer")
  what[$file]="${layer%/}"
  if [[ $file == */tests/packages/* ]]; then
    allowed[$file]=$package_rule
    what[$file]="a package"
  elif [[ $file == */tests/* ]]; then
    allowed[$file]="${allowed[$file]} $test_extra"
    [ "$layer" = expert/ ] && allowed[$file]="${allowed[$file]} $expert_test_extra"
    what[$file]="the tests of ${layer%/}"
    what[$file]=${what[$file]%/tests}
  fi
done <<<"$sources"

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"<])([^\">]+)[\">]'
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  n=${rest%%:*}
  line=${rest#*:}
  [ -n "${layers[$file]:-}" ] || continue
  [[ $line =~ $include ]] || continue
  kind=${BASH_REMATCH[1]}
  name=${BASH_REMATCH[2]}
  if [ "$kind" = "<" ]; then
    if [[ $name =~ $driver_libraries ]] && [[ ${layers[$file]} =~ ^(rtl|host|expert)/$ ]] && [[ $file != */tests/* ]]; then
      fault "$file:$n: includes <$name>: the drivers' libraries stay out of ${what[$file]}"
    elif [[ $name =~ $curses_headers ]] && [ "${layers[$file]}" != drivers/terminal/ ]; then
      fault "$file:$n: includes <$name>: curses stays in the terminal's driver (drivers/terminal/)"
    fi
    continue
  fi
  if [[ $name == *..* ]]; then
    fault "$file:$n: includes \"$name\": name a header from the top of the tree, without .."
    continue
  fi
  [[ $name == */* ]] || continue
  target=$(layer_of "$name")
  ok=0
  for grant in ${allowed[$file]}; do
    if [ "$name" = "$grant" ] || { [ -n "$target" ] && [ "$target" = "$grant" ]; }; then
      ok=1
      break
    fi
  done
  if [ "$ok" = 0 ]; then
    fault "$file:$n: includes \"$name\": ${what[$file]} may include only ${allowed[$file]}"
  fi
done < <(printf '%s\n' "$sources" | tr '\n' '\0' | xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include' -- /dev/null || true)

if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) against the layers (docs/ARCHITECTURE.md, \"Layers\")" >&2
  exit 1
fi
echo "layers: every include goes with the grain"
