#!/usr/bin/env bash
# Installs the Debian packages a command of ./run needs and the machine lacks, and only those.
# Usage: tools/ensure-deps.sh [--yes | --list] NEED...
#   NEED: build (the programs), demo, test, bench, package, fuzz, format, tidy, valgrind
#   --list prints every package the needs take, installed or not, and installs nothing.
# Names each package it would install and why. On a terminal it asks first, unless --yes is
# given or TAVRIN_YES=1 or CI is set; where nobody can answer (no terminal) it goes ahead.
# For its tests: TAVRIN_DEPS_MISSING="pkg ..." counts those as missing, and TAVRIN_APT_GET runs
# in apt-get's place, without sudo.
set -euo pipefail

yes=${TAVRIN_YES:-0}
list=0
if [ -n "${CI:-}" ] && [ "${CI}" != false ]; then yes=1; fi
needs=()
for a in "$@"; do
  case "$a" in
    --yes | -y) yes=1 ;;
    --list) list=1 ;;
    build | demo | test | bench | package | fuzz | format | tidy | valgrind) needs+=("$a") ;;
    *)
      echo "ensure-deps: unknown need \"$a\"; the needs are build, demo, test, bench, package, fuzz, format, tidy, valgrind" >&2
      exit 2
      ;;
  esac
done
if [ ${#needs[@]} -eq 0 ]; then needs=(build); fi

have() { command -v "$1" >/dev/null 2>&1; }
qt_widgets() { [ -n "$(find /usr/lib -path '*cmake/Qt6Widgets/Qt6WidgetsConfig.cmake' -print -quit 2>/dev/null)" ]; }
fuzzer_runtime() { compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; }

# One line per package: the need it belongs to, the package, the test for whether it is there,
# and why it is needed. The same list is in the README.
table=$(
  cat <<'TABLE'
build|cmake|have cmake|build: the build system
build|g++|have g++|build: the C++ compiler
build|make|have make|build: runs the build's steps
build|pkg-config|have pkg-config|build: finds the X client library for the window
build|libncurses-dev|[ -e /usr/include/ncurses.h ]|build: the terminal IDE's screen
build|libfreetype-dev|[ -e /usr/include/freetype2/ft2build.h ]|build: measures the dialogs' texts
build|qt6-base-dev|qt_widgets|build: the desktop window (Qt 6 Widgets)
build|libxcb1-dev|[ -e /usr/include/xcb/xcb.h ]|build: the window's check for a display
build|fonts-liberation|[ -e /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf ]|programs: the font the dialogs are measured and drawn in
build|fonts-dejavu-core|[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ]|programs: the main window's font
run|fp-compiler|have fpc|demo and tests: the Free Pascal compiler the IDE and tavrin-cc run
test|libgtest-dev|[ -e /usr/include/gtest/gtest.h ]|tests: GoogleTest
test|tmux|have tmux|tests: a real terminal for the terminal IDE
test|librsvg2-bin|have rsvg-convert|tests: renders the dialogs' pictures
test|xvfb|have Xvfb|window tests: an X server without a screen
test|xdotool|have xdotool|window tests: real X input
test|python3-jsonschema|python3 -c "import jsonschema" >/dev/null 2>&1|tests: checks tavrin-cc's SARIF against its schema
bench|libbenchmark-dev|[ -e /usr/include/benchmark/benchmark.h ]|benchmarks: Google Benchmark
bench|tmux|have tmux|benchmarks: the terminal IDE's own time
bench|xvfb|have Xvfb|benchmarks: the window's figures on an X server
bench|xdotool|have xdotool|benchmarks: the keys that drive the window
package|dpkg-dev|have dpkg-shlibdeps|packaging: the Debian package's library dependencies
fuzz|clang-14|have clang++-14|fuzzing: clang with libFuzzer
fuzz|libclang-rt-14-dev|fuzzer_runtime|fuzzing: libFuzzer's runtime
format|clang-format-14|have clang-format-14|format check: the version the tree is formatted with
tidy|clang-tidy-14|have run-clang-tidy-14|static checks: clang-tidy
valgrind|valgrind|have valgrind|memory checks under valgrind
TABLE
)

# What each need takes in: the programs for everything that builds them, the compiler for
# everything that compiles Pascal with them.
groups=()
for n in "${needs[@]}"; do
  case "$n" in
    build) groups+=(build) ;;
    demo) groups+=(build run) ;;
    test) groups+=(build run test) ;;
    bench) groups+=(build run bench) ;;
    package) groups+=(build run package) ;;
    fuzz) groups+=(build fuzz) ;;
    format | tidy | valgrind) groups+=("$n") ;;
  esac
done

missing=() lines=()
while IFS='|' read -r group package check why; do
  [[ " ${groups[*]} " == *" $group "* ]] || continue
  [[ " ${missing[*]} " == *" $package "* ]] && continue
  if [ "$list" = 0 ] && [[ " ${TAVRIN_DEPS_MISSING:-} " != *" $package "* ]] && eval "$check"; then continue; fi
  missing+=("$package")
  lines+=("$(printf '  %-20s %s' "$package" "$why")")
done <<<"$table"

if [ "$list" = 1 ]; then
  printf '%s\n' "${lines[@]}"
  exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "This needs ${#missing[@]} Debian package(s) the machine lacks:" >&2
printf '%s\n' "${lines[@]}" >&2

apt=${TAVRIN_APT_GET:-apt-get}
sudo=""
if [ -z "${TAVRIN_APT_GET:-}" ] && [ "$(id -u)" -ne 0 ]; then
  if have sudo; then sudo="sudo"; else
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
if [ "$yes" != 1 ] && [ -t 0 ]; then
  read -r -p "Install them now with ${sudo:+sudo }apt-get? [Y/n] " answer || answer=n
  case "$answer" in
    "" | [Yy]*) ;;
    *)
      echo "Nothing installed. Install them yourself: ${sudo:+sudo }apt-get install ${missing[*]}" >&2
      exit 1
      ;;
  esac
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo "$apt" update -qq
$sudo "$apt" install -y -qq "${missing[@]}"
