#!/usr/bin/env bash
# Pictures the Windows program's windows (main window, licence page,
# destination dialog) into docs/windows-*.png: the real INSTALL.EXE of the
# i686 build under Wine, on a virtual desktop of its own X server, started
# from a copy of the sample medium mapped as drive D:.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -f build-win32/build.ninja ]; then
  cmake --build build-win32 --target install_exe install_driver
else
  scripts/build-windows.sh
fi

export WINEPREFIX=$root/build-win32/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The same prefix as the tests'.
scripts/wine-prefix.sh
tests/ui/win32/run-installer.sh "$root" build-win32/tests/ui/win32/install_driver.exe \
  screenshots build-win32/src/app/INSTALL.EXE "$root/docs"
wineserver -k || true
