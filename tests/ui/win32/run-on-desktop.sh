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
source "$(dirname "$0")/../../../scripts/lib/xvfb.sh"
dpi=${MORV_TEST_DPI:-96}
size=$((1024 * dpi / 96))x$((768 * dpi / 96))
work=$(mktemp -d)
cleanup() {
  xvfb_stop
  wine_dpi_restore || true
  rm -rf "$work"
}
trap cleanup EXIT
wine_dpi "$dpi"

xvfb_start "${size}x24"

# The desktop does not give back the program's exit code: its report does.
report="Z:$(realpath "$work" | tr / '\\')\\report.xml"
wine explorer "/desktop=morv-test-$$,$size" "$program" "--gtest_output=xml:$report" "$@"
[ -f "$work/report.xml" ] || { echo "the tests left no report" >&2; exit 1; }
grep -q '<testsuites tests="[1-9][0-9]*" failures="0" disabled="0" errors="0"' "$work/report.xml"
