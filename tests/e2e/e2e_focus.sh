#!/usr/bin/env bash
# Mouse and keyboard mixed, as a new user works, in a real X window without a
# window manager (a bare X session): a question answered, a click into an
# empty field while another refuses, a page that covers the menu, END while a
# field holds a number that finds nothing.
# Usage: e2e_focus.sh PROGRAM KVX_DUMP_RECORDS
set -u
program=$1
records=$2

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed, so there is no X server to drive the program in."
    exit 77
  fi
done

source "$(dirname "$0")/x_session.sh"
KVX_SCREEN=1280x800x24 start_x_session
folder="$work/data/KVX"
numkey=42

# Design coordinates scale by 800/600 on this screen.
click_at() {  # click_at WINDOW X Y, in the window's own pixels
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
record_count() { "$records" "$folder" "$numkey" 2>/dev/null | wc -l; }
expect_records() {
  for _ in $(seq 100); do [ "$(record_count)" -eq "$1" ] && return 0; sleep 0.1; done
  fail "expected $1 records in the file, found $(record_count)"
}
expect_record() {  # expect_record SERIAL WEBSITE LOGIN PASSWORD
  local line
  line=$("$records" "$folder" "$numkey" | sed -n "$(( 10#$1 ))p")
  [ "$line" = "$(printf '%s\t%s\t%s\t%s' "$1" "$2" "$3" "$4")" ] || fail "record $1 reads '$line'"
}
expect_no_window() {  # expect_no_window TITLE-PART WHAT
  sleep 1
  if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then fail "$2"; fi
}

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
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
key Escape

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
key Escape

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
expect_no_window "AMEND DATA WITH NUMKEY" "END did not leave the amend window"

focus_window "Web site:" >/dev/null
key F7
for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "F7 did not end the program"
program_pid=""
echo "1 passed, 0 failed"
