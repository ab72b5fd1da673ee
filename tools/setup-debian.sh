#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and only
# touches apt when something is missing, so repeated runs stay fast.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config gdb
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libbenchmark-dev
  clang locales
  xvfb xdotool xclip libxcb1-dev
  openbox x11-utils imagemagick python3 qt6-gtk-platformtheme
  at-spi2-core python3-pyatspi dbus
  appstream desktop-file-utils dpkg-dev lintian
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# The scaling test checks that a decimal-comma locale changes nothing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || echo "Could not generate de_DE.UTF-8; the locale test will be skipped."
fi
