#!/bin/sh
# Builds the fuzzer with clang and runs it on a copy of the seed corpus:
#   fuzz/run-xtrdll.sh [seconds]
# Built in $MORV_BUILD_DIR (build-fuzz/ by default).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${MORV_BUILD_DIR:-$here/build-fuzz}
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DMORV_FUZZ=ON -DMORV_BUILD_UI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target xtrdll_fuzzer -j 2
work=$(mktemp -d /tmp/xtrdll-corpus-XXXXXX)
cp "$here"/fuzz/corpus/xtrdll/* "$work"/
"$build/fuzz/xtrdll_fuzzer" -max_total_time="${1:-60}" -max_len=65536 "$work"
rm -rf "$work"
