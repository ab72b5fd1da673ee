#!/usr/bin/env bash
# Start-up of the Linux program against a bare Qt window (kvx_baseline_window),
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

# start_once PROGRAM: prints "MILLISECONDS KIB" for one start.
start_once() {
  local start painted peak pid
  : >"$work/start.log"
  start=$(now_ms)
  "$1" >/dev/null 2>"$work/start.log" &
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
for run in $(seq "$runs"); do
  start_once "$program" >>"$work/program.txt"
  start_once "$baseline" >>"$work/baseline.txt"
done
program_paint=$(cut -d' ' -f1 "$work/program.txt" | median)
baseline_paint=$(cut -d' ' -f1 "$work/baseline.txt" | median)
program_memory=$(cut -d' ' -f2 "$work/program.txt" | median)
baseline_memory=$(cut -d' ' -f2 "$work/baseline.txt" | median)
echo "first paint, median of $runs: program ${program_paint} ms, bare window ${baseline_paint} ms:" \
     "$(awk -v a="$program_paint" -v b="$baseline_paint" 'BEGIN { printf "%.2fx", a / b }')"
echo "peak memory, median of $runs: program $((program_memory / 1024)) MiB, bare window $((baseline_memory / 1024)) MiB:" \
     "$(awk -v a="$program_memory" -v b="$baseline_memory" 'BEGIN { printf "%.2fx", a / b }')"
echo "each start (ms, KiB): program $(tr '\n' ';' <"$work/program.txt") bare window $(tr '\n' ';' <"$work/baseline.txt")"
