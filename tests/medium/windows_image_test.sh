#!/usr/bin/env bash
# The installation CD on Windows: the image made from the sample with the
# real INSTALL.EXE and XTRDLL.DLL, mounted through fuseiso as drive D: of the
# build's Wine prefix; the driver installs from it through the real windows
# and checks the result. Needs the Linux and the Windows (i686) builds.
#   windows_image_test.sh <source folder> <linux installer> <i686 build folder>
set -euo pipefail
src=$(realpath "$1") program=$(realpath "$2") build=$(realpath "$3")
work=$(mktemp -d)
cleanup() {
  if mountpoint -q "$work/cd"; then
    for _ in 1 2 3 4 5; do fusermount -u "$work/cd" && break; sleep 1; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

iso=$work/morvantec.iso
"$src/scripts/make-medium.sh" --program "$program" --windows "$build/src/app" \
  "$src/examples/medium" "$iso"
joliet=$(xorriso -no_rc -read_fs norock -indev "$iso" -find / 2>/dev/null)
for name in /INSTALL.EXE /XTRDLL.DLL /AUTORUN.INF /INSTALL.ICO; do
  grep -qxF "'$name'" <<<"$joliet" || fail "Joliet has no $name"
done

mkdir "$work/cd"
fuseiso "$iso" "$work/cd"
bytes=$(du -s --apparent-size -B1 "$work/cd/INSTALL.EXE" "$work/cd/XTRDLL.DLL" | awk '{s += $1} END {print s}')
echo "INSTALL.EXE and XTRDLL.DLL on the image: $bytes bytes"
[ "$bytes" -le 2000000 ] || fail "the Windows program takes $bytes bytes"
python3 "$src/scripts/lib/swaprun.py" --check "$work/cd/INSTALL.EXE" "$work/cd/XTRDLL.DLL" ||
  fail "not marked to be run from the swap file"

# The program and its library as the disc holds them, started from its root.
WINEPREFIX=$build/wine "$src/scripts/lib/wine-prefix.sh"
WINEPREFIX=$build/wine MORV_MEDIUM=$work/cd "$src/tests/ui/win32/run-installer.sh" "$src" \
  "$build/tests/ui/win32/install_driver.exe" install "$work/cd/INSTALL.EXE" \
  "$build/tests/ui/ezx1-unzipped"
