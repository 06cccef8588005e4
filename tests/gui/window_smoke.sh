#!/bin/sh
# Starts the real window on a virtual X display and checks that a window with
# the program's caption (its name and version) maps there at its start size. Needs Xvfb
# (package xvfb) and xwininfo (package x11-utils).
set -u
quorvel=${1:?usage: window_smoke.sh PATH-TO-QUORVEL CAPTION}
caption=${2:?usage: window_smoke.sh PATH-TO-QUORVEL CAPTION}
for tool in Xvfb xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window_smoke: $tool is missing; install the packages xvfb and x11-utils" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  for pid in $app $xvfb; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number when it is
# ready, so runs side by side cannot take the same display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!

# Waits (at most 30 seconds) until the shell condition $1 holds.
wait_for() {
  tries=0
  while ! eval "$1"; do
    tries=$((tries + 1))
    [ $tries -ge 300 ] && return 1
    sleep 0.1
  done
}

if ! wait_for '[ -s "$work/display" ] || ! kill -0 $xvfb 2>/dev/null' || [ ! -s "$work/display" ]; then
  echo "window_smoke: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

QT_QPA_PLATFORM=xcb "$quorvel" 2>"$work/quorvel.log" &
app=$!
viewable='xwininfo -name "$caption" 2>/dev/null | grep -q "Map State: IsViewable" || ! kill -0 $app 2>/dev/null'
if ! wait_for "$viewable" || ! kill -0 $app 2>/dev/null; then
  echo "window_smoke: no viewable window \"$caption\" appeared" >&2
  cat "$work/quorvel.log" >&2
  exit 1
fi
info=$(xwininfo -name "$caption")
echo "$info"
if ! echo "$info" | grep -q "Width: 356" || ! echo "$info" | grep -q "Height: 289"; then
  echo "window_smoke: the window is not 356 x 289" >&2
  exit 1
fi
