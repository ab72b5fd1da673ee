#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once; later runs reuse it.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Qt's offscreen platform has no fontconfig to resolve "sans-serif" and takes
# whatever family its font folder holds first (a maths or serif face, which
# is taller than any desktop's dialog font): the tests get the one sans-serif
# family, as a Windows desktop's Segoe UI would be.
mkdir -p "$prefix/fonts-sans"
for face in DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique; do
  font=/usr/share/fonts/truetype/dejavu/$face.ttf
  if [ -f "$font" ]; then ln -sf "$font" "$prefix/fonts-sans/"; fi
done
[ -f "$prefix/fonts-sans/DejaVuSans.ttf" ]  # fonts-dejavu-core, which tools/build-windows.sh installs

if [ -f "$prefix/system.reg" ]; then exit 0; fi
mkdir -p "$prefix"
wineboot -i
wineserver -w
test -f "$prefix/system.reg"
