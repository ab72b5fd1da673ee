#!/usr/bin/env bash
# The program as a screen reader meets it: a real X server (Xvfb), a D-Bus
# session and the AT-SPI accessibility bus of its own, the program driven by
# keys (xdotool) and looked at through AT-SPI (python3-pyatspi):
# - in every window, each control that can take the focus has a name of its
#   own;
# - NOTE is reached and opened from the keyboard;
# - a complaint on the status line is announced while the focus stays in the
#   field;
# - the never-shown login and password boxes give nothing away.
# Usage: e2e_atspi.sh PROGRAM KVX_WRITE_RECORDS
set -u
program=$1
write_records=$2

launcher=/usr/libexec/at-spi-bus-launcher
registry=/usr/libexec/at-spi2-registryd
python=/usr/bin/python3
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool dbus-daemon "$launcher" "$registry" "$python"
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "SKIPPED: python3-pyatspi is not installed (tools/setup-debian.sh installs it)."
  exit 77
fi

start_x_session
probe_script="$(dirname "$0")/atspi_probe.py"
probe() { "$python" "$probe_script" "$@"; }
numkey=42

# A session bus of this test's own, and the accessibility bus on it.
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
  { read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; dbus_pid=$pid"; })"
helpers=("$dbus_pid")
trap 'kill "${helpers[@]}" 2>/dev/null; cleanup' EXIT
"$launcher" --launch-immediately >"$work/bus-launcher.log" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done
"$registry" >"$work/registry.log" 2>&1 &
helpers+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

"$write_records" "$work/data/KVX" 3 "$numkey" || fail "could not write the sample records"
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
focus_window "Web site:" >/dev/null || exit 1

: >"$work/shown"
"$python" "$probe_script" listen "$work/shown" "$work/listening" &
helpers+=($!)
for _ in $(seq 100); do [ -e "$work/listening" ] && break; sleep 0.1; done
[ -e "$work/listening" ] || fail "could not listen on the accessibility bus"
sleep 1  # the program learns of the new listener

echo "main window: names; NOTE from the keyboard"
probe names "Web site:" || fail "the main window's controls are not all named apart"
key Tab Tab Tab Tab         # INPUT -> AMEND -> CHECK -> END -> NOTE
key Return
probe showing "NOTE text" || fail "Enter on NOTE did not open the NOTE page"
key Return                  # CLOSE, which takes the focus once the page covers NOTE
sleep 0.5

echo "input window: names; a complaint is announced"
focus_window "Web site:" >/dev/null
key Return                  # INPUT
focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY" >/dev/null
probe names "INPUT DATA" || fail "the input window's controls are not all named apart"
typ "0"; key Return
complaint="Sorry, your input value is out of permitted range"
for _ in $(seq 50); do grep -qxF "notification	$complaint" "$work/shown" && break; sleep 0.1; done
grep -qxF "notification	$complaint" "$work/shown" ||
  fail "the input window's complaint was not announced; announced: $(tr '\n\t' '|:' <"$work/shown")"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
sleep 0.5

echo "amend window: names"
focus_window "Web site:" >/dev/null
key Tab Return              # INPUT -> AMEND
focus_window "AMEND DATA WITH NUMKEY" >/dev/null
probe names "AMEND DATA" || fail "the amend window's controls are not all named apart"
leave_window "AMEND DATA WITH NUMKEY"
sleep 0.5

echo "CHECK and INTERNET: a complaint is announced; names; the hidden boxes"
focus_window "Web site:" >/dev/null
: >"$work/shown"
key Tab Return              # AMEND -> CHECK
typ "999"; key Return
for _ in $(seq 50); do grep -qxF "notification	$complaint" "$work/shown" && break; sleep 0.1; done
grep -qxF "notification	$complaint" "$work/shown" ||
  fail "CHECK's complaint was not announced; announced: $(tr '\n\t' '|:' <"$work/shown")"
typ "$numkey"; key Return Return   # the refused text is selected: typing replaces it
key Return                  # INTERNET, which has the focus after SHOW
probe names "Web site:" || fail "the CHECK and INTERNET panels' controls are not all named apart"
probe unreadable "Login" "user1" || fail "the hidden login box gives the login away"
probe unreadable "Password" "pw1!" || fail "the hidden password box gives the password away"

end_with_f7
