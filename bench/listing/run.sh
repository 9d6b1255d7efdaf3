#!/usr/bin/env bash
# Builds the listing benchmark optimised and runs it: ListFolder on a folder
# of 100,000 files and ListTree on 100,000 files in 1,000 folders, each beside
# `find DIR | sort -f` on the same data.
#   bench/listing/run.sh [files] [folders]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build build-bench --target bench_listing -j2 >/dev/null
build-bench/bench/listing/bench_listing "$@"
