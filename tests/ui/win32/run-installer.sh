#!/usr/bin/env bash
# Runs install_driver under Wine on a virtual desktop of an X server of its
# own (Xvfb), with a prepared copy of the sample medium as drive D: of the
# prefix $WINEPREFIX (one of the project's, made by scripts/lib/wine-prefix.sh).
# Puts back drive D: afterwards and ends the X server and the prefix's Wine
# server; what the installer made, install_driver removes by name.
# MORV_TEST_DPI sets the display's resolution for the run (96 by default).
#   run-installer.sh <source folder> <install_driver.exe> <mode> <INSTALL.EXE> [unzipped archive | picture folder]
set -euo pipefail
source=$1 driver=$2 mode=$3 program=$4 extra=${5:-}
prefix=${WINEPREFIX:?the Wine prefix to run in}
export WINEDEBUG=${WINEDEBUG:--all}
# No launchers made from the links the installer saves on the desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
# What the prefix turns into a Windows path: its Z: drive is /.
windows() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

source "$source/scripts/lib/wine-dpi.sh"
source "$source/scripts/lib/xvfb.sh"
dpi=${MORV_TEST_DPI:-96}
size=$((1024 * dpi / 96))x$((768 * dpi / 96))
work=$(mktemp -d)
old_d=$(readlink "$prefix/dosdevices/d:" 2>/dev/null || true)
cleanup() {
  xvfb_stop
  wine_dpi_restore || true
  wineserver -k 2>/dev/null || true
  rm -f "$prefix/dosdevices/d:"
  [ -z "$old_d" ] || ln -s "$old_d" "$prefix/dosdevices/d:"
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# $MORV_MEDIUM, when set, is the medium as it is (a mounted CD image, say).
if [ -n "${MORV_MEDIUM:-}" ]; then
  ln -sfn "$MORV_MEDIUM" "$prefix/dosdevices/d:"
else
  mkdir "$work/medium"
  cp -r "$source/examples/medium/." "$work/medium"
  "$source/scripts/lib/prepare-medium.sh" "$work/medium"
  ln -sfn "$work/medium" "$prefix/dosdevices/d:"
fi
# Wine's mount manager learns the drives when its services start: without
# that, D: has no volume, which no drive on Windows lacks. They start afresh,
# with their output away from the test's.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
wine_dpi "$dpi"

xvfb_start "${size}x24"

args=("$(windows "$program")" "$(windows "$work/result")")
[ -z "$extra" ] || args+=("$(windows "$extra")")
# A desktop of its own: the programs on it are placed, activated and given
# the keyboard by Wine itself, as Windows does, whatever the X server has.
wine explorer "/desktop=morv-$mode-$$,$size" "$(windows "$driver")" "$mode" "${args[@]}"
[ -f "$work/result" ] || { echo "install_driver left no result" >&2; exit 1; }
cat "$work/result"
[ "$(cat "$work/result")" = passed ]
