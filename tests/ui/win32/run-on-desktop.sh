#!/usr/bin/env bash
# Runs a test program under Wine on a virtual desktop of an X server of its
# own (Xvfb), where Wine places and activates the windows as Windows does;
# passes when the program's tests all pass. MORV_TEST_DPI sets the display's
# resolution (96 by default) for that run, as display scaling does; the
# desktop grows with it.
#   run-on-desktop.sh <test.exe> [gtest options]
set -euo pipefail
program=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
source "$(dirname "$0")/../../../scripts/lib/wine-dpi.sh"
dpi=${MORV_TEST_DPI:-96}
size=$((1024 * dpi / 96))x$((768 * dpi / 96))
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wine_dpi_restore || true
  rm -rf "$work"
}
trap cleanup EXIT
wine_dpi "$dpi"

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

# The desktop does not give back the program's exit code: its report does.
report="Z:$(realpath "$work" | tr / '\\')\\report.xml"
wine explorer "/desktop=morv-test-$$,$size" "$program" "--gtest_output=xml:$report" "$@"
[ -f "$work/report.xml" ] || { echo "the tests left no report" >&2; exit 1; }
grep -q '<testsuites tests="[1-9][0-9]*" failures="0" disabled="0" errors="0"' "$work/report.xml"
