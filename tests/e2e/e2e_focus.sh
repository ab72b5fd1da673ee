#!/usr/bin/env bash
# Mouse and keyboard mixed, as a new user works, in a real X window without a
# window manager (a bare X session): a question answered, a click into an
# empty field while another refuses (also with the program busy through the
# click and the typing after it), a page that covers the menu, END while a
# field holds a number that finds nothing.
# Usage: e2e_focus.sh PROGRAM KVX_DUMP_RECORDS
# PROGRAM is this program's Linux build, or its Windows build (.exe), which
# runs under Wine; KVX_DUMP_RECORDS is the build machine's record reader either way.
set -u
records=$2

source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool

KVX_SCREEN=1280x800x24 start_x_session
use_program "$1"
numkey=42

# Design coordinates scale by 800/600 on this screen.
click_at() {  # click_at WINDOW X Y, in the window's own pixels
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
expect_no_window() {  # expect_no_window TITLE-PART WHAT
  sleep 1
  if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then fail "$2"; fi
}
# A window the program has closed can stay on the screen a while: without a
# window manager, Wine takes the X window away about 2 s after the Windows
# program hid it. The click that closed it is the only one sent.
expect_window_gone() {  # expect_window_gone TITLE-PART WHAT
  for _ in $(seq 50); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
  fail "$2"
}

start_program
main=$(focus_window "Web site:") || exit 1

echo "INPUT: a first record, so that the next opening asks a question"
key Return
focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null
typ "$numkey"; key Return Return
typ "one.example"; key Return
typ "first"; key Return
typ "pw1"; key Return
key Return
expect_records 1
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"

echo "INPUT again: the question answered by a key, then a click into the empty password field"
focus_window "Web site:" >/dev/null
key Return
input=$(focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY")
typ "$numkey"; key Return Return
sleep 1
key Return                  # "Want to show all previous password now?": Yes
typ "two.example"; key Return   # the website rule moves on to the login field
click_at "$input" 470 523   # into the password field: the empty login keeps the focus
typ "abcdefgh"; key Return
typ "pw2"; key Return
key Return
expect_records 2
expect_record 002 "two.example" "abcdefgh" "pw2"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"

echo "INPUT once more, the program busy: the click, the login and its Enter all come at once"
focus_window "Web site:" >/dev/null
key Return
input=$(focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY")
typ "$numkey"; key Return Return
sleep 1
key Return                  # the question: Yes
typ "three.example"; key Return
process=$(program_process)
[ -n "$process" ] || fail "no process of the program's to stop"
kill -STOP "$process"
click_at "$input" 470 523   # into the password field while the login is still empty
typ "ijklmnop"; key Return
kill -CONT "$process"
typ "pw3"; key Return
key Return
expect_records 3
expect_record 003 "three.example" "ijklmnop" "pw3"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"

echo "NOTE covers the menu: Return does not press the covered INPUT"
focus_window "Web site:" >/dev/null
click_at "$main" 960 25     # the logo
key Return
expect_no_window "INPUT DATA WITH INDIVIDUAL NUMKEY" "Return pressed INPUT under the NOTE page"

echo "AMEND: END leaves while the record number finds nothing"
focus_window "Web site:" >/dev/null
click_at "$main" 470 230    # AMEND
amend=$(focus_window "AMEND DATA WITH NUMKEY")
typ "$numkey"; key Return Return
typ "abc"
click_at "$amend" 930 650   # END
expect_window_gone "AMEND DATA WITH NUMKEY" "END did not leave the amend window"

echo "AMEND: a slow click on END leaves too"
focus_window "Web site:" >/dev/null
click_at "$main" 470 230    # AMEND
amend=$(focus_window "AMEND DATA WITH NUMKEY")
typ "$numkey"; key Return Return
typ "abc"
xdotool mousemove --window "$amend" 930 650 mousedown 1 sleep 0.15 mouseup 1
expect_window_gone "AMEND DATA WITH NUMKEY" "a slow click on END did not leave the amend window"

focus_window "Web site:" >/dev/null
end_with_f7
