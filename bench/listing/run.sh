#!/usr/bin/env bash
# Builds the listing benchmark optimised and runs it: ListFolder on a folder
# of 100,000 files and ListTree on 100,000 files in 1,000 folders, each beside
# `find DIR | sort -f` on the same data.
#   bench/listing/run.sh [files] [folders]
# Built in $MORV_BUILD_DIR (build-bench/ by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MORV_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target bench_listing -j2 >/dev/null
"$build/bench/listing/bench_listing" "$@"
