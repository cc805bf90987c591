#!/usr/bin/env bash
# Installs what a fresh machine lacks to build, test and run the project (Debian packages).
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
have fpc || need+=(fp-compiler)
have tmux || need+=(tmux)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -e /usr/include/ncurses.h ] || need+=(libncurses-dev)
[ -e /usr/include/freetype2/ft2build.h ] || need+=(libfreetype-dev)
# The font the pictures of the dialogs are measured and drawn in, and the renderer their test uses.
[ -e /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf ] || need+=(fonts-liberation)
have rsvg-convert || need+=(librsvg2-bin)
have dpkg-shlibdeps || need+=(dpkg-dev)  # ./run package: the Debian package's library dependencies
# The desktop window: Qt Widgets, the display check, the main window's font, and a display
# server with X input for its tests.
[ -n "$(find /usr/lib -path '*cmake/Qt6Widgets/Qt6WidgetsConfig.cmake' -print -quit 2>/dev/null)" ] || need+=(qt6-base-dev)
[ -e /usr/include/xcb/xcb.h ] || need+=(libxcb1-dev)
have pkg-config || need+=(pkg-config)
[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
have Xvfb || need+=(xvfb)
have xdotool || need+=(xdotool)
# The SARIF test validates tavrin-cc's output against the schema with it.
python3 -c "import jsonschema" >/dev/null 2>&1 || need+=(python3-jsonschema)
if [ "${TAVRIN_VALGRIND:-0}" = 1 ]; then have valgrind || need+=(valgrind); fi
if [ "${TAVRIN_FUZZ:-0}" = 1 ]; then  # ./run fuzz: clang with libFuzzer
  have clang++-14 || need+=(clang-14)
  compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null || need+=(libclang-rt-14-dev)
fi
# CI's static checks (tools/tidy.sh, tools/check-format.sh).
if [ "${TAVRIN_TIDY:-0}" = 1 ]; then have run-clang-tidy-14 || need+=(clang-tidy-14); fi
if [ "${TAVRIN_FORMAT:-0}" = 1 ]; then have clang-format-14 || need+=(clang-format-14); fi

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${need[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if have sudo; then sudo="sudo"; else
    echo "Missing packages: ${need[*]}. Install them as root (apt-get install ${need[*]})." >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}"
