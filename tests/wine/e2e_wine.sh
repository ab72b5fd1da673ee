#!/usr/bin/env bash
# The Windows program the way a person meets it, under Wine on an X server of
# its own (Xvfb): Wine's own Windows platform (not offscreen), a fresh Wine
# prefix, keystrokes only (xdotool), the clipboard read by an X program
# (xclip) through Wine, and the record file read back by the Linux build of
# the records layer, so that the bytes one system writes are the bytes the
# other reads.
# Usage: e2e_wine.sh PROGRAM.exe KVX_DUMP_RECORDS(native)
set -u
program=$1
records=${2:-}

source "$(dirname "$0")/../e2e/x_session.sh"
require_tools Xvfb xdotool xclip setxkbmap wine wineboot winepath
if [ ! -f "$program" ] || [ ! -f "$records" ]; then
  echo "SKIPPED: no Windows build (the program '$program' or the build machine's record reader" \
       "'$records' is missing; tools/build-windows.sh makes both)."
  exit 77
fi

start_x_session
# A keyboard with é on a key of its own (Canadian French, the rest as on a US
# keyboard), set before Wine starts, since Wine reads the layout once.
setxkbmap -layout ca && setxkbmap -query | grep -qx 'layout: *ca' ||
  fail "the X server took no Canadian French layout"
# The program runs on Wine's Windows platform, as on a desktop; nothing of
# the offscreen settings the unit tests use may reach it.
unset WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR
export WINEPREFIX="$work/prefix"
source "$(dirname "$0")/windows_desktop.sh"
trap 'wine_env wineserver -k 2>/dev/null; cleanup' EXIT
numkey=42

echo "A fresh Wine prefix"
wine_env wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 5 "$work/wineboot.log")"
wine_env wineserver -w
local_data=$(wine_env wine cmd /c echo "%LOCALAPPDATA%" 2>/dev/null | tr -d '\r')
folder=$(wine_env winepath -u "$local_data\\KVX" 2>/dev/null)
[ -n "$local_data" ] && [ -n "$folder" ] || fail "Wine names no LOCALAPPDATA folder"
[ ! -e "$folder" ] || fail "the fresh prefix already has $folder"

# wine_window TITLE-PART: as focus_window, but gives Wine up to two minutes to
# map the window: a first start in a fresh prefix on a busy machine is slow.
wine_window() {
  for _ in $(seq 1200); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && break
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window '$1' showed"
    sleep 0.1
  done
  focus_window "$1"
}

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
expect_clipboard() {  # expect_clipboard TEXT WHAT
  for _ in $(seq 50); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: the X clipboard holds '$(clipboard)', expected '$1'"
}

echo "A start that cannot show the window says so in one box"
# No such platform: Qt stops before any window, as it would without a desktop,
# and says why in a box named after the program.
windows_start "$program" -platform nowhere >"$work/program.log" 2>&1 &
program_pid=$!
wine_window "^korvane-riruz$" >/dev/null || exit 1
key Return
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "after OK the program still runs: a second box? $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ' ')"
fi
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -ne 0 ] || fail "the program that could not show its window ended with exit code 0"

echo "First start, with a Windows desktop's environment: the data folder and the record file are made"
windows_start "$program" >"$work/program.log" 2>&1 &
program_pid=$!
main=$(wine_window "Web site:") || exit 1
[ "$(xdotool getwindowname "$main")" = "KORVANE RIRUZ VERSION 2.0        (Web site: www.korvane-riruz.example)" ] ||
  fail "the main window is named '$(xdotool getwindowname "$main")'"
