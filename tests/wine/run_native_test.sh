#!/usr/bin/env bash
# Runs a unit test as a Windows program on Wine's own Windows platform, in an
# X server of its own, so that its windows are native ones: what needs a
# window handle (the system's messages to a window, a window's display
# affinity) is met as on Windows. Prints the test's report. Skipped where Xvfb
# is missing.
# Usage: WINEPREFIX=... run_native_test.sh TEST.exe [TEST ARGUMENTS...]
set -uo pipefail
test_exe=$1
shift
: "${WINEPREFIX:?the Wine prefix to run in}"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed (tools/setup-debian.sh installs it)."
  exit 77
fi

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
display=""
for _ in $(seq 100); do
  display=$(head -n 1 "$work/display" 2>/dev/null)
  [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }

export DISPLAY=":$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEQT_QPA_PLATFORM=windows
unset WAYLAND_DISPLAY WINEQT_QPA_FONTDIR
log="$work/report.txt"
wine "$test_exe" -o "$(winepath -w "$log")",txt "$@" >"$work/wine.log" 2>&1 </dev/null
status=$?
cat "$log" 2>/dev/null || tail -n 20 "$work/wine.log"
exit "$status"
