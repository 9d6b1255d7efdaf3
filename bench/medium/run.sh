#!/usr/bin/env bash
# Time from autorun.sh to the installer's main window when the CD image is
# read at a CD drive's rate, through throttle.py under fuseiso, cold each run.
#   bench/medium/run.sh [image.iso] [rate in MB/s ...]
# Without an image, makes one from the sample medium (Linux side only), with
# a program built in $MORV_BUILD_DIR (build-release/ by default).
# Rates default to 1.2 (8x CD), 3 (20x), 6 (40x) and 0 (no throttle).
# Seeks cost nothing here: a real drive adds about 0.1 s for each. Without a
# display, runs under Xvfb.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
root=$(cd "$(dirname "$0")/../.." && pwd)
image=${1:-}
shift || true
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(1.2 3 6 0)
if [ -z "$image" ]; then
  build=${MORV_BUILD_DIR:-$root/build-release}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target morvantec-installer
  image=$build/bench-medium.iso
  "$root/scripts/make-medium.sh" --linux-only --program "$build/src/app/morvantec-installer" \
    "$root/examples/medium" "$image"
fi
image=$(realpath "$image")

work=$(mktemp -d)
# fuseiso lets go of the image a moment after its own unmount.
unmount() {
  for _ in $(seq 50); do fusermount -u "$1" 2>/dev/null && return; sleep 0.1; done
  fusermount -u "$1"
}
cleanup() {
  for m in "$work/cd" "$work/slow"; do if mountpoint -q "$m"; then unmount "$m"; fi; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/cd" "$work/slow" "$work/image" "$work/prefix/drive_c" "$work/runtime"
chmod 700 "$work/runtime"
ln "$image" "$work/image/medium.iso" 2>/dev/null || cp "$image" "$work/image/medium.iso"

# One start: mounts, starts autorun.sh, waits for the main window; prints
# seconds and the megabytes read from the drive by then.
start_once() {
  local rate=$1 source=$work/image served=""
  if [ "$rate" != 0 ]; then
    /usr/bin/python3 "$root/bench/medium/throttle.py" "$work/image" "$work/slow" \
      "$(awk -v r="$rate" 'BEGIN {print r * 1000000}')" >"$work/served" &
    local throttle=$!
    until mountpoint -q "$work/slow"; do kill -0 $throttle || exit 1; sleep 0.05; done
    source=$work/slow
  fi
  fuseiso "$source/medium.iso" "$work/cd"
  local t0 t1
  t0=$(date +%s.%N)
  WINEPREFIX=$work/prefix XDG_RUNTIME_DIR=$work/runtime "$work/cd/autorun.sh" 2>"$work/log" &
  local installer=$!
  # Polled here: xdotool's own --sync looks only every half second.
  until xdotool search --onlyvisible --name '^INSTALLATION DES LOGICIELS' >/dev/null; do
    [ "$(sed 's/.*) //' "/proc/$installer/stat" | cut -d' ' -f1)" != Z ] || { cat "$work/log"; exit 1; }
    sleep 0.1
  done
  t1=$(date +%s.%N)
  kill "$installer"
  wait "$installer" 2>/dev/null || true
  unmount "$work/cd"
  if [ "$rate" != 0 ]; then
    unmount "$work/slow"
    wait "$throttle"
    served=$(awk '{printf " %.1f MB read", $1 / 1000000}' "$work/served")
  fi
  awk -v a="$t0" -v b="$t1" -v s="$served" 'BEGIN {printf "%.2f s%s\n", b - a, s}'
}
for rate in "${rates[@]}"; do
  for run in 1 2 3; do
    printf '%s MB/s, run %d: ' "$rate" "$run"
    start_once "$rate"
  done
done