[ -f "$folder/QRDB.txt" ] || fail "the record file was not created in $local_data\\KVX"
# What the running program's environment holds, read from its memory: what a
# Windows desktop gives, and Wine's own variables; nothing of the X session
# Wine draws on.
windows_environment_of korvane-riruz.exe >"$work/environment"
grep -q '^LOCALAPPDATA=' "$work/environment" || fail "the program's environment could not be read: $(cat "$work/environment")"
! grep -qiE '^(DISPLAY|WAYLAND_DISPLAY|XDG_[A-Z_]*)=' "$work/environment" ||
  fail "the program's environment holds $(grep -iE '^(DISPLAY|WAYLAND_DISPLAY|XDG_)' "$work/environment" | tr '\n' ' ')"
unexpected=$(linux_only_names <"$work/environment" | tr '\n' ' ')
[ -z "$unexpected" ] || fail "the program's environment holds variables no Windows sets: $unexpected"

echo "INPUT: two records, one website with a letter outside ASCII"
key Return
wine_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null || exit 1
typ "$numkey"; key Return Return
store() {  # store WEBSITE LOGIN PASSWORD COUNT
  typ "$1"; key Return
  typ "$2"; key Return
  typ "$3"; key Return
  key Return
  expect_records "$4"
}
store "café.example" "alice" 'S3cret!pw' 1
key Return
store "shop.example/login" "4711" "pw2" 2
key Escape                  # closes no window: the records are kept on screen
sleep 0.5
xdotool search --onlyvisible --name "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null || fail "Escape closed the input window"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
sleep 0.5

echo "The file's bytes: CRLF lines, Windows-1252 text, deciphered by the Linux build"
# The website as the file holds it: é is the one byte E9 in Windows-1252.
website1=$(printf 'caf\xe9.example')
expect_record 001 "$website1" "alice" 'S3cret!pw'
expect_record 002 "shop.example/login" "4711" "pw2"
[ "$(wc -l <"$folder/QRDB.txt")" -eq 8 ] || fail "the record file has $(wc -l <"$folder/QRDB.txt") lines, expected 8"
[ "$(grep -c $'\r$' "$folder/QRDB.txt")" -eq 8 ] || fail "not every line of the record file ends in CRLF"
[ "$(head -n 1 "$folder/QRDB.txt")" = "001 $website1"$'\r' ] ||
  fail "the first line reads '$(head -n 1 "$folder/QRDB.txt" | od -An -c)'"

echo "CHECK: LOGIN puts the login on the X clipboard, CLOSE leaves \"end\""
wine_window "Web site:" >/dev/null
key Tab Tab Return          # INPUT -> AMEND -> CHECK
typ "$numkey"; key Return Return
key Return                  # INTERNET, which has the focus after SHOW
key F4
expect_clipboard "alice" "LOGIN (F4)"
key F6
expect_clipboard "end" "CLOSE (F6)"
key Tab Return              # INTERNET -> EXIT
sleep 0.5

echo "AMEND: record 2 changed, record 1 stays byte for byte"
cp "$folder/QRDB.txt" "$work/before.txt"
wine_window "Web site:" >/dev/null
key Tab Return              # INPUT -> AMEND
wine_window "AMEND DATA WITH NUMKEY" >/dev/null || exit 1
typ "$numkey"; key Return Return
typ "2"; key Return
typ "shop.example/new"; key Return
typ "bob"; key Return
typ 'n3wPass!'; key Return
key Return
for _ in $(seq 100); do ! cmp -s "$folder/QRDB.txt" "$work/before.txt" && break; sleep 0.1; done
expect_record 002 "shop.example/new" "bob" 'n3wPass!'
cmp -s <(head -n 4 "$work/before.txt") <(head -n 4 "$folder/QRDB.txt") || fail "record 1's lines changed"
[ "$(wc -l <"$folder/QRDB.txt")" -eq 8 ] || fail "the amended file has $(wc -l <"$folder/QRDB.txt") lines"
[ "$(grep -c $'\r$' "$folder/QRDB.txt")" -eq 8 ] || fail "the amended file has lines without CRLF"
leave_window "AMEND DATA WITH NUMKEY"
sleep 0.5

wine_window "Web site:" >/dev/null
end_with_f7
