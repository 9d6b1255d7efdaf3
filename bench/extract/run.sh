#!/bin/sh
# TArchive and its extraction library against unzip: 5,000 small files one
# request per entry, then one 500 MB entry (or the size in MB given). Both
# sides run on one processor (CPU, default 0); system calls are counted with
# strace. Builds the bench optimised in $MORV_BUILD_DIR (build-bench/ by
# default) first; temp files go under /tmp, or XTRDLL_BENCH_DIR.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${MORV_BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target extract_bench -j 2
exec taskset -c "${CPU:-0}" "$build/bench/extract/extract_bench" "$@"
