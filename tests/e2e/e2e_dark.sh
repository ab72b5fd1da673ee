#!/usr/bin/env bash
# The windows under a dark desktop theme (GTK's Adwaita dark, through Qt's
# GTK platform theme), in a real X window: every text measured in screenshots
# reads at 4.5:1 or more against its background, the described colours
# included (blue and maroon list lines, the yellow website box, captions on
# teal). Driven by keys only, as a person would.
# Usage: e2e_dark.sh PROGRAM KVX_WRITE_RECORDS
set -u
program=$1
write_records=$2

source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool import /usr/bin/python3
gtk_theme_plugin=$(find /usr/lib -path '*qt6/plugins/platformthemes/libqgtk3.so' 2>/dev/null | head -n 1)
if [ -z "$gtk_theme_plugin" ]; then
  echo "SKIPPED: Qt's GTK platform theme is not installed (tools/setup-debian.sh installs qt6-gtk-platformtheme)."
  exit 77
fi

KVX_SCREEN=1280x800x24 start_x_session
export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
numkey=42
contrast="/usr/bin/python3 $(dirname "$0")/text_contrast.py"

shot() { import -window root -depth 8 "ppm:$work/shot.ppm" || fail "no screenshot"; }
# expect_readable WHAT X Y WIDTH HEIGHT, a rectangle of the screen (design values times 800/600)
expect_readable() {
  local ratio
  ratio=$($contrast "$work/shot.ppm" "$2" "$3" "$4" "$5")
  echo "  $1: $ratio:1"
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || fail "$1 reads at $ratio:1 under a dark theme"
}

"$write_records" "$work/data/KVX" 12 "$numkey" || fail "could not write the sample records"
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
focus_window "Web site:" >/dev/null || exit 1

echo "the menu"
shot
expect_readable "INPUT's caption" 410 120 128 36
expect_readable "NOTE on teal" 949 64 38 16

echo "CHECK: the record file as stored, the status line"
key Tab Tab Return          # INPUT -> AMEND -> CHECK
sleep 0.5
shot
expect_readable "the raw view" 10 50 600 100
expect_readable "the status line" 4 706 400 14

echo "SHOW: blue and maroon lines"
typ "$numkey"; key Return Return
sleep 0.5
shot
expect_readable "the header" 4 44 300 12
expect_readable "record 001 in blue" 4 62 200 40
expect_readable "record 002 in maroon" 4 113 200 40

echo "INTERNET: the yellow website box"
key Return                  # INTERNET, which has the focus after SHOW
sleep 0.5
shot
expect_readable "the website in the yellow box" 452 573 300 16
expect_readable "the status line" 4 706 400 14
key F6
key Tab Return              # INTERNET -> EXIT

echo "INPUT: the Numkey step"
focus_window "Web site:" >/dev/null
key Return                  # INPUT
focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null
sleep 0.5
shot
expect_readable "the Numkey's label on teal" 402 202 90 14
expect_readable "the Numkey note" 272 340 440 70
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"

focus_window "Web site:" >/dev/null
end_with_f7
