#!/usr/bin/env bash
# Start-up of the Windows program under Wine against a bare Qt window built the
# same way (kvx_baseline_window), in turns, in one Wine prefix on an X server
# of its own (Xvfb), with Wine's Windows platform. Prints figures; passes or
# fails nothing.
#
#   bench/windows_startup.sh [BUILD_DIR (build-windows)] [RUNS EACH (10)]
#
# Shown: the time from launch until the program's first window is mapped on
#   the X server (xdotool sees it visible, polled every 10 ms). That is the
#   moment Wine's window appears on the screen, just before Qt's first paint
#   reaches it; the same moment is taken for both programs.
# Processor time: what the Wine process that runs the program used (user and
#   system, /proc/PID/stat) until then; on a busy machine it says more than the
#   wall-clock time, since it leaves out the waits for other programs.
# Memory: the peak resident size (VmHWM in /proc) of the Wine process that
#   runs the program, 1 s after its window appeared; Wine's own libraries are
#   in it for both programs alike.
# The program's first run in the prefix makes its data folder and file; one
# unmeasured run of each comes first, so the figures are of a later start.
set -u
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build-windows}")
runs=${2:-10}
program=$build_dir/korvane-riruz.exe
baseline=$build_dir/kvx_baseline_window.exe

source tests/e2e/x_session.sh
require_tools Xvfb xdotool wine wineboot wineserver
for needed in "$program" "$baseline"; do
  [ -f "$needed" ] || { echo "No $needed: build it with tools/build-windows.sh." >&2; exit 1; }
done

start_x_session
unset WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null; cleanup' EXIT
wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 5 "$work/wineboot.log")"
wineserver -w
# One Wine server for the whole run, as on a desktop where Wine is up already.
wineserver -p

now_ms() { date +%s%3N; }

tick_ms=$(( 1000 / $(getconf CLK_TCK) ))
processor_ms() { sed 's/^.*) //' "/proc/$1/stat" | awk -v t="$tick_ms" '{ print ($12 + $13) * t }'; }

# start_once EXE TITLE-PART: prints "MILLISECONDS KIB PROCESSOR-MILLISECONDS" for one start.
start_once() {
  local exe=$1 title=$2 start shown pid peak used
  start=$(now_ms)
  wine "$exe" >>"$work/program.log" 2>&1 &
  pid=$!
  program_pid=$pid
  until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
    [ $(( $(now_ms) - start )) -lt 60000 ] || fail "no window named like '$title' within 60 s"
    sleep 0.01
  done
  shown=$(now_ms)
  used=$(processor_ms "$pid")
  sleep 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF "$(basename "$exe")" ||
    fail "process $pid is not $(basename "$exe") but: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
  peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null
  program_pid=""
  # Until Wine has taken the window down, the next search would find it.
  while xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do sleep 0.05; done
  echo "$(( shown - start )) $peak $used"
}

program_title="Web site:"
baseline_title="Korvane Riruz baseline window"
start_once "$program" "$program_title" >/dev/null
start_once "$baseline" "$baseline_title" >/dev/null
: >"$work/program.txt"
: >"$work/baseline.txt"
for run in $(seq "$runs"); do
  start_once "$program" "$program_title" >>"$work/program.txt"
  start_once "$baseline" "$baseline_title" >>"$work/baseline.txt"
  echo "run $run: program $(tail -n 1 "$work/program.txt"), baseline $(tail -n 1 "$work/baseline.txt") (ms KiB ms-of-processor)"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
figures() {  # figures NAME FILE
  printf '%-24s shown after %6s ms (median of %s; min %s, max %s), %s ms of processor, peak memory %s MiB\n' "$1" \
    "$(cut -d' ' -f1 "$2" | median)" "$runs" "$(cut -d' ' -f1 "$2" | sort -n | head -n 1)" \
    "$(cut -d' ' -f1 "$2" | sort -n | tail -n 1)" "$(cut -d' ' -f3 "$2" | median)" \
    "$(cut -d' ' -f2 "$2" | median | awk '{ printf "%.1f", $1 / 1024 }')"
}
echo "Under $(wine --version), Xvfb, $runs starts each, in turns; load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores:"
figures "korvane-riruz.exe" "$work/program.txt"
figures "kvx_baseline_window.exe" "$work/baseline.txt"
awk -v p="$(cut -d' ' -f1 "$work/program.txt" | median)" -v b="$(cut -d' ' -f1 "$work/baseline.txt" | median)" \
    -v pm="$(cut -d' ' -f2 "$work/program.txt" | median)" -v bm="$(cut -d' ' -f2 "$work/baseline.txt" | median)" \
    -v pc="$(cut -d' ' -f3 "$work/program.txt" | median)" -v bc="$(cut -d' ' -f3 "$work/baseline.txt" | median)" \
    'BEGIN { printf "program / baseline: start-up %.2fx (processor time %.2fx), peak memory %.2fx (goal: within 1.2x)\n", p / b, pc / bc, pm / bm }'
size_of() { stat -c %s "$1" | awk '{ printf "%.2f MB (%d bytes)", $1 / 1000000, $1 }'; }
echo "korvane-riruz.exe: $(size_of "$program")"
for setup in "$build_dir"/dist/*-setup.exe "$build_dir"/dist/*-windows-x64.zip; do
  [ -f "$setup" ] && echo "$(basename "$setup"): $(size_of "$setup")"
done
