#!/bin/sh
# Starts the real window on a virtual X display and checks that a window with
# the caption "Quorvel 4.3.3" maps there at its start size. Needs xvfb-run
# (package xvfb) and xwininfo (package x11-utils).
set -u
quorvel=${1:?usage: window_smoke.sh PATH-TO-QUORVEL}
for tool in xvfb-run xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window_smoke: $tool is missing; install the packages xvfb and x11-utils" >&2
    exit 1
  fi
done

# Inside the display: start the window, wait until it is viewable (at most
# 30 seconds), report what xwininfo sees, and close it again.
exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
  QT_QPA_PLATFORM=xcb "$1" &
  pid=$!
  tries=0
  while [ $tries -lt 300 ]; do
    info=$(xwininfo -name "Quorvel 4.3.3" 2>/dev/null)
    if echo "$info" | grep -q "Map State: IsViewable"; then
      kill $pid
      wait $pid 2>/dev/null
      echo "$info"
      echo "$info" | grep -q "Width: 356" && echo "$info" | grep -q "Height: 289" && exit 0
      echo "window_smoke: the window is not 356 x 289" >&2
      exit 1
    fi
    if ! kill -0 $pid 2>/dev/null; then
      echo "window_smoke: quorvel ended before its window appeared" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  kill $pid
  echo "window_smoke: no viewable window \"Quorvel 4.3.3\" appeared" >&2
  exit 1
' window_smoke "$quorvel"
