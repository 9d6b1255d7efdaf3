#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX as the Windows tests, benches and
# screenshots want it, once: names that begin with a dot shown, as Windows
# shows them; and Wine's own fonts (Tahoma, Marlett for the title bars…)
# in C:\windows\Fonts, where this Wine finds them, as it does not where
# Debian installs them.
set -euo pipefail
if [ ! -f "$WINEPREFIX/.morv-ready" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.morv-ready"
fi
# Also into a prefix made before.
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
