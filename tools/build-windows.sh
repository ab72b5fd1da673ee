#!/usr/bin/env bash
# Cross-builds the Windows program on Debian 12 with MinGW-w64 against a
# static Qt for Windows, and packs it for people who download it.
#
#   build-windows/korvane-riruz.exe                 the program, one self-contained file
#   build-windows/dist/korvane-riruz-VERSION-windows-x64.zip
#   build-windows/dist/korvane-riruz-VERSION-setup.exe   per-user installer
#   build-windows/tests/*.exe                       the unit tests, run under Wine by
#                                                   ctest --test-dir build-windows
#
# The Qt for Windows comes, in this order, from ../shared/windows (when the
# archive is there and its checksum matches), from a copy unpacked or built
# before in the cache folder, or from tools/build-qt-windows.sh, which builds
# it from Debian's source package once (about 50 minutes on two cores).
#
#   --qt-at-hand   only says (exit 0 or 1) whether a Qt for Windows is there
#                  without building one; the test command uses it.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

qt_version=6.4.2
qt_archive=${KVX_QT_ARCHIVE:-$source_dir/../shared/windows/qt-$qt_version-mingw-static.tar.xz}
qt_archive_sha256=4df8c05747f5d05d2cc6910edcd57994d1c6e55a435830c850fd3f5102e0c338
qt_cache=${KVX_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane-riruz/qt-$qt_version-mingw-static}
build_dir=$source_dir/build-windows
host_dir=$build_dir/host
jobs=${KVX_JOBS:-2}

archive_is_good() {
  [ -f "$qt_archive" ] && echo "$qt_archive_sha256  $qt_archive" | sha256sum --check --status
}

cached_qt_is_good() {
  [ -f "$qt_cache/inst/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$qt_cache/source.txt" ]
}

# An archive that is there but damaged still counts: the build then makes
# its own Qt rather than skip the Windows part.
if [ "${1:-}" = --qt-at-hand ]; then
  if [ -f "$qt_archive" ] || cached_qt_is_good; then exit 0; fi
  exit 1
fi

source "$source_dir/tools/packages.sh"

# The native Qt serves as the host tools (moc, rcc) and draws the icon; the
# fonts are for the tests' offscreen windows under Wine; xcb for the tests'
# clipboard manager stand-in.
install_missing build-essential cmake ninja-build ccache qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
  wine wine64 nsis zip fonts-dejavu-core

provide_qt() {
  if archive_is_good; then
    if cached_qt_is_good && grep -qx "archive $qt_archive_sha256" "$qt_cache/source.txt"; then return; fi
    echo "Unpacking the Qt for Windows from $qt_archive"
    rm -rf "$qt_cache"
    mkdir -p "$qt_cache"
    tar -xJf "$qt_archive" -C "$qt_cache"
    echo "archive $qt_archive_sha256" >"$qt_cache/source.txt"
    return
  fi
  [ -f "$qt_archive" ] && echo "Ignoring $qt_archive: its checksum does not match." >&2
  if cached_qt_is_good; then return; fi
  echo "No Qt for Windows at hand: building one from Debian's source (about 50 minutes, once)."
  bash "$source_dir/tools/build-qt-windows.sh" "$qt_cache"
}
provide_qt

# The icon is drawn by the build machine's own build of the icon tool, since
# a Windows program cannot run during the build; the end-to-end tests read
# and write the Windows program's record file with the build machine's record
# reader and writer, and stand in for a clipboard manager with its X peer.
cmake -S "$source_dir" -B "$host_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVX_BENCH=OFF
cmake --build "$host_dir" --target kvx_make_icons kvx_dump_records kvx_write_records kvx_x_peer -j "$jobs"

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/tools/mingw64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt_cache/inst" -DQT_HOST_PATH=/usr \
  -DKVX_BENCH=OFF -DKVX_HOST_MAKE_ICONS="$host_dir/kvx_make_icons" \
  -DKVX_HOST_DUMP_RECORDS="$host_dir/tests/kvx_dump_records" \
  -DKVX_HOST_WRITE_RECORDS="$host_dir/tests/kvx_write_records" \
  -DKVX_HOST_X_PEER="$host_dir/tests/kvx_x_peer"
cmake --build "$build_dir" -j "$jobs"
cmake --build "$build_dir" --target kvx_dist
