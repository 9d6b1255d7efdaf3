#!/bin/sh
# Builds the benchmark optimised and runs it: TArchive's directory read
# beside "unzip -l" on the same 65,535-entry archive. Built in
# $MORV_BUILD_DIR (build-bench/ by default).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MORV_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target archive_read_bench -j 2
"$build/bench/archive/archive_read_bench" "$@"
