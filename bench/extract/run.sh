#!/bin/sh
# Extraction library against unzip: 5,000 small files one request per entry,
# then one 500 MB entry. Builds the bench first; temp files go under /tmp.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$here/build}
[ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target extract_bench -j 2
exec "$build/bench/extract/extract_bench" "$@"
