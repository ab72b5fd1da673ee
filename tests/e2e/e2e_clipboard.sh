#!/usr/bin/env bash
# Where the program's secrets end up in a real X session (Xvfb) with a
# clipboard manager: nothing deciphered reaches the middle-click selection,
# and however the program is left, the clipboard (and the clipboard manager
# that takes it over) holds "end", never a login or password, while a newer
# copy made in another program stays.
# Usage: e2e_clipboard.sh PROGRAM KVX_X_PEER FIXTURE
# PROGRAM is this program's Linux build, or its Windows build (.exe), which
# runs under Wine; KVX_X_PEER is built for the build machine either way.
set -u
peer=$2
fixture=$3

source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool xclip

if [ ! -x "$peer" ]; then
  echo "SKIPPED: no X peer for the build machine at '$peer' (the build makes it where libxcb1-dev is installed)."
  exit 77
fi

start_x_session
use_program "$1"
numkey=5                    # the fixture's record 2 was stored with it
login="alice.smith@example.org"
password="Tr0ub4dor&3"

# A clipboard manager, as most desktops run one; it logs every text handed to it.
# Wine hands it nothing: it keeps the clipboard of a Windows program that has
# ended in a process of its own and serves it from there, so what the
# clipboard holds after the end is what Wine keeps.
"$peer" keeper "$work/kept" >"$work/keeper.out" 2>&1 &
for _ in $(seq 50); do grep -q ready "$work/keeper.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/keeper.out" || fail "the clipboard manager stand-in did not start"

mkdir -p "$folder"
chmod 700 "$folder"
cp "$fixture" "$folder/QRDB.txt"
chmod 600 "$folder/QRDB.txt"

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
primary() { xclip -o -selection primary 2>/dev/null; }
expect_clipboard() {  # expect_clipboard TEXT WHAT
  for _ in $(seq 50); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: the clipboard holds '$(clipboard)', expected '$1'"
}
expect_no_primary() {  # expect_no_primary WHAT
  sleep 0.3
  [ -z "$(primary)" ] || fail "$1: the middle-click selection holds '$(primary)'"
}
drag() {  # drag WINDOW X1 Y1 X2 Y2, in the window's coordinates
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1
  sleep 0.2
  local step
  for step in 1 2 3 4; do
    xdotool mousemove --window "$1" $(( $2 + ($4 - $2) * step / 4 )) $(( $3 + ($5 - $3) * step / 4 ))
    sleep 0.1
  done
  xdotool mouseup 1
  sleep 0.3
}
open_program() {
  rm -f "$work/kept"
  start_program
  main=$(focus_window "Web site:") || exit 1
  # A crash must not write the deciphered records to disk. The limit is a
  # Linux process's; the Windows program keeps crash reports away instead,
  # which Wine neither shows nor writes.
  [ "$windows_program" = 1 ] && return 0
  grep -qE '^Max core file size +0 +0 ' "/proc/$program_pid/limits" ||
    fail "core dumps are allowed: $(grep 'core file' "/proc/$program_pid/limits")"
}
# CHECK, SHOW, INTERNET on record 1, then Up to record 2; from the menu with
# the focus on INPUT, or on AMEND after the amend window.
open_record_2() {
  if [ "${1:-}" = from-amend ]; then key Tab Return; else key Tab Tab Return; fi
  typ "$numkey"; key Return Return
  key Return                  # INTERNET, which has the focus after SHOW
  key Up
}
expect_exit() {  # expect_exit WHAT
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "$1: the program is still running"
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "$1: the program ended with exit code $status"
}
expect_nothing_secret_kept() {  # expect_nothing_secret_kept WHAT
  if grep -qxF -e "$login" -e "$password" "$work/kept" 2>/dev/null; then
    fail "$1: the clipboard manager was handed a secret: $(tr '\n' ' ' <"$work/kept")"
  fi
}

echo "A drag over the CHECK list, then the close box after PASS"
open_program
open_record_2
key F5
expect_clipboard "$password" "F5"
# The list fills the upper part of the full-screen window, above the INTERNET panel.
drag "$main" 20 60 600 300
expect_no_primary "a drag over the record list"
expect_clipboard "$password" "the clipboard after the drag"
"$peer" close "$main"
expect_exit "the close box"
expect_clipboard "end" "after the close box"
expect_nothing_secret_kept "the close box"

echo "A drag and Shift+End in the amend window's login box, Ctrl+C there, then END"
open_program
key Tab Return              # INPUT -> AMEND
amend=$(focus_window "AMEND DATA WITH NUMKEY") || exit 1
typ "$numkey"; key Return Return
typ "2"; key Return         # the record's fields, filled
# The login box lies at design (16, 384) in a window scaled by 800/600.
drag "$amend" 24 524 300 524
expect_no_primary "a drag over the amend window's login box"
key Home shift+End
expect_no_primary "Shift+End in the amend window's login box"
key ctrl+c                  # the user's own copy, from the program's box
expect_clipboard "$login" "Ctrl+C in the login box"
leave_window "AMEND DATA WITH NUMKEY"
focus_window "Web site:" >/dev/null
key Tab Tab Return          # AMEND -> CHECK -> END
expect_exit "END"
expect_clipboard "end" "after END"
expect_nothing_secret_kept "END"

# A termination signal is a Linux process's end; no Windows program is sent
# one (Wine's own process is the one that would receive it).
if [ "$windows_program" != 1 ]; then
  echo "SIGTERM after LOGIN"
  open_program
  open_record_2
  key F4
  expect_clipboard "$login" "F4"
  kill -TERM "$program_pid"
  expect_exit "SIGTERM"
  expect_clipboard "end" "after SIGTERM"
  expect_nothing_secret_kept "SIGTERM"

  echo "SIGTERM while the start-up box is open"
  mkdir "$folder/QRDtemp.bak"  # in the way of amending: the start says so in a box
  start_program
  focus_window "KORVANE RIRUZ VERSION" >/dev/null || exit 1
  kill -TERM "$program_pid"
  expect_exit "SIGTERM at the start-up box"
  rmdir "$folder/QRDtemp.bak"
fi

echo "A newer copy made in another program stays"
open_program
open_record_2
key F5
expect_clipboard "$password" "F5"
printf 'my own note' | xclip -selection clipboard
expect_clipboard "my own note" "a copy in another program"
"$peer" close "$main"
expect_exit "the close box after another program's copy"
expect_clipboard "my own note" "the other program's copy after the close box"
expect_nothing_secret_kept "the close box after another program's copy"
echo "1 passed, 0 failed"
