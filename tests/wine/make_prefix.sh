#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once; later runs reuse it.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ -f "$prefix/system.reg" ]; then exit 0; fi
mkdir -p "$prefix"
wineboot -i
wineserver -w
test -f "$prefix/system.reg"
