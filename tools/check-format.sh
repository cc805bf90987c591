#!/usr/bin/env bash
# Fails when a C++ source of the tree is not formatted as .clang-format says (clang-format-14, the
# version the tree is formatted with: another version may break lines elsewhere). Names each file
# and line that differs; `clang-format-14 -i FILE` formats it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-deps.sh format
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
echo "clang-format: every source is formatted"
