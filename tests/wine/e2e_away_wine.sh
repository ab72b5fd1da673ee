#!/usr/bin/env bash
# The Windows program, under Wine, when the user steps away from the amend
# window with a record looked up and its login changed: Windows tells the
# main window that the session is locked. Then:
# - the window is out of screen capture while the record shows, and again as
#   soon as the record is looked up after the lock (the boxes stay out of sight
#   until then, the changed login kept in its hidden box): Wine traces every
#   SetWindowDisplayAffinity call (a stub that reports them);
# - a core dump of the program's process (a Linux process under Wine) holds
#   no copy of the looked-up password, as bytes or as UTF-16;
# - the record looked up again, Ctrl+A, Ctrl+C in its password box puts a copy
#   on the clipboard with the formats that keep it from clipboard monitors,
#   the history and the cloud, and it is gone 35 s later.
# Usage: e2e_away_wine.sh PROGRAM.exe KVX_WRITE_RECORDS
set -u
write_records=$2
source "$(dirname "$0")/../e2e/x_session.sh"
require_tools Xvfb xdotool xclip gcore /usr/bin/python3
if [ ! -x "$write_records" ]; then
  echo "SKIPPED: no record writer for the build machine at '$write_records' (the build makes it)."
  exit 77
fi

start_x_session
use_program "$1"
numkey=42
password='pw1!'  # record 1 of the sample records (tests/support/Records.h)
"$write_records" "$folder" 3 "$numkey" || fail "could not write the records"

clipboard() { xclip -o -selection clipboard 2>/dev/null; }
expect_clipboard() {  # expect_clipboard TEXT WHAT
  for _ in $(seq 50); do [ "$(clipboard)" = "$1" ] && return 0; sleep 0.1; done
  fail "$2: the clipboard holds '$(clipboard)', expected '$1'"
}
# The display affinity the program asked for, window by window, in call order.
affinity_calls() { grep -o 'SetWindowDisplayAffinity ([0-9A-Fa-f]*, [0-9]*)' "$work/program.log"; }

export WINEDEBUG=-all,fixme+win
start_program
focus_window "Web site:" >/dev/null || exit 1

echo "AMEND, record 1 looked up, its login changed"
key Tab Return                # INPUT -> AMEND
amend=$(focus_window "AMEND DATA WITH NUMKEY") || exit 1
typ "$numkey"; key Return Return
typ 1; key Return             # record 1 fills the boxes; the website box has the focus
key Tab End; typ x            # the login, one letter more
sleep 1
amend_window=$(affinity_calls | tail -n 1 | sed 's/.*(\([0-9A-Fa-f]*\),.*/\1/')
affinity_calls | tail -n 1 | grep -qE ', (17|1)\)$' ||
  fail "the amend window showing a record is not kept out of capture: $(affinity_calls | tr '\n' ' ')"

echo "The session locked"
wine_env wine "$KVX_WINDOWS_DESKTOP" session-news "Web site:" lock || fail "the lock could not be told"
sleep 1
calls_after_lock=$(affinity_calls | wc -l)

echo "No copy of the password in the program's memory"
process=$(program_process)
[ -n "$process" ] || fail "no process of the program's"
gcore -o "$work/core" "$process" >"$work/gcore.log" 2>&1 || fail "gcore: $(tail -n 3 "$work/gcore.log")"
/usr/bin/python3 - "$work/core.$process" "$password" <<'PY' || fail "the looked-up password is still in the program's memory"
import sys
memory = open(sys.argv[1], "rb").read()
text = sys.argv[2]
left = ["%r: %d" % (form, memory.count(form)) for form in (text.encode("latin-1"), text.encode("utf-16-le")) if memory.count(form)]
print("left in memory:", ", ".join(left) if left else "nothing")
sys.exit(1 if left else 0)
PY
rm -f "$work/core.$process"

echo "Looked up again: Ctrl+A, Ctrl+C in the password box"
xdotool windowfocus --sync "$amend" 2>/dev/null
key Return                    # RECORD NUM has the focus and the number: the record again
sleep 1
affinity_calls | tail -n +"$((calls_after_lock + 1))" | grep "($amend_window," | tail -n 1 | grep -qE ', (17|1)\)$' ||
  fail "the amend window showing the record again is not kept out of capture: $(affinity_calls | tr '\n' ' ')"
key Tab Tab                   # the login (as changed), the password
key ctrl+a ctrl+c
expect_clipboard "$password" "Ctrl+A, Ctrl+C in the password box"
targets=$(xclip -o -selection clipboard -t TARGETS)
for format in x-kde-passwordManagerHint ExcludeClipboardContentFromMonitorProcessing CanIncludeInClipboardHistory \
              CanUploadToCloudClipboard; do
  grep -qx "$format" <<<"$targets" || fail "the password's copy does not carry $format: $(tr '\n' ' ' <<<"$targets")"
done
sleep 35
[ "$(clipboard)" != "$password" ] || fail "the password copied in the amend window is still on the clipboard 35 s later"
leave_window "AMEND DATA WITH NUMKEY"
end_with_f7
