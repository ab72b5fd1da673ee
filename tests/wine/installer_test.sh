#!/usr/bin/env bash
# The per-user installer as a person runs it, silently, under Wine: it puts
# the program, its readme, an uninstaller and a Start-menu entry in place
# without administrator rights; the uninstaller takes all of that away again
# and leaves the records folder as it was. While a copy of the program runs,
# neither the installer nor the uninstaller changes anything: they ask for the
# copy to be ended (and, run silently, give up).
#   installer_test.sh SETUP.exe PROGRAM.exe     (WINEPREFIX set)
set -euo pipefail
setup=$1
program=$2
: "${WINEPREFIX:?the Wine prefix to run in}"
source "$(dirname "$0")/windows_desktop.sh"
unset DISPLAY WAYLAND_DISPLAY

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$setup" ] || fail "no installer at $setup (tools/build-windows.sh makes it)"

windows_folder() { wine_env winepath -u "$(wine_env wine cmd /c echo "%$1%" | tr -d '\r')"; }
local_data=$(windows_folder LOCALAPPDATA)
roaming=$(windows_folder APPDATA)
installed="$local_data/Programs/Korvane Riruz"
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/Korvane Riruz.lnk"
records="$local_data/KVX"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaneRiruz'

kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT

# A copy of the program running from where the installer put it.
rm -rf "$installed" "$shortcut" "$records"
windows_start "$setup" /S
wine_env wineserver -w
# The program draws its windows through Wine on an X server of its own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$kept/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$kept"' EXIT
for _ in $(seq 100); do [ -s "$kept/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n 1 "$kept/display")" windows_start "$installed/korvane-riruz.exe" >/dev/null 2>&1 &
running=""
for _ in $(seq 150); do
  for pid in $(pgrep -f 'korvane-riruz\.exe'); do
    { tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1 | grep -qi 'Korvane Riruz.korvane-riruz\.exe$'; } 2>/dev/null && running=$pid
  done
  [ -n "$running" ] && [ -e "$records/KVX.lock" ] && break
  sleep 0.2
done
[ -n "$running" ] || fail "the installed program did not start"
before=$(stat -c %Y "$installed/korvane-riruz.exe")
status=0
windows_start "$setup" /S || status=$?
[ "$status" -ne 0 ] || fail "the installer said it was done while the program ran"
[ "$(stat -c %Y "$installed/korvane-riruz.exe")" = "$before" ] || fail "the installer replaced the running program's file"
windows_start "$installed/Uninstall.exe" /S
# The uninstaller goes on from a copy of itself in the temporary folder.
for _ in $(seq 100); do pgrep -f 'Au_\.exe' >/dev/null || break; sleep 0.2; done
sleep 1
[ -e "$installed/korvane-riruz.exe" ] && [ -f "$shortcut" ] || fail "the uninstaller took files away while the program ran"
wine_env wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller took the installed-apps entry away while the program ran"
echo "installer and uninstaller left everything as it was while the program ran"
kill -9 "$running"
wine_env wineserver -w
kill "$xvfb"

# A user who already has records.
rm -rf "$installed" "$shortcut" "$records"
mkdir -p "$records"
printf '001\r\nBank\r\nsecret\r\nsecret\r\n' >"$records/QRDB.txt"
cp "$records/QRDB.txt" "$records/QRDB.bak"
rm -f "$kept/display"
cp -p "$records"/* "$kept/"

windows_start "$setup" /S
wine_env wineserver -w
cmp "$program" "$installed/korvane-riruz.exe" || fail "the installed program is not the one built"
[ -f "$installed/README.txt" ] || fail "no README.txt installed"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller installed"
[ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"
wine_env wine reg query "$key" /v UninstallString >/dev/null || fail "no entry in the user's installed apps"
echo "installed into $installed, Start-menu entry in place"

# The size "Installed apps" shows, in KB: what the program's folder holds.
size=$(wine_env wine reg query "$key" /v EstimatedSize | tr -d '\r' | awk '$1 == "EstimatedSize" { print $2 " " $3 }')
[ "${size%% *}" = REG_DWORD ] || fail "the installed-apps entry has no EstimatedSize of type REG_DWORD: '$size'"
stated=$(( ${size#* } ))
measured=$(find "$installed" -type f -printf '%s\n' | awk '{ bytes += $1 } END { print int(bytes / 1024) }')
[ "$stated" -gt 1000 ] && [ $(( stated - measured )) -ge -1 ] && [ $(( stated - measured )) -le 1 ] ||
  fail "the installed-apps entry states $stated KB; the program's folder holds $measured KB"
echo "installed-apps entry: $stated KB, as the folder holds"

windows_start "$installed/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself in the temporary folder.
wine_env wineserver -w
[ ! -e "$installed" ] || fail "the program's folder is still there: $(ls -A "$installed")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
if wine_env wine reg query "$key" >/dev/null 2>&1; then fail "the installed-apps entry is still there"; fi
diff -r "$kept" "$records" || fail "the records folder changed"
echo "uninstalled; the records folder stayed as it was"
