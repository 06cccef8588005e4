#!/bin/sh
# Starts the real window on a virtual X display and uses it as a person would:
# a window with the program's caption (its name and version) maps there at its
# start size; a batch of three FIFF files, one of which cannot be written,
# names that one in the log with its reason and lists the other two at the
# end; the log cannot be wiped from the keyboard; and a conversion stopped by
# SIGTERM leaves no temporary file behind. Needs Xvfb (package xvfb), xwininfo
# (x11-utils), xdotool and xclip.
set -u
usage="usage: window_smoke.sh PATH-TO-QUORVEL CAPTION PATH-TO-FIFFGEN PATH-TO-NAMED-TEMPORARIES-LIBRARY"
quorvel=$(realpath "${1:?$usage}")
caption=${2:?$usage}
fiffgen=$(realpath "${3:?$usage}")
named_temporaries=$(realpath "${4:?$usage}")
for tool in Xvfb xwininfo xdotool xclip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window_smoke: $tool is missing; install the packages xvfb, x11-utils, xdotool and xclip" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  for pid in $app $xvfb; do
    kill -CONT "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window_smoke: $1" >&2
  [ -f "$work/quorvel.log" ] && cat "$work/quorvel.log" >&2
  exit 1
}

# Waits (at most 30 seconds) until the shell condition $1 holds.
wait_for() {
  tries=0
  while ! eval "$1"; do
    tries=$((tries + 1))
    [ $tries -ge 300 ] && return 1
    sleep 0.1
  done
}

# The server picks a free display itself and writes its number when it is
# ready, so runs side by side cannot take the same display. It does not
# reset when its last client leaves, so the second window finds it at once.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
if ! wait_for '[ -s "$work/display" ] || ! kill -0 $xvfb 2>/dev/null' || [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log" >&2
  fail "Xvfb did not start"
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# Starts the window in folder $1 (where its open dialog opens), with the
# environment words that follow, and waits until it is viewable.
start_window() {
  folder=$1
  shift
  (cd "$folder" && exec env QT_QPA_PLATFORM=xcb "$@" "$quorvel") 2>"$work/quorvel.log" &
  app=$!
  viewable='xwininfo -name "$caption" 2>/dev/null | grep -q "Map State: IsViewable" || ! kill -0 $app 2>/dev/null'
  if ! wait_for "$viewable" || ! kill -0 $app 2>/dev/null; then
    fail "no viewable window \"$caption\" appeared"
  fi
  window=$(xdotool search --name "^$caption\$" | head -n 1)
}

# Presses the convert button and picks the files named in $1 (as typed into
# the dialog's file name box) in the folder the dialog opens in.
convert_files() {
  xdotool mousemove --window "$window" 70 12 click 1
  wait_for 'xdotool search --onlyvisible --name "^Open\$" >/dev/null 2>&1' || fail "the open dialog did not appear"
  dialog=$(xdotool search --onlyvisible --name "^Open\$" | head -n 1)
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "$1"
  xdotool key Return
}

# The log's text, selected and copied from the keyboard.
copy_log() {
  xdotool mousemove --window "$window" 100 100 click 1
  xdotool key ctrl+a ctrl+c
  sleep 0.2
  xclip -o -selection clipboard 2>/dev/null
}

# --- The window at its start size ---------------------------------------------
mkdir -p "$work/batch" "$work/stopped"
start_window "$work/batch"
info=$(xwininfo -name "$caption")
echo "$info"
if ! echo "$info" | grep -q "Width: 356" || ! echo "$info" | grep -q "Height: 289"; then
  fail "the window is not 356 x 289"
fi

# --- A batch with one file whose output cannot be written ---------------------
for name in a b c; do "$fiffgen" --seconds 1 "$work/batch/$name.fif" >/dev/null || fail "fiffgen failed"; done
mkdir "$work/batch/b.mat"  # the place of b.fif's output is taken by a folder
convert_files '"a.fif" "b.fif" "c.fif"'
closing=$(printf '\n<<<<<< converted fiff >>>>>>\na.fif\n  %s\nc.fif\n  %s' "$work/batch/a.mat" "$work/batch/c.mat")
if ! wait_for '[ "$(copy_log | tail -n 6)" = "$closing" ]'; then
  copy_log >&2
  fail "the log does not end with the list of a.fif and c.fif and their outputs"
fi
# QUORVEL_SCREENSHOT=FILE.xwd keeps a picture of the window after the batch
# (xwd, of the Debian package x11-apps).
if [ -n "${QUORVEL_SCREENSHOT:-}" ]; then
  xwd -name "$caption" -out "$QUORVEL_SCREENSHOT" || fail "xwd could not take the picture"
fi
log=$(copy_log)
echo "$log" | grep -Fqx "b.fif: not converted (cannot create $work/batch/b.mat: Is a directory)" ||
  { echo "$log" >&2; fail "the log does not name b.fif with its reason"; }
[ -f "$work/batch/a.mat" ] && [ -f "$work/batch/c.mat" ] || fail "a.mat and c.mat were not written"

# The keyboard selects and copies the log, but cannot wipe it.
xdotool key ctrl+a Delete BackSpace ctrl+x
[ "$(copy_log)" = "$log" ] || fail "the log changed under the keyboard"
kill "$app"
wait "$app" 2>/dev/null
app=""

# --- A conversion stopped by SIGTERM ----------------------------------------
# The library makes the outputs go through named temporary files and stops
# the program at its first write into one.
"$fiffgen" --seconds 2 "$work/stopped/run.fif" >/dev/null || fail "fiffgen failed"
start_window "$work/stopped" LD_PRELOAD="$named_temporaries" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
convert_files '"run.fif"'
stopped='[ "$(cut -d " " -f 3 /proc/$app/stat 2>/dev/null)" = T ] || ! kill -0 $app 2>/dev/null'
wait_for "$stopped" && kill -0 "$app" 2>/dev/null || fail "the conversion did not reach its first write"
ls -A "$work/stopped" | grep -q '^\.quorvel-.*\.part$' || fail "no temporary file is being written"
kill -TERM "$app"
kill -CONT "$app"
wait "$app"
status=$?
app=""
[ "$status" -eq 143 ] || fail "the window ended with status $status, not by SIGTERM"
left=$(ls -A "$work/stopped")
[ "$left" = "run.fif" ] || fail "SIGTERM left files behind: $(echo $left)"
echo "window_smoke: passed"
