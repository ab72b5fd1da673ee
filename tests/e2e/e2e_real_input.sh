#!/usr/bin/env bash
# Held keys and slow clicks as a real X server delivers them (xdotool keydown,
# a pause, keyup; mousedown, a pause, mouseup), on a bare X server or under
# openbox:
# - the window has the keyboard, and so shows its focus, at start and when
#   the input window closes, before any key (no window manager gives it);
# - Enter held on the Numkey's CONFIRM leaves the question it opens to its
#   answer, and Enter held on END of the input window does not open it again;
# - an instant tap (down and up at one moment, as on-screen keyboards, remote
#   desktops and auto-type tools send keys) of Enter opens the question box, or
#   the DECRYPT box, and another 0.25, 0.5 or 0.8 s later answers it, also when
#   the program was stopped for 200 ms around the first tap, or through both
#   (the second typed ahead of the box);
# - Shift+Tab rolled (Shift let go before Tab) moves back three times running
#   in the menu, the input window and the INTERNET panel;
# - three instant taps of one key sent at once (Tab, Up, Down) act three times;
# - a click held 150 ms on the strip of EXIT below the INTERNET panel exits;
# - Up held for 1.5 s steps one record;
# - Down seven times on WEBSITE(F2) steps the records and leaves the focus
#   there, so the next Enter opens the browser (and never ends the program);
# - Enter and Space held on WEBSITE(F2) open the browser once each;
# - Enter held on T keeps the window on top (one flip, not one per repeat).
# Usage: e2e_real_input.sh PROGRAM KVX_WRITE_RECORDS openbox|none
# PROGRAM is this program's Linux build, or its Windows build (.exe), which
# runs under Wine; KVX_WRITE_RECORDS is the build machine's record writer either way.
set -u
write_records=$2
manager=$3

needed=(Xvfb xdotool xclip xprop xev import /usr/bin/python3)
[ "$manager" = openbox ] && needed+=(openbox)
source "$(dirname "$0")/x_session.sh"
require_tools "${needed[@]}"

if [ ! -x "$write_records" ]; then
  echo "SKIPPED: no record writer for the build machine at '$write_records' (the build makes it)."
  exit 77
fi

KVX_SCREEN=1280x800x24 start_x_session
use_program "$1"
numkey=42
"$write_records" "$folder" 8 "$numkey" || fail "could not write the records"

