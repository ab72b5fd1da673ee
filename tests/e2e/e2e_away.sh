#!/usr/bin/env bash
# The user steps away, as the desktop tells the real program: a real X server
# (Xvfb), a D-Bus session bus and a second bus standing in for the system bus,
# each a dbus-daemon of this test's own, with a stand-in logind and screen
# savers that send their signals. For each of the session's lock, the
# machine's suspend and a screen saver starting: the program leaves "end" in
# place of the password it copied, and the keys that copied it are disarmed.
# The lock of another session, the wake-up and a screen saver stopping change
# nothing. In the amend window, a record looked up: Ctrl+A, Ctrl+C in its
# password box puts a copy marked for clipboard managers on the clipboard,
# which is gone 35 s later; a screen saver then takes the record from the
# boxes, and a core dump of the program holds no copy of its login or
# password (where this user may dump the program: root). Without any bus the
# program starts and ends as usual, silently.
# Usage: e2e_away.sh PROGRAM KVX_WRITE_RECORDS
set -u
program=$1
write_records=$2
python=/usr/bin/python3
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool xclip dbus-daemon "$python"
if ! "$python" -c 'import dbus, dbus.mainloop.glib; from gi.repository import GLib' 2>/dev/null; then
  echo "SKIPPED: python3-dbus or python3-gi is not installed (tools/setup-debian.sh installs them)."
  exit 77
fi

start_x_session
numkey=42
"$write_records" "$work/data/KVX" 3 "$numkey" || fail "could not write the sample records"
password='pw1!'  # record 1 of the sample records (tests/support/Records.h)

start_bus() {  # start_bus VARIABLE: a dbus-daemon of the test's own; exports its address in VARIABLE
  local address pid
  { read -r address; read -r pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  [ -n "$address" ] || fail "dbus-daemon did not start"
  export "$1=$address"
  helpers+=("$pid")
}
helpers=()
trap 'kill "${helpers[@]}" 2>/dev/null; exec 4>&- 2>/dev/null; cleanup' EXIT
start_bus DBUS_SESSION_BUS_ADDRESS
start_bus DBUS_SYSTEM_BUS_ADDRESS

mkfifo "$work/standin.in"
"$python" "$(dirname "$0")/session_standin.py" "$work/standin.ready" "$work/asked" <"$work/standin.in" \
  >"$work/standin.log" 2>&1 &
helpers+=($!)
exec 4>"$work/standin.in"
for _ in $(seq 100); do [ -e "$work/standin.ready" ] && break; sleep 0.1; done
[ -e "$work/standin.ready" ] || fail "the stand-in logind did not start: $(cat "$work/standin.log")"
tell() { echo "$1" >&4; sleep 0.5; }

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
expect_clipboard() {  # expect_clipboard TEXT WHAT
  for _ in $(seq 50); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: the clipboard holds '$(clipboard)', expected '$1'"
}
stays_clipboard() {  # stays_clipboard TEXT WHAT: still so a second later
  sleep 1
  [ "$(clipboard)" = "$1" ] || fail "$2: the clipboard holds '$(clipboard)', expected '$1' to stay"
}

# The program, started afresh, asks logind for its own session.
start_program() {
  : >"$work/asked"
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  focus_window "Web site:" >/dev/null || exit 1
  for _ in $(seq 50); do [ -s "$work/asked" ] && break; sleep 0.1; done
  grep -qx "$program_pid" "$work/asked" ||
    fail "the program did not ask logind for its own session (asked: $(cat "$work/asked"))"
}
quiet_about_dbus() {
  grep -i "dbus\|d-bus" "$work/program.log" && fail "the program spoke of D-Bus"
  return 0
}

# CHECK, the Numkey, SHOW, INTERNET on record 1, and PASS by its key.
copy_password() {
  focus_window "Web site:" >/dev/null
  key Tab Tab Return  # INPUT -> AMEND -> CHECK
  typ "$numkey"; key Return Return
  key Return          # INTERNET
  key F5
  expect_clipboard "$password" "$1: F5"
}

for step in "lock:the session locked" "sleep:the machine about to sleep" "saver-on:a screen saver started" \
            "gnome-on:GNOME's screen saver started"; do
  signal=${step%%:*}
  what=${step#*:}
  echo "$what"
  start_program
  copy_password "$what"
  tell lock-other
  tell wake
  tell saver-off
  stays_clipboard "$password" "$what: news of another session, a wake-up and a screen saver stopping"
  tell "$signal"
  expect_clipboard "end" "$what"
  key F5
  stays_clipboard "end" "$what, then F5"
  end_with_f7 >/dev/null
  quiet_about_dbus
done

echo "AMEND, a record looked up: its password copied, then a screen saver"
start_program
key Tab Return                # INPUT -> AMEND
focus_window "AMEND DATA WITH NUMKEY" >/dev/null || exit 1
typ "$numkey"; key Return Return
typ 1; key Return             # record 1 fills the boxes; the website box has the focus
key Tab Tab                   # the login, the password
key ctrl+a ctrl+c
expect_clipboard "$password" "Ctrl+A, Ctrl+C in the password box"
xclip -o -selection clipboard -t TARGETS | grep -qx 'x-kde-passwordManagerHint' ||
  fail "the password's copy is not marked for clipboard managers: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
sleep 35
[ "$(clipboard)" != "$password" ] || fail "the password copied in the amend window is still on the clipboard 35 s later"
tell saver-on
if [ "$(id -u)" -eq 0 ] && command -v gcore >/dev/null; then
  gcore -o "$work/core" "$program_pid" >"$work/gcore.log" 2>&1 || fail "gcore: $(tail -n 3 "$work/gcore.log")"
  "$python" - "$work/core.$program_pid" user1 "$password" <<'PY' || fail "the looked-up record is still in the program's memory"
import sys
memory = open(sys.argv[1], "rb").read()
left = []
for text in sys.argv[2:]:
    for form in (text.encode("latin-1"), text.encode("utf-16-le")):
        count = memory.count(form)
        if count:
            left.append("%r: %d" % (form, count))
print("left in memory:", ", ".join(left) if left else "nothing")
sys.exit(1 if left else 0)
PY
  rm -f "$work/core.$program_pid"
else
  echo "  (no core dump: only root may dump the program, which makes itself undumpable)"
fi
leave_window "AMEND DATA WITH NUMKEY"
end_with_f7 >/dev/null
quiet_about_dbus

echo "another program's copy stays"
start_program
copy_password "another program's copy"
printf 'from the browser' | xclip -selection clipboard -i
expect_clipboard "from the browser" "a copy made in another program"
tell lock
stays_clipboard "from the browser" "the session locked after another program's copy"
end_with_f7 >/dev/null
quiet_about_dbus

echo "no bus at all: starts and ends as usual, says nothing"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
focus_window "Web site:" >/dev/null || exit 1
end_with_f7 >/dev/null
[ -s "$work/program.log" ] && fail "without a bus the program said: $(cat "$work/program.log")"
echo "1 passed, 0 failed"
