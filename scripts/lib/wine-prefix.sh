#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX as the Windows tests, benches and
# screenshots want it, once: names that begin with a dot shown, as Windows
# shows them; and Wine's own fonts (Tahoma, Marlett for the title bars…)
# in C:\windows\Fonts, where this Wine finds them, as it does not where
# Debian installs them.
# The user folders (Desktop, Documents, …) are real folders inside the
# prefix, never Wine's links into the home, whatever the home holds.
set -euo pipefail
prefix=${WINEPREFIX:?the prefix to make}
if [ ! -f "$prefix/.morv-ready" ]; then
  rm -rf "$prefix" # an earlier attempt of this script, cut short
  # No Mono or Gecko installer (they would ask), no launchers in the home.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.morv-ready"
fi
# Also into a prefix made before. Only the links go, never what they point
# at; Wine leaves a real folder in place when it updates the prefix.
find "$prefix/drive_c/users" -type l | while read -r link; do
  rm "$link" && mkdir "$link"
done
cp -n /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
