#!/usr/bin/env bash
# Builds everything and runs every test. KVX_SANITIZE=1 builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh

build_dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${KVX_SANITIZE:-0}" = 1 ]; then
  build_dir=build-asan
  options+=(-DKVX_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
fi

cmake -S . -B "$build_dir" -G Ninja "${options[@]}"
cmake --build "$build_dir"
# The windows are tested headless; no test may reach the user's display or data.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure

# The Windows program, cross-built, and every unit test as a Windows program
# under Wine, headless; then its installer. (The sanitizer run is about the
# Linux build alone.)
if [ "${KVX_SANITIZE:-0}" = 1 ]; then
  exit 0
elif bash tools/build-windows.sh --qt-at-hand; then
  bash tools/build-windows.sh
  ctest --test-dir build-windows --output-on-failure
else
  echo "Skipped the Windows part: no Qt for Windows at hand (neither ../shared/windows/qt-6.4.2-mingw-static.tar.xz" \
       "nor a copy built before). 'bash tools/build-windows.sh' builds one from Debian's source once (about 50 minutes)."
fi
