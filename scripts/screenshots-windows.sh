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
# The same prefix as the tests'; made here when they have not run yet.
if [ ! -f "$WINEPREFIX/.morv-ready" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.morv-ready"
fi
tests/ui/win32/run-installer.sh "$root" build-win32/tests/ui/win32/install_driver.exe \
  screenshots build-win32/src/app/INSTALL.EXE "$root/docs"
wineserver -k || true
