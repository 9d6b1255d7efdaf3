#!/bin/sh
# Runs the Windows test program $1 under Wine with a 300 kB file system for
# its drive: a tmpfs in a user and mount namespace of its own (no root
# needed), with a Wine prefix of its own; MORV_SMALL_DRIVE names its folder.
prefix_script=$(cd "$(dirname "$0")/../../../scripts/lib" && pwd)/wine-prefix.sh
exec unshare -rm sh -c '
  dir=$(mktemp -d) && mkdir "$dir/small" && mount -t tmpfs -o size=300k none "$dir/small" || exit 1
  export WINEPREFIX="$dir/prefix" MORV_SMALL_DRIVE="Z:$(echo "$dir/small" | tr / "\\\\")"
  "$1"
  wine "$0"
  status=$?
  wineserver -k
  umount "$dir/small"
  rm -rf "$dir"
  exit $status' "$1" "$prefix_script"
