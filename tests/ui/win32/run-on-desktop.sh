#!/usr/bin/env bash
# Runs a test program under Wine on a virtual desktop of an X server of its
# own (Xvfb), where Wine places and activates the windows as Windows does;
# passes when the program's tests all pass.
#   run-on-desktop.sh <test.exe> [gtest options]
set -euo pipefail
program=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

# The desktop does not give back the program's exit code: its report does.
report="Z:$(realpath "$work" | tr / '\\')\\report.xml"
wine explorer "/desktop=morv-test-$$,1024x768" "$program" "--gtest_output=xml:$report" "$@"
[ -f "$work/report.xml" ] || { echo "the tests left no report" >&2; exit 1; }
grep -q '<testsuites tests="[1-9][0-9]*" failures="0" disabled="0" errors="0"' "$work/report.xml"
