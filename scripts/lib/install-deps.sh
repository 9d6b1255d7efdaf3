#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run;
# skips what is already there, and everything with MORV_SKIP_DEPS=1.
set -euo pipefail
[ "${MORV_SKIP_DEPS:-0}" != 1 ] || exit 0

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev
  zlib1g-dev libjpeg-dev libicu-dev libgtest-dev
  xvfb xauth zip unzip p7zip-full python3 attr strace
  liblnk-utils desktop-file-utils
  xorriso fuseiso patchelf icu-devtools imagemagick
  openbox xdotool x11-utils python3-fusepy
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

source "$(dirname "$0")/apt-install.sh"
apt_install "${missing[@]}"
