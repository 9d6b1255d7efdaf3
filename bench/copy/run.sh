#!/usr/bin/env bash
# Builds the copy benchmark optimised and runs it: the installer's flat copy
# of 10,000 small files, then of 20 files of 100 MB, each beside `cp -r` on
# the same disk, and the longest pause between repaints.
#   bench/copy/run.sh [folder (/tmp)] [small files] [large files] [MiB each] [rounds]
# Needs (1 + 2 x rounds) x 2 GB free in the folder for the large files, else
# skips them; everything it writes is deleted at the end. Built in
# $MORV_BUILD_DIR (build-bench/ by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MORV_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target install_copy_bench -j2 >/dev/null
"$build/bench/copy/install_copy_bench" "$@"
