#!/usr/bin/env bash
# Pictures the Windows program's windows (main window, licence page,
# destination dialog) into docs/windows-*.png: the real INSTALL.EXE of the
# i686 build (MORV_BUILD=build-win64 for the other) under Wine, on a virtual
# desktop of its own X server, started from a copy of the sample medium
# mapped as drive D:; and the main window once more at 150% display scaling
# (docs/windows-main-window-150.png).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${MORV_BUILD:-build-win32}
if [ -f "$build/build.ninja" ]; then
  cmake --build "$build" --target install_exe install_driver
else
  scripts/build-windows.sh
fi

export WINEPREFIX=$root/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The same prefix as the tests'.
scripts/lib/wine-prefix.sh
shoot() {
  tests/ui/win32/run-installer.sh "$root" "$build/tests/ui/win32/install_driver.exe" \
    screenshots "$build/src/app/INSTALL.EXE" "$1"
}
shoot "$root/docs"
scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
MORV_TEST_DPI=144 shoot "$scaled"
cp "$scaled/windows-main-window.png" "$root/docs/windows-main-window-150.png"
wineserver -k || true
