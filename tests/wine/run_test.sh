#!/usr/bin/env bash
# Runs one QtTest program under Wine and passes its result on: Wine keeps
# QtTest's output from reaching ctest, so the log goes through a file, and
# Wine drops QT_* variables, so Qt's settings go in as WINEQT_*. The test
# starts as a desktop starts a program (windows_desktop.sh).
#   run_test.sh TEST.exe [ARGUMENTS...]
# KVX_QPA_PLATFORM overrides the platform (default offscreen); a platform
# that draws (windows) gets an X server of its own, KVX_SCREEN in size.
set -uo pipefail
test_exe=$1
shift
: "${WINEPREFIX:?the Wine prefix to run in}"
source "$(dirname "$0")/windows_desktop.sh"
export WINEQT_QPA_PLATFORM=${KVX_QPA_PLATFORM:-offscreen}
export WINEQT_QPA_FONTDIR=${KVX_FONT_DIR:-$WINEPREFIX/fonts-sans}  # made by make_prefix.sh
unset DISPLAY WAYLAND_DISPLAY

xvfb_pid=""
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
if [ "${WINEQT_QPA_PLATFORM%%:*}" != offscreen ]; then
  # Wine's X11 driver draws the windows; a wineserver still running from a
  # headless test would hand this one no display.
  wine_env wineserver -w
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${KVX_SCREEN:-800x600x24}" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$display_file")"
  rm -f "$display_file"
fi

# On a terminal of its own, as when started from a console window: Wine gives
# a program console events only then.
test_windows=$(windows_path "$test_exe")
log_windows=$(windows_path "$log")
command=(wine "$KVX_WINDOWS_DESKTOP" start "$test_windows" -o "$log_windows",txt "$@")
wine_env script --quiet --return --command "${command[*]@Q}" /dev/null >/dev/null </dev/null
status=$?
cat "$log"
exit "$status"
