#!/usr/bin/env bash
# The whole program the way a person meets it: a real window on a real X
# server (Xvfb), driven by keystrokes only (xdotool), the clipboard read by
# another program (xclip), the browser reached through the URL handler.
# Never touches the user's data folder or display.
# Usage: e2e_x11.sh PROGRAM KVX_RECORDS
# PROGRAM is this program's Linux build, or its Windows build (.exe), which
# runs under Wine; KVX_RECORDS is the build machine's record reader either way.
set -u
records=$2

source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool xclip

start_x_session
use_program "$1"
numkey=42

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
expect_clipboard() {  # expect_clipboard TEXT WHAT
  for _ in $(seq 50); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: the clipboard holds '$(clipboard)', expected '$1'"
}
# expect_title WINDOW CAPTION: the name the X server holds for the window is the caption, nothing added.
expect_title() {
  local name
  name=$(xdotool getwindowname "$1")
  [ "$name" = "$2" ] || fail "the window is named '$name', expected '$2'"
}

start_program
main=$(focus_window "Web site:") || exit 1
expect_title "$main" "KORVANE RIRUZ VERSION 2.0        (Web site: www.korvane-riruz.example)"
[ -f "$folder/QRDB.txt" ] || fail "the record file was not created at $folder"

echo "INPUT: three records under one Numkey"
key Return
input=$(focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY") || exit 1
expect_title "$input" "KORVANE RIRUZ VERSION 2.0         INPUT DATA WITH INDIVIDUAL NUMKEY"
typ "$numkey"; key Return Return
store() {  # store WEBSITE LOGIN PASSWORD COUNT
  typ "$1"; key Return
  typ "$2"; key Return
  typ "$3"; key Return
  key Return
  expect_records "$4"
}
store "https://bank.example" "alice" 'S3cret!pw' 1
key Return
store "shop.example/login" "4711" "pw2" 2
key Return
store "mail.example" "carol" "0123456789abcdeF" 3
expect_record 001 "https://bank.example" "alice" 'S3cret!pw'
expect_record 002 "shop.example/login" "4711" "pw2"
expect_record 003 "mail.example" "carol" "0123456789abcdeF"
grep -q '^001 ' "$folder/QRDB.txt" || fail "the first record does not begin with 001"
key Return                  # NEXT
typ "next.example"; key Return
key Escape                  # throws nothing away: the window stays, with what was typed
sleep 0.5
xdotool search --onlyvisible --name "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null || fail "Escape closed the input window"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
sleep 0.5

echo "CHECK and INTERNET: clipboard, browser, end"
focus_window "Web site:" >/dev/null
key Tab Tab Return          # INPUT -> AMEND -> CHECK
typ "$numkey"; key Return Return
key Return                  # INTERNET, which has the focus after SHOW
key F4
expect_clipboard "alice" "F4"
key F5
expect_clipboard 'S3cret!pw' "F5"
targets=$(xclip -o -selection clipboard -t TARGETS)
grep -qx 'x-kde-passwordManagerHint' <<<"$targets" || fail "the copy does not carry the password manager hint"
# Wine offers a Windows program's clipboard formats to X programs by name:
# the ones that keep the copy from clipboard monitors, the history and the cloud.
if [ "$windows_program" = 1 ]; then
  for format in ExcludeClipboardContentFromMonitorProcessing CanIncludeInClipboardHistory CanUploadToCloudClipboard; do
    grep -qx "$format" <<<"$targets" || fail "the copy does not carry $format: $(tr '\n' ' ' <<<"$targets")"
  done
fi
xdotool keydown F2; sleep 1.5; xdotool keyup F2   # held: the server repeats it
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
sleep 0.5
# Under Wine, winebrowser hands the browser the address as Windows' URI parser
# writes it: the same address, with / for its empty path.
browser_address="https://bank.example"
[ "$windows_program" = 1 ] && browser_address="https://bank.example/"
[ "$(cat "$work/opened" 2>/dev/null)" = "$browser_address" ] ||
  fail "a held F2 gave the browser '$(tr '\n' ' ' <"$work/opened" 2>/dev/null)', expected one $browser_address"
expect_clipboard "https://bank.example" "F2"
if [ "$windows_program" = 0 ]; then
  [ "$(sort -u "$work/browser-bus")" = none ] ||
    fail "the browser was given the bus address '$(sort -u "$work/browser-bus" | tr '\n' ' ')'; the session gave none"
  [ -e "$work/autolaunched" ] && fail "the program started a bus of its own: dbus-launch $(head -n 1 "$work/autolaunched")"
fi
width=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^WIDTH=//p')
[ "$width" -lt 1280 ] || fail "F2 did not make the window compact (width $width)"
key F6
expect_clipboard "end" "F6"
key Tab Return              # INTERNET -> EXIT
sleep 0.5

echo "AMEND: record 2 changed in place"
cp "$folder/QRDB.txt" "$work/before.txt"
focus_window "Web site:" >/dev/null
key Tab Return              # INPUT -> AMEND
amend=$(focus_window "AMEND DATA WITH NUMKEY") || exit 1
expect_title "$amend" "KORVANE RIRUZ VERSION 2.0        AMEND DATA WITH NUMKEY"
typ "$numkey"; key Return Return
typ "2"; key Return
typ "shop.example/new"; key Return
typ "bob"; key Return
typ 'n3wPass!'; key Return
key Return
for _ in $(seq 100); do ! cmp -s "$folder/QRDB.txt" "$work/before.txt" && break; sleep 0.1; done
expect_record 002 "shop.example/new" "bob" 'n3wPass!'
for range in 1,4 9,12; do
  cmp -s <(sed -n "${range}p" "$work/before.txt") <(sed -n "${range}p" "$folder/QRDB.txt") ||
    fail "lines $range of the record file changed"
done
[ "$(sed -n 5p "$folder/QRDB.txt" | tr -d '\r')" = "002 shop.example/new" ] || fail "record 2's website line"
leave_window "AMEND DATA WITH NUMKEY"
sleep 0.5

echo "CHECK shows the new values; F7 ends the program"
focus_window "Web site:" >/dev/null
key Tab Return              # AMEND -> CHECK
typ "$numkey"; key Return Return
key Return                  # INTERNET, which has the focus after SHOW
key Up                      # record 2
key F4
expect_clipboard "bob" "F4 after the amendment"
key F5
expect_clipboard 'n3wPass!' "F5 after the amendment"
end_with_f7
