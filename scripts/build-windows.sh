#!/usr/bin/env bash
# Builds for Windows with MinGW-w64 the program (INSTALL.EXE) and everything
# below it, with the tests: x86-64 into build-win64/, i686 into build-win32/.
#   scripts/build-windows.sh          build both
#   scripts/build-windows.sh --test   build both, then run their tests under Wine
# Each build folder gets a Wine prefix of its own (wine/), made on first use.
# MORV_JOBS limits the parallel compilations; MORV_WERROR=ON makes warnings
# errors (CI sets it); MORV_SKIP_DEPS=1 skips the package check.
set -euo pipefail
cd "$(dirname "$0")/.."

# ImageMagick makes the program's icon; Wine's own fonts give its windows
# Tahoma, MS Sans Serif and the title-bar glyphs; unzip expands the sample
# archive the end-to-end test compares with; Xvfb shows the windows.
packages=(cmake ninja-build googletest g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  libz-mingw-w64-dev wine wine64 wine32:i386 zip unzip p7zip-full python3 fonts-wine imagemagick
  xvfb)
missing=()
if [ "${MORV_SKIP_DEPS:-0}" != 1 ]; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Wine runs 32-bit programs with its i386 half.
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  source scripts/lib/apt-install.sh
  if ! apt_install "${missing[@]}"; then
    # Wine's 32-bit half needs the mirror's i386 indexes, the ones a mirror
    # caught mid-sync serves broken: the rest is still installed, and the
    # i686 tests are said below not to have run.
    rest=()
    for p in "${missing[@]}"; do [ "$p" = wine32:i386 ] || rest+=("$p"); done
    [ ${#rest[@]} -lt ${#missing[@]} ] || exit 1
    apt_install "${rest[@]}"
  fi
fi

builds=(build-win64:x86_64 build-win32:i686)
for b in "${builds[@]}"; do
  build=${b%%:*}
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-${b##*:}.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORV_WERROR="${MORV_WERROR:-OFF}" >/dev/null
  cmake --build "$build" ${MORV_JOBS:+-j"$MORV_JOBS"}
done
[ "${1:-}" = "--test" ] || exit 0

export WINEDEBUG=-all
# The tests' archives hold Paris local time (tests/fixtures/make-archives.sh),
# and Wine takes its time zone from TZ.
export TZ=Europe/Paris
# No Mono or Gecko installer: nothing here needs them, and they would ask.
# Wine's menu builder turns every link saved on the desktop into a launcher
# of its own, from a process of its own that holds the link's folders open:
# off, so that a test leaves nothing behind.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
source scripts/lib/empty-home.sh
source scripts/lib/apt-install.sh
# What the tests made at the root of C: or on the desktop they remove
# themselves, by name: anything new there after them is a fault.
tops() { ls -A "$WINEPREFIX/drive_c" "$WINEPREFIX/drive_c/users/$(id -un)/Desktop"; }
run_tests() {
  local status=0 before left
  scripts/lib/wine-prefix.sh || return 1
  before=$(tops)
  # One Wine server for the whole run (started afresh for each test it
  # costs a second or two), with its services started here, not by the
  # first test, whose output they would hold open. Drive letters belong to
  # the whole prefix, so the tests take turns.
  wineserver -p 2>/dev/null || true # or the one already running
  wine cmd /c exit >/dev/null 2>&1
  ctest --test-dir "$build" --output-on-failure --timeout 300 || status=1
  wineserver -k || true
  left=$(diff <(echo "$before") <(tops) | grep '^>' || true)
  [ -z "$left" ] || { echo "FAILED: left in the prefix by the tests: $left"; status=1; }
  return $status
}
status=0
for b in "${builds[@]}"; do
  build=${b%%:*}
  if [ "${b##*:}" = i686 ] && ! wine32_installed; then
    echo "NOT RUN: the i686 tests: Wine's 32-bit half (wine32:i386) is not installed" >&2
    continue
  fi
  export WINEPREFIX="$PWD/$build/wine"
  with_empty_home run_tests || status=1
done
exit $status
