# Sourced by the scripts that drive the program in a real X window: an X server
# of their own (Xvfb), a work folder for everything the program writes, a
# stand-in browser, and keystrokes through xdotool. Sets work, DISPLAY and the
# XDG folders; cleans up on exit. The same steps drive the Windows program
# under Wine when the program is a .exe (use_program).

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
windows_program=0
window_wait=20
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ "$windows_program" = 1 ] && wine_env wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -s "$work/program.log" ] && { echo "--- the program said:" >&2; tail -n 40 "$work/program.log" >&2; }
  # A Windows program that said nothing at all: what Wine was running then.
  if [ "$windows_program" = 1 ] && [ ! -s "$work/program.log" ]; then
    echo "--- Wine's processes:" >&2
    ps -eo pid,stat,etime,args 2>/dev/null | grep -iE 'wine|\.exe' | grep -v grep >&2
  fi
  if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null 2>&1; then
    import -window root "${KVX_E2E_SHOT:-/tmp/kvx-e2e-failure.png}" 2>/dev/null &&
      echo "screen saved in ${KVX_E2E_SHOT:-/tmp/kvx-e2e-failure.png}" >&2
  fi
  exit 1
}

start_x_session() {
  local display=""
  # The server takes the first free display number itself, so that test runs
  # started at the same time never share (or race for) one. It keeps its
  # state (a keyboard layout set by a test) when the last program leaves.
  Xvfb -displayfd 3 -screen 0 "${KVX_SCREEN:-1280x800x24}" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    display=$(head -n 1 "$work/display" 2>/dev/null)
    [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM

  # Everything the program may write stays in the work folder; the browser is a stand-in.
  mkdir -p "$work/bin" "$work/data" "$work/run"
  chmod 700 "$work/run"
  cat >"$work/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
printf '%s\n' "\${DBUS_SESSION_BUS_ADDRESS-none}" >>"$work/browser-bus"
STANDIN
  # A session without a bus address, as a bare X session gives: were anything
  # to start a bus of its own, the stand-in notes it.
  unset DBUS_SESSION_BUS_ADDRESS
  cat >"$work/bin/dbus-launch" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$work/autolaunched"
exit 1
STANDIN
  chmod +x "$work/bin/xdg-open" "$work/bin/dbus-launch"
  export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" HOME="$work" PATH="$work/bin:$PATH"
}

# make_e2e_prefix: a fresh Wine prefix at $WINEPREFIX, booted, in which
# Wine's winebrowser (registered for http and https; it runs the first Unix
# program of its list, by default xdg-open, then browsers by name, found on
# the Unix PATH) names xdg-open alone, so that the stand-in is the one browser
# the program can reach. Needs windows_desktop.sh.
make_e2e_prefix() {
  wine_env wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 5 "$work/wineboot.log")"
  wine_env wineserver -w
  wine_env wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d xdg-open /f \
    >>"$work/wineboot.log" 2>&1 || fail "could not name the browser for winebrowser"
  wine_env wineserver -w
}

# use_program PROGRAM: the program the steps drive, and where its records are
# (folder). A Windows program runs under Wine in a fresh prefix of the work
# folder, started as a Windows desktop starts it (../wine/windows_desktop.sh),
# its records in the prefix's %LOCALAPPDATA%\KVX. The prefix is a copy of
# $KVX_E2E_PREFIX_TEMPLATE where there is one (booted once per test run by
# ../wine/make_e2e_prefix.sh; a boot takes some 15 s), else booted here.
# Call after start_x_session.
use_program() {
  program=$1
  folder="$work/data/KVX"
  case "$program" in *.exe) ;; *) return 0 ;; esac
  windows_program=1
  window_wait=120  # a first start in a fresh prefix on a busy machine is slow
  export WINEPREFIX="$work/prefix"
  source "$(dirname "${BASH_SOURCE[0]}")/../wine/windows_desktop.sh"
  if [ -f "${KVX_E2E_PREFIX_TEMPLATE:-/nonexistent}/system.reg" ]; then
    cp -a "$KVX_E2E_PREFIX_TEMPLATE" "$WINEPREFIX" || fail "could not copy the prefix $KVX_E2E_PREFIX_TEMPLATE"
  else
    make_e2e_prefix
  fi
  local local_data
  local_data=$(wine_env wine cmd /c echo "%LOCALAPPDATA%" 2>/dev/null | tr -d '\r')
  folder=$(wine_env winepath -u "$local_data\\KVX" 2>/dev/null)
  [ -n "$local_data" ] && [ -n "$folder" ] || fail "Wine names no LOCALAPPDATA folder"
  wine_env wineserver -w
}

