#!/usr/bin/env bash
# Builds the installer and starts it on a fresh copy of the sample medium,
# inside a drive mapping of its own under build/demo/, so that trying it
# touches nothing of yours: C: is build/demo/prefix/drive_c, D: the medium,
# and the desktop build/demo/Desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target morvantec-installer

demo=$root/build/demo
scripts/setup-demo-drives.sh "$demo"

cd "$demo/cdrom"
export PWD="$demo/cdrom"
export WINEPREFIX="$demo/prefix" XDG_CONFIG_HOME="$demo/config"
echo "Installed files land in $demo/prefix/drive_c/MORVANTEC, shortcuts in $demo/Desktop."
exec "$root/build/src/app/morvantec-installer"
