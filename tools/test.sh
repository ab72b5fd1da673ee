#!/usr/bin/env bash
# Builds everything and runs every test. KVX_SANITIZE=1 builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# How long each phase took, printed as the script ends, however it ends.
phases=()
phase_start=$SECONDS
end_phase() {  # end_phase NAME
  phases+=("$(printf '%-15s %3d:%02d' "$1" $(((SECONDS - phase_start) / 60)) $(((SECONDS - phase_start) % 60)))")
  phase_start=$SECONDS
}
print_phases() {
  local status=$?
  echo "--- time taken"
  printf '%s\n' "${phases[@]}"
  [ "$status" -eq 0 ] || printf '%-15s %3d:%02d\n' "then, failing" $(((SECONDS - phase_start) / 60)) $(((SECONDS - phase_start) % 60))
  printf '%-15s %3d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
}
trap print_phases EXIT

# ccache takes a build in another clone of the same sources for this one:
# paths are taken relative to the clone.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true

bash tools/setup-debian.sh
end_phase set-up

build_dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${KVX_SANITIZE:-0}" = 1 ]; then
  build_dir=build-asan
  options+=(-DKVX_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
fi

cmake -S . -B "$build_dir" -G Ninja "${options[@]}"
cmake --build "$build_dir"
end_phase "Linux build"
# The windows are tested headless; no test may reach the user's display or data.
# Two tests at a time: they share nothing (tests/CMakeLists.txt).
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j 2
end_phase "Linux tests"

# The Windows program, cross-built, and every unit test as a Windows program
# under Wine, headless; then its installer. (The sanitizer run is about the
# Linux build alone.)
if [ "${KVX_SANITIZE:-0}" = 1 ]; then
  exit 0
elif bash tools/build-windows.sh --qt-at-hand; then
  bash tools/build-windows.sh
  end_phase "Windows build"
  ctest --test-dir build-windows --output-on-failure -j 2
  end_phase "Windows tests"
else
  echo "Skipped the Windows part: no Qt for Windows at hand (neither ../shared/windows/qt-6.4.2-mingw-static.tar.xz" \
       "nor a copy built before). 'bash tools/build-windows.sh' builds one from Debian's source once (about 50 minutes)."
fi
