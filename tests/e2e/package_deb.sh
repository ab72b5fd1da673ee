#!/usr/bin/env bash
# Builds the Debian package of a built tree, unpacks it, checks what it
# installs, and starts the installed program headless.
# Usage: package_deb.sh BUILD_DIR APP_ID
set -u
build=$1
app_id=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed, so no Debian package can be built."
    exit 77
  fi
done
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
package=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "no package was made"
dpkg-deb -f "$package" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt Widgets"

dpkg-deb -x "$package" "$work/root"
for file in usr/bin/korvane-riruz "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
            "usr/share/icons/hicolor/48x48/apps/$app_id.png" "usr/share/icons/hicolor/128x128/apps/$app_id.png" \
            "usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
  [ -s "$work/root/$file" ] || fail "the package lacks $file"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "the desktop file is not valid"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "the metainfo is not valid: $(cat "$work/appstream.log")"
fi

mkdir -p "$work/data" "$work/run"
chmod 700 "$work/run"
QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  "$work/root/usr/bin/korvane-riruz" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 50); do [ -f "$work/data/KVX/QRDB.txt" ] && break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null || fail "the installed program did not keep running: $(cat "$work/run.log")"
[ -f "$work/data/KVX/QRDB.txt" ] || fail "the installed program made no record file"
echo "1 passed, 0 failed"
