#!/usr/bin/env bash
# Makes the README's screenshots: the program in a real window under Xvfb,
# with three sample records typed in, each window photographed.
# Needs a built tree (bash tools/test.sh) and: xvfb xdotool imagemagick.
set -u
cd "$(dirname "$0")/.."
program=build/korvane-riruz
out=docs/screenshots
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: apt-get install xvfb xdotool imagemagick" >&2; exit 2; }
done
[ -x "$program" ] || { echo "build the program first: bash tools/test.sh" >&2; exit 2; }
mkdir -p "$out"
KVX_SCREEN=1024x768x24
source tests/e2e/x_session.sh
start_x_session
shot() { sleep 0.7; import -window root "$out/$1.png"; echo "$out/$1.png"; }

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
focus_window "Web site:" >/dev/null
shot 1-main-window

# The NOTE label, at its design place scaled to a 768-pixel screen.
xdotool mousemove 925 68 click 1
shot 2-note-page
xdotool mousemove 495 650 click 1   # CLOSE
sleep 0.5

key Return
focus_window "INPUT DATA" >/dev/null
typ 7; key Return Return
for record in "https://bank.example alice S3cret!pw" "shop.example/login 4711 pw2" "mail.example carol 0123456789abcdeF"; do
  set -- $record
  typ "$1"; key Return; typ "$2"; key Return; typ "$3"; key Return; key Return; key Return
done
typ "library card"; key Return; typ "reader-19"; key Return; typ "b00ks!"; key Return
shot 3-input-window
key Escape

focus_window "Web site:" >/dev/null
key Tab Tab Return; typ 7; key Return Return
shot 4-check-list
key Return                          # INTERNET, which has the focus after SHOW
shot 5-internet-panel
key F3
shot 6-compact-mode
key F6; key Tab Return              # INTERNET -> EXIT

focus_window "Web site:" >/dev/null
xdotool mousemove 454 224 click 1   # AMEND
focus_window "AMEND DATA" >/dev/null
typ 7; key Return Return; typ 2; key Return
shot 7-amend-window
key Escape
