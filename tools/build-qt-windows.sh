#!/usr/bin/env bash
# Builds the static Qt for Windows the Windows program is linked with, from
# Debian 12's own qtbase source package, with Debian's MinGW-w64 (posix
# threads). Takes about 50 minutes on two cores; tools/build-windows.sh calls
# it only when no copy is at hand.
#
#   build-qt-windows.sh OUTPUT_FOLDER     installs into OUTPUT_FOLDER/inst
#   build-qt-windows.sh OUTPUT_FOLDER --configure-only
#
# Steps: Debian's source package (deb-src entries are added when missing),
# Debian's four security fixes from its patch series, the project's own two
# fixes for the Windows platform plugin (tools/windows/qtbase-6.4.2-mingw.patch),
# then a static, release-only configure of what the program and its tests use.
set -euo pipefail
tools_dir=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-qt-windows.sh OUTPUT_FOLDER [--configure-only]}
configure_only=${2:-}
jobs=${KVX_JOBS:-2}
qt_version=6.4.2
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/work

source "$tools_dir/packages.sh"

install_missing dpkg-dev patch cmake ninja-build perl python3 qt6-base-dev qt6-base-dev-tools \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools

# apt-get source needs source entries; Debian 12's images often carry only
# binary ones.
has_deb_src() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_deb_src; then
  echo "Adding Debian 12 source entries for apt-get source"
  as_root tee /etc/apt/sources.list.d/korvane-riruz-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  as_root apt-get update
fi

mkdir -p "$work"
cd "$work"
if [ ! -d qtbase-src ]; then
  rm -rf download && mkdir download
  # The very source of the host Qt the build runs with (Debian 12: 6.4.2+dfsg-10).
  debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
  case $debian_version in "$qt_version"*) ;; *) echo "qt6-base-dev is $debian_version, not $qt_version" >&2; exit 1 ;; esac
  (cd download && apt-get source --download-only "qt6-base=$debian_version")
  orig=$(ls download/qt6-base_"$qt_version"*.orig.tar.xz)
  debian=$(ls download/qt6-base_"$qt_version"*.debian.tar.xz)
  rm -rf unpack && mkdir unpack
  tar -xJf "$orig" -C unpack
  tar -xJf "$debian" -C unpack
  source=$(ls -d unpack/qtbase-everywhere-src-"$qt_version")
  # Debian's fixes for published vulnerabilities in this version.
  for fix in cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff cve-2023-24607.patch; do
    patch -d "$source" -p1 --forward <"unpack/debian/patches/$fix"
  done
  patch -d "$source" -p1 --forward <"$tools_dir/windows/qtbase-$qt_version-mingw.patch"
  mv "$source" qtbase-src
  rm -rf unpack
fi

rm -rf build && mkdir build
cd build
# -qt-freetype only because the offscreen platform (the tests') needs FreeType.
../qtbase-src/configure -prefix "$out/inst" -release -static -static-runtime \
  -xplatform win32-g++ -qt-host-path /usr -nomake examples -nomake tests \
  -no-feature-sql -no-feature-network -no-feature-dbus -no-feature-xml \
  -no-feature-concurrent -no-feature-printsupport -no-feature-direct2d \
  -no-opengl -no-feature-vulkan -no-icu -no-zstd -qt-freetype -no-libjpeg \
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-doubleconversion \
  -- -DCMAKE_TOOLCHAIN_FILE="$tools_dir/mingw64.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
if [ "$configure_only" = --configure-only ]; then
  echo "Configured in $work/build"
  exit 0
fi
cmake --build . --parallel "$jobs"
rm -rf "$out/inst"
cmake --install .
cd "$out"
rm -rf "$work"
echo "built from Debian's qt6-base $qt_version source" >"$out/source.txt"
