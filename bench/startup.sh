#!/usr/bin/env bash
# Start-up of the Linux program against a bare Qt window (kvx_baseline_window),
# and against the same window showing one line of text (the font set-up any
# window with text pays),
# in turns, on an X server of its own (Xvfb) without a window manager, as a
# desktop session without a session bus address starts it. Prints figures;
# passes or fails nothing.
#
#   bench/startup.sh [BUILD_DIR (build)] [RUNS EACH (7)]
#
# First paint: from the launch until the first window has been painted, as
#   both programs report it (KVX_REPORT_FIRST_PAINT).
# Memory: the peak resident size (VmHWM in /proc) 1 s after the first paint.
# The program's first run makes its data folder and file; one unmeasured run
# of each comes first, so the figures are of a later start.
set -u
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
runs=${2:-7}
program=$build_dir/korvane-riruz
baseline=$build_dir/bench/kvx_baseline_window

source tests/e2e/x_session.sh
require_tools Xvfb
for needed in "$program" "$baseline"; do
  [ -x "$needed" ] || { echo "No $needed: build it first (cmake --build $build_dir)." >&2; exit 1; }
done
start_x_session
unset DBUS_SESSION_BUS_ADDRESS  # a session that gives no bus address
export KVX_REPORT_FIRST_PAINT=1

now_ms() { date +%s%3N; }

# start_once PROGRAM [ARGUMENTS]: prints "MILLISECONDS KIB" for one start.
start_once() {
  local start painted peak pid
  : >"$work/start.log"
  start=$(now_ms)
  "$@" >/dev/null 2>"$work/start.log" &
  pid=$!
  for _ in $(seq 3000); do grep -q '^first paint' "$work/start.log" && break; sleep 0.01; done
  painted=$(sed -n 's/^first paint //p' "$work/start.log")
  [ -n "$painted" ] || fail "$1 reported no first paint"
  sleep 1
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null
  echo "$(( painted - start )) $peak"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

start_once "$program" >/dev/null
start_once "$baseline" >/dev/null
: >"$work/program.txt"
: >"$work/baseline.txt"
: >"$work/text.txt"
for run in $(seq "$runs"); do
  start_once "$program" >>"$work/program.txt"
  start_once "$baseline" >>"$work/baseline.txt"
  start_once "$baseline" --text >>"$work/text.txt"
done
column_median() { cut -d' ' -f"$1" "$work/$2.txt" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
for what in paint memory; do
  field=1; unit=ms; [ "$what" = memory ] && { field=2; unit=KiB; }
  program=$(column_median $field program); bare=$(column_median $field baseline); text=$(column_median $field text)
  echo "$what (median of $runs): program $program $unit; bare window $bare $unit: $(ratio "$program" "$bare");" \
       "bare window with a line of text $text $unit: $(ratio "$program" "$text")"
done
echo "each start (ms KiB): program $(tr '\n' ';' <"$work/program.txt") bare window $(tr '\n' ';' <"$work/baseline.txt")" \
     "with text $(tr '\n' ';' <"$work/text.txt")"
