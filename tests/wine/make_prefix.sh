#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once; later runs reuse it.
#   make_prefix.sh PREFIX [wine-fonts]
# With wine-fonts, Wine's own fonts (Debian's fonts-wine: MS Sans Serif,
# Tahoma, ...) are copied into C:\windows\Fonts, where a Windows user's fonts
# are; a fresh prefix has none there.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix
source "$(dirname "$0")/windows_desktop.sh"
unset DISPLAY WAYLAND_DISPLAY

# Qt's offscreen platform reads its fonts with FreeType from one folder
# (QT_QPA_FONTDIR), not from Windows, and has no fontconfig to resolve a
# family it lacks: it takes whatever the folder holds first. The headless
# tests get the sans-serif faces a Linux desktop has; the windows platform,
# as the program uses it, asks Windows.
mkdir -p "$prefix/fonts-sans"
for face in DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique; do
  font=/usr/share/fonts/truetype/dejavu/$face.ttf
  if [ -f "$font" ]; then ln -sf "$font" "$prefix/fonts-sans/"; fi
done
[ -f "$prefix/fonts-sans/DejaVuSans.ttf" ]  # fonts-dejavu-core, which tools/build-windows.sh installs

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wine_env wineboot -i
  wine_env wineserver -w
  test -f "$prefix/system.reg"
fi
if [ "${2:-}" = wine-fonts ]; then
  fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -L /usr/share/wine/fonts/* "$fonts/"  # fonts-wine, which comes with wine
  [ -f "$fonts/ms_sans_serif.ttf" ] && [ -f "$fonts/tahoma.ttf" ]
fi
