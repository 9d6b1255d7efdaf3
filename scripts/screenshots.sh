#!/usr/bin/env bash
# Pictures the installer's windows (main window, licence page, the prompt to
# continue, destination dialog) into docs/, running the real windows under
# Xvfb on a prepared copy of the sample medium in build/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target morvantec-screenshots

work=$root/build/screenshots
scripts/setup-demo-drives.sh "$work"

cd "$work/cdrom"
PWD="$work/cdrom" WINEPREFIX="$work/prefix" XDG_CONFIG_HOME="$work/config" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$root/build/src/app/morvantec-screenshots" "$root/docs"
