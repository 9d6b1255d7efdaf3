#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb) under the openbox
# window manager, then stops both.
set -euo pipefail

for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: scripts/lib/install-deps.sh installs it" >&2
    exit 1
  }
done

source "$(dirname "$0")/../../../scripts/lib/xvfb.sh"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  xvfb_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls until the command succeeds (10 s at most).
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  echo "$what did not start" >&2
  cat "$work"/*.log >&2 || true
  exit 1
}

xvfb_start 1280x1024x24 "$work/xvfb.log"
x_ready() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }
wait_for Xvfb x_ready

# The stock configuration, nothing of the user's.
XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" \
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for openbox wm_ready

# No session bus on this display: without an address, libdbus would try to
# start one through X for Qt's accessibility bridge (and leak doing so).
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" QT_QPA_PLATFORM=xcb "$@"
