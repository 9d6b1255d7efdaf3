#!/bin/sh
# Runs the fuzzers over their seed corpora only (for CI): every seed once,
# failing on any crash, leak or sanitizer report. Built in $MORV_BUILD_DIR
# (build-fuzz/ by default); MORV_WERROR=ON makes warnings errors.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORV_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DMORV_FUZZ=ON -DMORV_BUILD_UI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORV_WERROR="${MORV_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target archive_read_fuzzer xtrdll_fuzzer -j 2
"$build/fuzz/archive_read_fuzzer" -runs=0 -malloc_limit_mb=256 -rss_limit_mb=1024 \
  "$root/fuzz/corpus/archive_read"
"$build/fuzz/xtrdll_fuzzer" -runs=0 -malloc_limit_mb=256 -rss_limit_mb=1024 "$root/fuzz/corpus/xtrdll"
