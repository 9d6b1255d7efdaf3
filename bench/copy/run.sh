#!/usr/bin/env bash
# Builds the copy benchmark optimised and runs it: the installer's flat copy
# of 10,000 small files, then of 20 files of 100 MB, each beside `cp -r` on
# the same disk, and the longest pause between repaints.
#   bench/copy/run.sh [folder (/tmp)] [small files] [large files] [MiB each] [rounds]
# Needs (1 + 2 x rounds) x 2 GB free in the folder for the large files, else
# skips them; everything it writes is deleted at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build build-bench --target install_copy_bench -j2 >/dev/null
build-bench/bench/copy/install_copy_bench "$@"
