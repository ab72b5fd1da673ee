#!/usr/bin/env bash
# Ends and starts the program many times over, as people and sessions do, on
# a loaded machine, and reports every end nobody chose (the program names its
# reason on standard error) and every start that failed:
#   1. start, INPUT, SIGTERM while the input window is open, start again at once;
#   2. INPUT, a click on END of the input window, the program still there 1.5 s later.
# Not part of the test command (it takes about 15 minutes); run it by hand:
#   bash tests/e2e/soak_exits.sh build/korvane-riruz build/tests/kvx_write_records [CYCLES]
set -u
write_records=$2
cycles=${3:-200}
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool

KVX_SCREEN=1280x800x24 start_x_session
use_program "$1"
numkey=42
"$write_records" "$folder" 8 "$numkey" || fail "could not write the records"

# Two busy loops keep both cores loaded.
load_pids=()
for _ in 1 2; do (while :; do :; done) & load_pids+=($!); done
trap 'kill "${load_pids[@]}" 2>/dev/null; cleanup' EXIT

faults=0
report() {  # report WHAT: the fault and what the program said
  faults=$((faults + 1))
  echo "FAULT: $1"
  sed 's/^/    /' "$work/program.log"
}
main_window() { wait_for_window "Web site:"; }
open_input() {
  key Return
  wait_for_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null
}

echo "1. $cycles times: start, INPUT, SIGTERM with the input window open"
terms=0
for cycle in $(seq "$cycles"); do
  start_program
  if [ -z "$(main_window)" ]; then
    report "cycle $cycle: the main window never showed"
    kill -KILL "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; continue
  fi
  open_input || report "cycle $cycle: INPUT opened no input window"
  kill -TERM "$program_pid"
  wait "$program_pid"
  status=$?
  program_pid=""
  if [ "$status" -ne 0 ] || grep -q "ends:" "$work/program.log"; then
    report "cycle $cycle: SIGTERM ended the program with status $status"
  else
    terms=$((terms + 1))
  fi
done
echo "   $terms of $cycles ended as asked"

echo "2. $cycles times: INPUT, END of the input window, the program goes on"
ends=0
start_program
main_window >/dev/null
for cycle in $(seq "$cycles"); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    start_program
    main_window >/dev/null
  fi
  xdotool windowfocus --sync "$(main_window)" 2>/dev/null
  open_input || { report "cycle $cycle: INPUT opened no input window"; continue; }
  leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
  sleep 1.5
  if kill -0 "$program_pid" 2>/dev/null; then
    ends=$((ends + 1))
  else
    wait "$program_pid"
    report "cycle $cycle: the program was gone 1.5 s after END of the input window (status $?)"
  fi
done
echo "   $ends of $cycles went on"
kill -TERM "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; program_pid=""
echo "$faults faults"
[ "$faults" -eq 0 ]
