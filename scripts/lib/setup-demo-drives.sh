#!/usr/bin/env bash
# Makes a drive mapping of its own in DIR: a Wine-style prefix (C: is
# DIR/prefix/drive_c, D: a fresh, prepared copy of the sample medium labelled
# MORVANTEC) and a desktop DIR/Desktop named by DIR/config/user-dirs.dirs.
# Start the installer with: cd DIR/cdrom; PWD=DIR/cdrom WINEPREFIX=DIR/prefix
# XDG_CONFIG_HOME=DIR/config.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$1
rm -rf "$dir"
mkdir -p "$dir/prefix/dosdevices" "$dir/prefix/drive_c" "$dir/config" "$dir/Desktop"
cp -r examples/medium "$dir/cdrom"
scripts/lib/prepare-medium.sh "$dir/cdrom"
printf 'MORVANTEC' >"$dir/cdrom/.windows-label"
ln -s ../drive_c "$dir/prefix/dosdevices/c:"
ln -s "$dir/cdrom" "$dir/prefix/dosdevices/d:"
printf 'XDG_DESKTOP_DIR="%s"\n' "$dir/Desktop" >"$dir/config/user-dirs.dirs"
