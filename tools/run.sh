#!/usr/bin/env bash
# Builds the program and starts it in the current graphical session.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target korvane-riruz

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Korvane Riruz is a desktop program and needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set)." >&2
  echo "On a machine without a screen, try: xvfb-run -s '-screen 0 1280x800x24' build/korvane-riruz" >&2
  exit 2
fi
exec build/korvane-riruz "$@"
