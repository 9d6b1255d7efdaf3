#!/usr/bin/env bash
# Builds the installer and starts it on a fresh copy of the sample medium,
# inside a drive mapping of its own under build/demo/, so that trying it
# touches nothing of yours: C: is build/demo/prefix/drive_c, D: the medium,
# and the desktop build/demo/Desktop.
#   scripts/demo.sh            the program built in build/, the medium a folder
#   scripts/demo.sh --medium   the sample turned into a CD image
#                              (build/demo/morvantec.iso), mounted through
#                              fuseiso and started by its autorun.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/lib/install-deps.sh
demo=$root/build/demo

if [ "${1:-}" = "--medium" ]; then
  windows=(--linux-only)
  [ -z "$(find build-win32 -iname INSTALL.EXE 2>/dev/null)" ] || windows=()
  unmount() { if mountpoint -q "$demo/cd"; then fusermount -u "$demo/cd"; fi; }
  unmount
  scripts/lib/setup-demo-drives.sh "$demo"
  scripts/make-medium.sh "${windows[@]}" examples/medium "$demo/morvantec.iso"
  mkdir -p "$demo/cd"
  fuseiso "$demo/morvantec.iso" "$demo/cd"
  trap unmount EXIT
  trap 'exit 130' INT TERM
  ln -sfn "$demo/cd" "$demo/prefix/dosdevices/d:"
  echo "Installed files land in $demo/prefix/drive_c/MORVANTEC, shortcuts in $demo/Desktop."
  WINEPREFIX="$demo/prefix" XDG_CONFIG_HOME="$demo/config" "$demo/cd/autorun.sh"
  exit
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target morvantec-installer
scripts/lib/setup-demo-drives.sh "$demo"

cd "$demo/cdrom"
export PWD="$demo/cdrom"
export WINEPREFIX="$demo/prefix" XDG_CONFIG_HOME="$demo/config"
echo "Installed files land in $demo/prefix/drive_c/MORVANTEC, shortcuts in $demo/Desktop."
exec "$root/build/src/app/morvantec-installer"
