#!/usr/bin/env bash
# Pictures the installer's windows (main window, licence page, the prompt to
# continue, destination dialog) into docs/, running the real windows under
# Xvfb on a prepared copy of the sample medium in build/screenshots/; and the
# main window once more at 150% display scaling (docs/main-window-150.png).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target morvantec-screenshots

work=$root/build/screenshots
scripts/lib/setup-demo-drives.sh "$work"

cd "$work/cdrom"
shoot() {
  PWD="$work/cdrom" WINEPREFIX="$work/prefix" XDG_CONFIG_HOME="$work/config" \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$root/build/src/app/morvantec-screenshots" "$1"
}
shoot "$root/docs"
mkdir -p "$work/150"
QT_SCALE_FACTOR=1.5 shoot "$work/150"
cp "$work/150/main-window.png" "$root/docs/main-window-150.png"
