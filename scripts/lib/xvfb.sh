# An X server of its own (Xvfb) on a free display, which the server itself
# tells once it listens; it must not reset when a probing client leaves.
#   source scripts/lib/xvfb.sh
#   xvfb_start 1024x768x24 [log]   # exports DISPLAY; fails after 10 s
#   xvfb_stop                      # in the caller's clean-up
xvfb_pid=""

xvfb_start() {
  local screen=$1 log=${2:-/dev/null} display
  display=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$display" >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display" ] && break
    sleep 0.1
  done
  if [ ! -s "$display" ]; then
    rm -f "$display"
    echo "Xvfb did not start" >&2
    [ "$log" = /dev/null ] || cat "$log" >&2
    return 1
  fi
  DISPLAY=:$(head -n 1 "$display")
  export DISPLAY
  rm -f "$display"
}

xvfb_stop() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
