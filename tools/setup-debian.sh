#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and only
# touches apt when something is missing, so repeated runs stay fast.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config gdb ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libbenchmark-dev
  clang locales
  xvfb xdotool xclip libxcb1-dev
  openbox x11-utils imagemagick python3 qt6-gtk-platformtheme
  at-spi2-core python3-pyatspi dbus python3-dbus python3-gi
  appstream desktop-file-utils dpkg-dev lintian
)

source "$(dirname "$0")/packages.sh"
install_missing "${packages[@]}"

# The scaling test checks that a decimal-comma locale changes nothing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || echo "Could not generate de_DE.UTF-8; the locale test will be skipped."
fi