[ "$manager" = openbox ] && start_openbox

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
expect_clipboard() {  # expect_clipboard TEXT WHAT
  for _ in $(seq 50); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: the clipboard holds '$(clipboard)', expected '$1'"
}
opened_count() { [ -f "$work/opened" ] && wc -l <"$work/opened" || echo 0; }
expect_opened() {  # expect_opened COUNT WHAT: that many, and none more a while later
  for _ in $(seq 100); do [ "$(opened_count)" -ge "$1" ] && break; sleep 0.1; done
  sleep 1.5
  [ "$(opened_count)" -eq "$1" ] ||
    fail "$2: the browser was started $(opened_count) times in all, expected $1 ($(tr '\n' ' ' <"$work/opened" 2>/dev/null))"
}
hold_key() {  # hold_key KEY SECONDS
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.5
}
# The window holds the X keyboard focus, and shows its focus on INPUT: no key
# or click has given it. Wine hands the X focus to a Windows program's window
# only through a window manager; without one the keys reach the window under
# the pointer (the X server's pointer-root focus), so there only the focus
# the program shows is its own doing.
expect_keyboard() {  # expect_keyboard WINDOW WHAT
  local focused=""
  if [ "$windows_program" = 1 ] && [ "$manager" = none ]; then
    expect_focus_on_input "$1" "$2"
    return
  fi
  for _ in $(seq 30); do
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [ "$focused" = "$1" ] && break
    sleep 0.1
  done
  [ "$focused" = "$1" ] || fail "$2: the keyboard is on window '$focused', not the program's $1"
  expect_focus_on_input "$1" "$2"
}
# INPUT's black focus outline: design 296,80 (120 x 48), by 800/600 on this
# screen; its left edge, halfway down, is dark only while it has the focus.
expect_focus_on_input() {  # expect_focus_on_input WINDOW WHAT
  for _ in $(seq 20); do [ "$(pixel "$1" 395 138)" = 000000 ] && return 0; sleep 0.2; done
  fail "$2: INPUT shows no focus (its outline reads $(pixel "$1" 395 138))"
}
# The colour of one pixel of the window, as rrggbb.
pixel() {  # pixel WINDOW X Y
  import -window "$1" -depth 8 "$work/shot.ppm" 2>/dev/null || fail "no screenshot"
  /usr/bin/python3 - "$work/shot.ppm" "$2" "$3" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, position = [], 0
while len(fields) < 4:
    while data[position:position + 1].isspace():
        position += 1
    start = position
    while not data[position:position + 1].isspace():
        position += 1
    fields.append(data[start:position])
width = int(fields[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
at = position + 1 + 3 * (y * width + x)
print("%02x%02x%02x" % tuple(data[at:at + 3]))
PY
}

start_program
main=$(wait_for_window "Web site:")
[ -n "$main" ] || fail "the main window did not show"
expect_keyboard "$main" "at start"

echo "INPUT opened and left: the keyboard comes back to the menu"
key Return
wait_for_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null ||
  fail "Return on INPUT did not open the input window"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
expect_keyboard "$main" "after the input window closed"

# A held key stays in the window it went down in: its repeats never answer the
# box its press opened, nor press INPUT again when its press closed the input window.
boxes() { xdotool search --onlyvisible --name "^KORVANE RIRUZ VERSION$" 2>/dev/null | wc -l; }
echo "Enter held on the Numkey's CONFIRM: the question waits for its own answer"
key Return                  # INPUT
focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null || exit 1
typ "$numkey"; key Return   # the Numkey's CONFIRM has the focus
hold_key Return 1.5
[ "$(boxes)" -eq 1 ] || fail "Enter held on the Numkey's CONFIRM answered the question itself"
key Escape                  # the user's answer: No
for _ in $(seq 50); do [ "$(boxes)" -eq 0 ] && break; sleep 0.1; done
[ "$(boxes)" -eq 0 ] || fail "Escape did not answer the question"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"

echo "Enter held on END of the input window: it closes once, and INPUT is not pressed again"
key Return                  # INPUT
focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null || exit 1
typ "$numkey"; key Return Tab  # the Numkey's CONFIRM, then END
hold_key Return 2
for _ in $(seq 50); do xdotool search --onlyvisible --name "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null 2>&1 || break; sleep 0.1; done
sleep 2
if xdotool search --onlyvisible --name "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null 2>&1; then
  fail "Enter held on END of the input window opened it again"
fi
expect_keyboard "$main" "after Enter held on END of the input window"

# Instant taps: the X server sends the press and the release at one moment.
tap() { xdotool key --delay 0 "$1"; }
# tap_open_and_answer GAP running|stopped|ahead WHAT: Enter tapped on the
# focused control opens a box; another tap GAP seconds later answers it.
# Stopped: the program is stopped from just before the first tap until 200 ms
# after it, as a program busy with other work is. Ahead: stopped through both
# taps, so that the second is typed ahead of the box it answers.
# The box shows between the taps, perhaps for a moment only on a busy
# machine: the X server's own news of every window mapped tells it (a window
# manager maps the box's frame), however short it lived.
tap_open_and_answer() {
  local gap=$1 how=$2 what=$3 process watcher
  : >"$work/maps"
  xev -root -event substructure >"$work/maps" 2>/dev/null &
  watcher=$!
  sleep 0.3
  process=$(program_process)
  [ -n "$process" ] || fail "$what: no process of the program's to stop"
  case $how in
    stopped) kill -STOP "$process"; tap Return; sleep 0.2; kill -CONT "$process"; sleep "$gap"; tap Return ;;
    ahead) kill -STOP "$process"; tap Return; sleep "$gap"; tap Return; sleep 0.2; kill -CONT "$process" ;;
    *) tap Return; sleep "$gap"; tap Return ;;
  esac
  for _ in $(seq 40); do grep -q MapNotify "$work/maps" && [ "$(boxes)" -eq 0 ] && break; sleep 0.1; done
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  grep -q MapNotify "$work/maps" || fail "$what: the first tap opened no box"
  [ "$(boxes)" -eq 0 ] || fail "$what: the tap $gap s after the one that opened the box left it waiting"
}
# Shift down, Tab down, Shift up, Tab up: the Tab comes up as Tab, not Shift+Tab.
rolled_shift_tab() { xdotool keydown shift keydown Tab keyup shift keyup Tab; sleep 0.3; }

