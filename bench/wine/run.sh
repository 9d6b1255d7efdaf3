#!/usr/bin/env bash
# The installer's flat copy and archive expansion built for Windows and run
# under Wine, beside the Linux build of the same code and beside cp -r and
# unzip, on the same files. Everything runs on one processor (CPU, default
# 0). The Windows figures are Wine's, not Windows': look only for gross
# regressions. System calls per item (strace -f, less the fixed cost of
# starting the bench) give the cause beside the ratios.
#   bench/wine/run.sh [small files (5000)] [archive entries (5000)] [MiB large (256)] [rounds (3)]
# The large side is four files of a quarter of it each, and one archive
# entry of it all; it needs about six times its size free in TMPDIR.
# Builds build-bench/ (Linux, optimised) and build-win64/ first; the Wine
# prefix is build-win64/wine, the tests' own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
files=${1:-5000}
entries=${2:-5000}
large=${3:-256}
rounds=${4:-3}
cpu=${CPU:-0}
linux_build=${MORV_BUILD_DIR:-$root/build-bench}
win_build=$root/build-win64

cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_UI=OFF >/dev/null
cmake --build "$linux_build" --target installer_io_bench -j2 >/dev/null
cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1
cmake --build "$win_build" --target installer_io_bench -j2 >/dev/null
linux_bench=$linux_build/bench/wine/installer_io_bench
win_bench=$win_build/bench/wine/installer_io_bench.exe
cp "$win_build/src/app/XTRDLL.DLL" "$(dirname "$win_bench")/"

export WINEPREFIX=$win_build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/lib/wine-prefix.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-wine-bench.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineserver -p 2>/dev/null || true # or the one already running

# The same files for every side: two editions (small files, large files),
# an archive of small text files in a few folders and one of a large text,
# both made by Info-ZIP zip.
python3 - "$work/data" "$files" "$entries" "$large" <<'PY'
import os, random, sys
data, files, entries, large = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(1)
edition = os.path.join(data, "MORVANTEC", "T_VOLARE")
os.makedirs(edition)
for i in range(files):
    with open(os.path.join(edition, "fichier%d.dat" % i), "wb") as f:
        f.write(rng.randbytes(rng.randint(1024, 8192)))
demo = os.path.join(data, "MORVANTEC", "T_VOLARE Demo")
os.makedirs(demo)
block = rng.randbytes(1 << 20)
for i in range(4):
    with open(os.path.join(demo, "gros%d.bin" % i), "wb") as f:
        for m in range(large // 4):
            f.write(block[m % 251:] + block[:m % 251])
words = ["morvan ", "logiciel ", "édition ", "archive ", "données ", "fichier ", "\n"]
for i in range(entries):
    folder = os.path.join(data, "arc", "doc%d" % (i % 20))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%d.txt" % i), "w", encoding="utf-8") as f:
        f.write("".join(rng.choice(words) for _ in range(rng.randint(100, 1000))))
os.makedirs(os.path.join(data, "big"))
text = "".join(rng.choice(words) for _ in range(200000)).encode()
with open(os.path.join(data, "big", "gros.txt"), "wb") as f:
    for _ in range((large << 20) // len(text)):
        f.write(text)
PY
(cd "$work/data/arc" && zip -q -r ../arc.zip .)
(cd "$work/data/big" && zip -q ../big.zip gros.txt)
rm -rf "$work/data/arc" "$work/data/big"
windata=$(wine winepath -w "$work/data" 2>/dev/null | tr -d '\r')

pin() { taskset -c "$cpu" "$@"; }
clean() {
  rm -rf "$work/out" "$work/data/out"
  mkdir -p "$work/out"
  sync
}
# Best wall time of the rounds, in ms.
best_ms() {
  local best="" t0 t1 ms
  for _ in $(seq "$rounds"); do
    clean
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
# Best time the bench measured itself (its second field), in ms.
inner_ms() {
  local best="" ms
  for _ in $(seq "$rounds"); do
    clean
    ms=$("$@" 2>"$work/err" | awk '{ printf "%d", $2 }')
    if [ -z "$ms" ]; then
      cat "$work/err" >&2
      exit 1
    fi
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
# System calls of the whole command, its children included, on the processor.
calls() {
  clean
  strace -f -c -o "$work/strace" taskset -c "$cpu" "$@" >/dev/null 2>&1
  awk '$NF == "total" { print $4 }' "$work/strace"
}

echo "processor $cpu ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), $(wine --version)"
linux_start=$(calls "$linux_bench" none "$work/data")
wine_start=$(calls wine "$win_bench" none "$windata")

# what items tool_ms tool_calls linux_ms linux_calls wine_ms wine_calls tool
report() {
  awk -v what="$1" -v n="$2" -v tm="$3" -v tc="$4" -v lm="$5" -v lc="$6" -v wm="$7" -v wc="$8" \
    -v tool="$9" -v ls="$linux_start" -v ws="$wine_start" 'BEGIN {
    if (tm < 1) tm = 1
    if (lm < 1) lm = 1
    printf "%s, %d item(s):\n", what, n
    printf "  %-21s %7d ms %9.1f us/item %8.1f calls/item\n", tool, tm, tm * 1000 / n, tc / n
    printf "  %-21s %7d ms %9.1f us/item %8.1f calls/item  %5.2f x %s\n", "Linux build", lm,
      lm * 1000 / n, (lc - ls) / n, lm / tm, tool
    printf "  %-21s %7d ms %9.1f us/item %8.1f calls/item  %5.2f x %s, %5.2f x Linux build\n",
      "Windows build (Wine)", wm, wm * 1000 / n, (wc - ws) / n, wm / tm, tool, wm / lm
  }'
}

# what items tool_name tool command... -- bench arguments
side() {
  local what=$1 items=$2 tool=$3 cmd=() t_ms t_calls l_ms l_calls w_ms w_calls
  shift 3
  while [ "$1" != "--" ]; do
    cmd+=("$1")
    shift
  done
  shift
  t_ms=$(best_ms pin "${cmd[@]}")
  t_calls=$(calls "${cmd[@]}")
  l_ms=$(inner_ms pin "$linux_bench" "$1" "$work/data" "$2")
  l_calls=$(calls "$linux_bench" "$1" "$work/data" "$2")
  w_ms=$(inner_ms pin wine "$win_bench" "$1" "$windata" "$2")
  w_calls=$(calls wine "$win_bench" "$1" "$windata" "$2")
  report "$what" "$items" "$t_ms" "$t_calls" "$l_ms" "$l_calls" "$w_ms" "$w_calls" "$tool"
}

side "Flat copy of small files (1-8 KB)" "$files" "cp -r" \
  cp -r "$work/data/MORVANTEC/T_VOLARE" "$work/out/cp" -- copy 0
side "Flat copy of 4 files of $((large / 4)) MiB" 4 "cp -r" \
  cp -r "$work/data/MORVANTEC/T_VOLARE Demo" "$work/out/cp" -- copy 1
side "Expansion, one request per entry (text of 1-8 KB)" "$entries" "unzip (whole archive)" \
  unzip -q -o "$work/data/arc.zip" -d "$work/out/unzip" -- extract arc.zip
side "Expansion of one entry of $large MiB" 1 "unzip" \
  unzip -q -o "$work/data/big.zip" -d "$work/out/unzip" -- extract big.zip
