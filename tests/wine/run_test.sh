#!/usr/bin/env bash
# Runs one QtTest program under Wine and passes its result on: Wine keeps
# QtTest's output from reaching ctest, so the log goes through a file, and
# Wine drops QT_* variables, so Qt's settings go in as WINEQT_*.
#   run_test.sh TEST.exe [ARGUMENTS...]
# KVX_QPA_PLATFORM overrides the platform (default offscreen).
set -uo pipefail
test_exe=$1
shift
: "${WINEPREFIX:?the Wine prefix to run in}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_QPA_PLATFORM=${KVX_QPA_PLATFORM:-offscreen}
export WINEQT_QPA_FONTDIR=${KVX_FONT_DIR:-$WINEPREFIX/fonts-sans}  # made by make_prefix.sh
# Headless, as under CI: the offscreen platform needs no display.
unset DISPLAY WAYLAND_DISPLAY

log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
# On a terminal of its own, as when started from a console window: Wine gives
# a program console events only then.
command=(wine "$test_exe" -o "$(winepath -w "$log")",txt "$@")
script --quiet --return --command "${command[*]@Q}" /dev/null >/dev/null </dev/null
status=$?
cat "$log"
exit "$status"