for how in running stopped ahead; do
  for gap in 0.25 0.5 0.8; do
    echo "Enter tapped on the Numkey's CONFIRM, program $how, and again $gap s later: the question is answered"
    key Return                  # INPUT
    focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null || exit 1
    typ "$numkey"; key Return   # the Numkey's CONFIRM has the focus
    tap_open_and_answer "$gap" "$how" "Enter on the Numkey's CONFIRM, program $how, next tap $gap s later"
    leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
    expect_keyboard "$main" "after the question, program $how, next tap $gap s later"
  done
done

echo "Rolled Shift+Tab three times in the menu"
for _ in 1 2 3; do rolled_shift_tab; done
key Tab Tab Tab
expect_focus_on_input "$main" "three rolled Shift+Tabs and three Tabs from INPUT"

echo "Three Tabs sent at once, as an auto-type tool sends them, then two typed: back on INPUT"
xdotool key --delay 0 Tab Tab Tab
key Tab Tab                 # INPUT, AMEND, CHECK, END and NOTE take the focus in turn
expect_focus_on_input "$main" "three instant Tabs at once and two Tabs from INPUT"

echo "A record stored; rolled Shift+Tab three times in the input window; DECRYPT tapped"
key Return                  # INPUT
input=$(focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY") || exit 1
typ "$numkey"; key Return Return
[ "$(boxes)" -eq 1 ] || fail "Enter on the Numkey's CONFIRM asked nothing"
key Escape                  # No: the website field has the focus
typ "tapped.example"; key Return; typ "tapper"; key Return; typ "tap9"; key Return
key Return                  # CONFIRM: the record is stored, NEXT has the focus
key Tab Tab Tab             # NEXT -> the record file -> DECRYPT -> END
for _ in 1 2 3; do rolled_shift_tab; done
# NEXT's black focus outline: design 528,376 (in its box at 0,8), by 800/600
# on this screen; its left edge, halfway down.
for _ in $(seq 20); do [ "$(pixel "$input" 705 522)" = 000000 ] && break; sleep 0.2; done
[ "$(pixel "$input" 705 522)" = 000000 ] ||
  fail "three rolled Shift+Tabs from END did not come back to NEXT (its outline reads $(pixel "$input" 705 522))"
key Tab Tab                 # NEXT -> the record file -> DECRYPT
for how in running stopped ahead; do
  for gap in 0.25 0.5 0.8; do
    echo "Enter tapped on DECRYPT, program $how, and again $gap s later: its box closes"
    tap_open_and_answer "$gap" "$how" "Enter on DECRYPT, program $how, next tap $gap s later"
  done
done

# The box closes on the press; the key comes up while another program has the
# keyboard, so the release goes there. Back in the window, the next press is a
# new stroke: the X server says the key is up as the window gets the keyboard.
# The Linux program's alone: Windows says in every key-down whether the key
# was down, and Wine's windows, given the X keyboard back by another client as
# here, did not take the keys.
if [ "$windows_program" = 0 ]; then
  echo "Enter on DECRYPT's box let go in another program's window; Enter on DECRYPT again at once opens the box"
  xev -name "another program" >/dev/null 2>&1 &
  other_pid=$!
  other=$(wait_for_window "another program") || fail "no window of another program"
  focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null
  key Return                  # DECRYPT: its box
  for _ in $(seq 50); do [ "$(boxes)" -eq 1 ] && break; sleep 0.1; done
  [ "$(boxes)" -eq 1 ] || fail "Enter on DECRYPT opened no box"
  xdotool keydown Return      # the box's OK
  for _ in $(seq 50); do [ "$(boxes)" -eq 0 ] && break; sleep 0.05; done
  [ "$(boxes)" -eq 0 ] || { xdotool keyup Return; fail "Enter did not close DECRYPT's box"; }
  # Within the second a held key's repeats stay one stroke for.
  xdotool windowfocus --sync "$other" keyup Return windowfocus --sync "$input" key --delay 0 Return
  for _ in $(seq 50); do [ "$(boxes)" -eq 1 ] && break; sleep 0.1; done
  [ "$(boxes)" -eq 1 ] || fail "Enter on DECRYPT after a release in another program's window opened no box"
  key Return                  # its OK
  kill "$other_pid"
  wait "$other_pid" 2>/dev/null
  for _ in $(seq 50); do [ "$(boxes)" -eq 0 ] && break; sleep 0.1; done
fi
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
expect_keyboard "$main" "after the DECRYPT boxes"

echo "CHECK, SHOW, INTERNET; a slow click on the strip of EXIT below the panel"
key Tab Tab Return          # INPUT -> AMEND -> CHECK
typ "$numkey"; key Return Return
key Return                  # INTERNET
# Design: EXIT at 632,480 (90 x 32) in the CHECK panel's box at 0,8; the
# INTERNET panel covers it down to 505. Scaled by 800/600 on this screen.
xdotool mousemove --window "$main" 903 689 mousedown 1
sleep 0.15
xdotool mouseup 1
for _ in $(seq 25); do [ "$(pixel "$main" 5 700)" = 008080 ] && break; sleep 0.2; done
[ "$(pixel "$main" 5 700)" = 008080 ] || fail "the slow click on EXIT's strip did not leave the CHECK panel"

echo "CHECK again: the panel comes back; Up held for 1.5 s"
key Tab Tab Return          # the focus moved on from EXIT to INPUT: INPUT -> AMEND -> CHECK
typ "$numkey"; key Return Return
hold_key Up 1.5
key F4
expect_clipboard "user2" "after Up held: one step, to record 2"

echo "Down seven times on WEBSITE(F2), then Enter"
# Without a window manager Wine sends the keys to the window under the
# pointer, and a key whose release goes to no window of its own stays down for
# Windows, which marks that key's next press a repeat. So a person there rests
# the pointer where the window stays when WEBSITE shrinks it to the panel:
# the middle of the compact window, 768 x 190 at 0,565 with its frame on this
# screen. Elsewhere the pointer stays where the click on EXIT's strip left it.
if [ "$windows_program" = 1 ] && [ "$manager" = none ]; then
  xdotool mousemove 384 660
  sleep 0.3
fi
key Tab                     # the serial field -> WEBSITE(F2)
for _ in 1 2 3 4 5 6 7; do key Down; done
key F4
expect_clipboard "user1" "Down stepped back to record 1"
xdotool key --delay 0 Up Up Up
key F4
expect_clipboard "user4" "three instant Ups sent at once from record 1"
xdotool key --delay 0 Down Down Down
key F4
expect_clipboard "user1" "three instant Downs sent at once from record 4"
key Return
expect_opened 1 "Enter on WEBSITE after the arrows"
kill -0 "$program_pid" 2>/dev/null || fail "Enter after the arrows ended the program"

echo "Enter and Space held on WEBSITE(F2)"
hold_key Return 2
expect_opened 2 "Enter held on WEBSITE"
hold_key space 2
expect_opened 3 "Space held on WEBSITE"

echo "Rolled Shift+Tab three times in the CHECK panel's INTERNET panel"
key Tab Tab Tab Tab Tab Tab  # WEBSITE -> COPY WEB -> LOGIN -> PASS -> Next one -> NEXT -> T
for _ in 1 2 3; do rolled_shift_tab; done  # T -> NEXT -> Next one -> PASS
key Return
expect_clipboard "pw1!" "Enter after three rolled Shift+Tabs from T"

echo "Enter held on T"
key Tab Tab Tab              # PASS -> Next one -> NEXT -> T
hold_key Return 2
if [ "$manager" = openbox ]; then
  for _ in $(seq 30); do xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && break; sleep 0.1; done
  xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "Enter held on T did not leave the window on top: $(xprop -id "$main" _NET_WM_STATE)"
fi
key F6
expect_clipboard "end" "F6"

# A key that went down in another program's window is that program's, also
# when the keyboard comes here while it is held and its repeats follow it.
# (The Linux program's alone, for the reason given above.)
if [ "$windows_program" = 0 ]; then
  echo "F7 gone down in another program's window, held into this one and let go: the program goes on"
  xev -name "another program" >/dev/null 2>&1 &
  other_pid=$!
  other=$(wait_for_window "another program") || fail "no window of another program"
  xdotool windowfocus --sync "$other" keydown F7 sleep 0.2 windowfocus --sync "$main" sleep 1.2 keyup F7
  sleep 0.5
  kill -0 "$program_pid" 2>/dev/null || fail "F7 gone down in another program's window ended the program"
  kill "$other_pid"
  wait "$other_pid" 2>/dev/null
  focus_window "Web site:" >/dev/null
fi
end_with_f7
