#!/bin/sh
# Rebuilds the extraction library fuzzer and runs a campaign.
# Usage: fuzz/run-xtrdll.sh SECONDS [extra libFuzzer flags]
# Built in $MORV_BUILD_DIR (build-fuzz/ by default).
set -eu
seconds=${1:-600}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORV_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DMORV_FUZZ=ON -DMORV_BUILD_UI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target xtrdll_fuzzer -j 1
work="$build/corpus/xtrdll"
# Absolute, since the target works on a temporary drive of its own.
artifacts="$build/artifacts/xtrdll/"
mkdir -p "$work" "$artifacts"
# New inputs go to the work corpus; the seeds stay as committed.
exec nice -n 10 "$build/fuzz/xtrdll_fuzzer" -max_total_time="$seconds" -max_len=65536 \
  -malloc_limit_mb=256 -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work" "$root/fuzz/corpus/xtrdll"
