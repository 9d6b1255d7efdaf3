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
rm -rf "$demo"
mkdir -p "$demo/prefix/dosdevices" "$demo/prefix/drive_c" "$demo/config" "$demo/Desktop"
cp -r examples/medium "$demo/cdrom"
scripts/prepare-medium.sh "$demo/cdrom"
printf 'MORVANTEC' >"$demo/cdrom/.windows-label"
ln -s ../drive_c "$demo/prefix/dosdevices/c:"
ln -s "$demo/cdrom" "$demo/prefix/dosdevices/d:"
printf 'XDG_DESKTOP_DIR="%s"\n' "$demo/Desktop" >"$demo/config/user-dirs.dirs"

cd "$demo/cdrom"
export PWD="$demo/cdrom"
export WINEPREFIX="$demo/prefix" XDG_CONFIG_HOME="$demo/config"
echo "Installed files land in $demo/prefix/drive_c/MORVANTEC, shortcuts in $demo/Desktop."
exec "$root/build/src/app/morvantec-installer"
