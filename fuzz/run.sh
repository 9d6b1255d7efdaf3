#!/bin/sh
# Rebuilds a fuzzer and runs a campaign: archive_read (the archive
# directory) or xtrdll (the extraction library).
# Usage: fuzz/run.sh archive_read|xtrdll SECONDS [extra libFuzzer flags]
# Built in $MORV_BUILD_DIR (build-fuzz/ by default).
set -eu
target=${1:?usage: fuzz/run.sh archive_read|xtrdll SECONDS}
seconds=${2:-600}
shift
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORV_BUILD_DIR:-$root/build-fuzz}
[ -d "$root/fuzz/corpus/$target" ] || { echo "no fuzzer $target" >&2; exit 2; }
# The library's inputs are whole archives with several entries.
[ "$target" = xtrdll ] && set -- -max_len=65536 "$@"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DMORV_FUZZ=ON -DMORV_BUILD_UI=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${target}_fuzzer" -j 1
work="$build/corpus/$target"
# Absolute, since the targets work on a temporary drive of their own.
artifacts="$build/artifacts/$target/"
mkdir -p "$work" "$artifacts"
# New inputs go to the work corpus; the seeds stay as committed.
exec nice -n 10 "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
  -malloc_limit_mb=256 -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work" "$root/fuzz/corpus/$target"
