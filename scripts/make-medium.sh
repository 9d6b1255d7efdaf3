#!/usr/bin/env bash
# Writes the installation CD image: ISO 9660 with Joliet (the Windows names)
# and Rock Ridge (Linux modes), every file read-only as on a pressed CD.
#   scripts/make-medium.sh [options] <folder holding MORVANTEC> <image.iso>
# At the image's root, beside MORVANTEC: the Windows program (INSTALL.EXE,
# XTRDLL.DLL, AUTORUN.INF, INSTALL.ICO), the Linux program in linux/, and
# autorun.sh, which a Linux desktop offers to run when the disc is mounted.
# Options:
#   --label NAME     volume label, at most 16 characters (default MORVANTEC)
#   --windows DIR    the folder holding INSTALL.EXE and XTRDLL.DLL
#                    (default: the one under build-win32/)
#   --linux-only     no Windows program: an image for trying the Linux side
#   --program EXE    the Linux installer to ship (default: a release build
#                    made in build-release/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "$(basename "$0"): $*" >&2; exit 1; }

label=MORVANTEC windows="" linux_only=0 program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --label) label=${2:?--label needs a name}; shift 2 ;;
    --windows) windows=${2:?--windows needs a folder}; shift 2 ;;
    --linux-only) linux_only=1; shift ;;
    --program) program=${2:?--program needs a file}; shift 2 ;;
    -*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || die "usage: $0 [--label NAME] [--windows DIR | --linux-only] [--program EXE] <folder holding MORVANTEC> <image.iso>"
source=$(realpath "$1")
image=$(realpath -m "$2")
[ -f "$source/MORVANTEC/licence.txt" ] ||
  die "$source holds no MORVANTEC/licence.txt: give the folder that holds the editions' MORVANTEC folder"
[ ${#label} -le 16 ] || die "the label \"$label\" is longer than the 16 characters Joliet keeps"
for name in autorun.sh linux AUTORUN.INF INSTALL.EXE XTRDLL.DLL INSTALL.ICO; do
  [ -z "$(find "$source" -maxdepth 1 -iname "$name")" ] || die "$source already holds $name, which the image's root needs"
done
for tool in xorriso convert; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/lib/install-deps.sh"
done

# The Windows program, as the Windows build leaves it.
win_exe="" win_dll=""
if [ $linux_only -eq 0 ]; then
  dir=${windows:-$root/build-win32}
  mapfile -t found < <(find "$dir" -type f -iname INSTALL.EXE 2>/dev/null)
  [ ${#found[@]} -gt 0 ] ||
    die "no INSTALL.EXE in $dir: build the Windows program first, give its folder with --windows DIR, or make an image without it with --linux-only"
  [ ${#found[@]} -eq 1 ] || die "several INSTALL.EXE in $dir: give the folder of the one to ship with --windows DIR"
  win_exe=${found[0]}
  win_dll=$(find "$(dirname "$win_exe")" -maxdepth 1 -type f -iname XTRDLL.DLL | head -n 1)
  [ -n "$win_dll" ] || die "no XTRDLL.DLL beside $win_exe"
fi

if [ -z "$program" ]; then
  cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build-release" --target morvantec-installer
  program=$root/build-release/src/app/morvantec-installer
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
"$root/scripts/lib/bundle-linux.sh" "$program" "$stage/linux"

# The desktop asks the user before running it, then starts it from anywhere:
# the installer takes the medium's root from its logical working folder.
cat >"$stage/autorun.sh" <<'EOF'
#!/bin/sh
cd "$(dirname "$0")" || exit 1
export PWD
exec ./linux/morvantec-installer
EOF
chmod 755 "$stage/autorun.sh"

if [ -n "$win_exe" ]; then
  # Shipped without their debug information, and marked to be run from the
  # swap file (scripts/lib/swaprun.py); a stand-in that is no Windows
  # program (the tests' own) goes as it is.
  for f in "$win_exe:INSTALL.EXE" "$win_dll:XTRDLL.DLL"; do
    if [ "$(head -c 2 "${f%:*}")" = MZ ]; then
      strip -o "$stage/${f##*:}" "${f%:*}"
      # strip drops them.
      python3 "$root/scripts/lib/swaprun.py" "$stage/${f##*:}"
    else
      cp "${f%:*}" "$stage/${f##*:}"
    fi
  done
  convert "$root/src/resources/icon.png" -define icon:auto-resize=64,48,32,16 "$stage/INSTALL.ICO"
  printf '[autorun]\r\nopen=INSTALL.EXE\r\nicon=INSTALL.ICO\r\nlabel=%s\r\n' "$label" >"$stage/AUTORUN.INF"
fi

# Owned by root, readable by all, writable by none; folders and programs
# keep their x bits. The Linux program is stored compressed (zisofs, which
# Linux and fuseiso expand as they read): a CD drive delivers a few MB/s,
# and the program touches most of its libraries before its window shows.
# Windows cannot read such files and has no use for them: they are left out
# of its (Joliet) names.
rm -f "$image"
xorriso -no_rc -report_about WARNING -local_charset UTF-8 -outdev "$image" \
  -volid "$label" -joliet on -rockridge on \
  -map "$source" / -map "$stage" / \
  -chown_r 0 / -- -chgrp_r 0 / -- -chmod_r a+r,a-w / -- \
  -find / -type d -exec chmod a+x -- \
  -set_filter_r --zisofs /linux -- -hide joliet /linux /autorun.sh -- \
  -commit
megabytes() { du -s --apparent-size -B1 "$@" | awk '{s += $1} END {printf "%.1f MB", s / 1e6}'; }
echo "$image: $(megabytes "$image"); the Linux program $(megabytes "$stage/linux")$(
  [ -z "$win_exe" ] || echo ", the Windows program $(megabytes "$stage/INSTALL.EXE" "$stage/XTRDLL.DLL")")"