# start_program [ARGUMENTS...]: the program in the background, its pid in program_pid.
start_program() {
  if [ "$windows_program" = 1 ]; then
    windows_start "$program" "$@" >"$work/program.log" 2>&1 &
  else
    "$program" "$@" >"$work/program.log" 2>&1 &
  fi
  program_pid=$!
}

# The process that runs the program's windows, as a signal reaches it; a
# Windows program runs in a process of Wine's whose first argument is the
# program's Windows path (the launcher's names it later), in this test's own
# prefix (other tests may run the program beside it).
program_process() {
  local pid
  if [ "$windows_program" = 0 ]; then echo "$program_pid"; return; fi
  for pid in $(pgrep -f 'korvane-riruz\.exe'); do
    { tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1 | grep -qi 'korvane-riruz\.exe$' &&
      tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null && { echo "$pid"; return; }
  done
}

key() { xdotool key --delay 60 "$@"; sleep 0.3; }
typ() { xdotool type --delay 40 "$1"; sleep 0.2; }

# wait_for_window TITLE-PART [SECONDS]: prints the id of a shown window named
# so, once there is one; nothing when none came in time ($window_wait). A
# search walks the whole window tree, and a window destroyed during the walk
# ends xdotool with an X error (BadWindow), as Wine's windows coming and going
# at a start make likely: such a search is simply asked again.
wait_for_window() {
  local id="" deadline=$((SECONDS + ${2:-$window_wait}))
  while :; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# focus_window TITLE-PART: waits for the window, gives it the keyboard, prints its id.
focus_window() {
  local id
  id=$(wait_for_window "$1")
  [ -n "$id" ] || fail "no window named like '$1'"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.5
  echo "$id"
}

# leave_window TITLE-PART: a click on END, the way out of the input and amend
# windows (Escape never closes them); waits until the window has gone.
leave_window() {
  local id screen_width screen_height x y
  id=$(focus_window "$1") || return 1
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  # END's middle in the window's design, 701 x 488, scaled as the windows scale.
  read -r x y < <(awk -v w="$screen_width" -v h="$screen_height" \
    'BEGIN { s = h / 600; if (w / 800 < s) s = w / 800; printf "%d %d\n", 701 * s, 488 * s }')
  xdotool mousemove --window "$id" "$x" "$y" click 1
  for _ in $(seq 50); do
    # A search ended by an X error (see wait_for_window) tells nothing.
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>"$work/search.err")" ] &&
      ! grep -q 'X Error' "$work/search.err" && return 0
    sleep 0.1
  done
  fail "END did not close the window named like '$1'"
}

# start_openbox: a window manager on the session, ready once it has said so on the root window.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# require_tools TOOL...: a missing tool skips the test (exit 77) instead of failing it.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIPPED: $tool is not installed (tools/setup-debian.sh installs it)."
      exit 77
    fi
  done
}

# The records the program stored, deciphered by the core-only helper in $records
# with $numkey from the data folder $folder.
record_count() { "$records" "$folder" "$numkey" 2>/dev/null | wc -l; }
expect_records() {  # expect_records COUNT
  for _ in $(seq 100); do [ "$(record_count)" -eq "$1" ] && return 0; sleep 0.1; done
  fail "expected $1 records in the file, found $(record_count)"
}
expect_record() {  # expect_record SERIAL WEBSITE LOGIN PASSWORD
  local line
  line=$("$records" "$folder" "$numkey" | sed -n "$(( 10#$1 ))p")
  [ "$line" = "$(printf '%s\t%s\t%s\t%s' "$1" "$2" "$3" "$4")" ] || fail "record $1 reads '$line'"
}

# F7 ends the program, which must leave with exit code 0; then the test has passed.
end_with_f7() {
  key F7
  for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "F7 ended the program with exit code $status"
  echo "1 passed, 0 failed"
}
