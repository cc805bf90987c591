#!/usr/bin/env bash
# Makes the Debian package of a Release build folder with CPack and tries it the way a user
# would: installs it (with sudo when not root), runs the demo from the installed files, purges
# it, and checks that none of its files is left and dpkg no longer knows it. The package stays
# in the build folder.
# Usage: tools/package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

echo "Packing $dir/ ..."
rm -f "$dir"/tavrin_*.deb
if ! (cd "$dir" && cpack -G DEB) >"$dir/package.log" 2>&1; then
  cat "$dir/package.log"; exit 1
fi
deb=$(ls "$dir"/tavrin_*.deb)
echo "Made $deb:"
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends|Recommends):'

echo "Installing it ..."
$sudo dpkg -i "$deb" >/dev/null
# Taken away again also when a step below fails or the run is cut short.
trap '$sudo dpkg --purge tavrin >/dev/null 2>&1 || true' EXIT
mapfile -t files < <(dpkg -L tavrin | while IFS= read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done)
echo "Installed ${#files[@]} files; the programs are $(command -v tavrin) and $(command -v tavrin-cc)."

echo "The demo from the installed files:"
/usr/share/doc/tavrin/examples/demo.sh

echo "The terminal IDE from the installed files finds its part (and then wants a terminal):"
said=$(/usr/bin/tavrin --no-package </dev/null 2>&1 || true)
echo "  $said"
case $said in *"needs a terminal"*) ;; *) exit 1 ;; esac

echo "Removing it ..."
trap - EXIT
$sudo dpkg --purge tavrin >/dev/null
left=0
for f in "${files[@]}"; do
  if [ -e "$f" ]; then echo "left behind: $f"; left=1; fi
done
if dpkg-query -W tavrin >/dev/null 2>&1; then echo "dpkg still knows the package:"; dpkg -l tavrin; left=1; fi
if [ "$left" -ne 0 ]; then exit 1; fi
echo "Removed cleanly: none of its ${#files[@]} files is left. The package: $deb"
