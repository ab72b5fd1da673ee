#!/usr/bin/env bash
# Builds the Debian package of a built tree, holds it to Debian's rules
# (lintian, AppStream, desktop file), checks what it installs, starts the
# installed program headless, and follows the README's install step.
# Usage: package_deb.sh BUILD_DIR APP_ID SOURCE_DIR
set -u
build=$1
app_id=$2
source_dir=$3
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
# A package that was never checked must not pass as a clean one.
for tool in lintian appstreamcli desktop-file-validate dpkg-parsechangelog; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/setup-debian.sh installs it)"
done

# Whoever packages may have a strict umask; the package's modes must not show it
# (lintian below checks them).
(umask 077 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
package=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "no package was made"
dpkg-deb -f "$package" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt Widgets"
# The long description is the text written for it, word for word.
dpkg-deb -f "$package" Description | tail -n +2 >"$work/description"
sed -e 's/^$/./' -e 's/^/ /' "$source_dir/data/package/description.txt" | diff - "$work/description" >"$work/description.diff" ||
  fail "the package's long description differs from data/package/description.txt: $(cat "$work/description.diff")"

# lintian only warns when run as root, but CI runs as root and its warning
# would drown in the tags; --allow-root says it is meant. No user or
# environment settings may hide a tag: only the override the package ships
# (data/package/lintian-overrides, with its reason) counts.
lintian_options=(--no-cfg --ignore-lintian-env --fail-on error,warning --display-info --pedantic)
[ "$(id -u)" -eq 0 ] && lintian_options+=(--allow-root)
lintian "${lintian_options[@]}" "$package" >"$work/lintian.log" 2>&1
lintian_status=$?
cat "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (status $lintian_status)"

dpkg-deb -x "$package" "$work/root"
doc="usr/share/doc/korvane-riruz"
for file in usr/bin/korvane-riruz "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
            "usr/share/icons/hicolor/48x48/apps/$app_id.png" "usr/share/icons/hicolor/128x128/apps/$app_id.png" \
            "usr/share/icons/hicolor/256x256/apps/$app_id.png" usr/share/man/man1/korvane-riruz.1.gz \
            "$doc/copyright" "$doc/changelog.Debian.gz"; do
  [ -s "$work/root/$file" ] || fail "the package lacks $file"
done
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "the desktop file is not valid"

# The metainfo names no address, so the validation that follows links needs
# no network; one added later must be reachable wherever the tests run.
metainfo="$work/root/usr/share/metainfo/$app_id.metainfo.xml"
for net in --no-net ""; do
  appstreamcli validate $net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "the metainfo is not valid (appstreamcli validate $net): $(cat "$work/appstream.log")"
done

# The copyright file is machine-readable and names the licence the metainfo names.
head -n 1 "$work/root/$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
copyright_licence=$(sed -n 's/^License: //p' "$work/root/$doc/copyright" | sort -u)
metainfo_licence=$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")
[ "$copyright_licence" = "$metainfo_licence" ] ||
  fail "the copyright file names '$copyright_licence' but the metainfo '$metainfo_licence'"

# The changelog's top entry is the package's own version.
gzip -dc "$work/root/$doc/changelog.Debian.gz" >"$work/changelog" || fail "changelog.Debian.gz is not gzip"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
package_version=$(dpkg-deb -f "$package" Version)
[ "$changelog_version" = "$package_version" ] ||
  fail "the changelog's top entry is $changelog_version, the package $package_version"

mkdir -p "$work/data" "$work/run"
chmod 700 "$work/run"
QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
  "$work/root/usr/bin/korvane-riruz" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 50); do [ -f "$work/data/KVX/QRDB.txt" ] && break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null || fail "the installed program did not keep running: $(cat "$work/run.log")"
[ -f "$work/data/KVX/QRDB.txt" ] || fail "the installed program made no record file"

# The README's other way: install the built tree itself, into a stand-in prefix,
# with the group-writable umask many desktops give; the folders still come out
# as every other program's.
(umask 002 && cmake --install "$build" --prefix "$work/prefix" --strip) >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -n 20 "$work/install.log")"
odd_folders=$(cd "$work/prefix" && find . -type d ! -perm 755 -printf '%m %p\n')
[ -z "$odd_folders" ] || fail "cmake --install made folders that are not 0755: $odd_folders"
(cd "$work/root/usr" && find . -type f | sort) >"$work/package.files"
(cd "$work/prefix" && find . -type f | sort) >"$work/install.files"
diff "$work/package.files" "$work/install.files" >"$work/files.diff" ||
  fail "cmake --install and the package install different files: $(cat "$work/files.diff")"

# tools/run.sh builds the program alone; that must draw everything the install
# rules name, or installing after it fails.
if [ -f "$build/build.ninja" ]; then
  ninja -C "$build" -t commands korvane-riruz | grep -q kvx_make_icons ||
    fail "building korvane-riruz alone does not draw the icons the install needs"
fi
echo "1 passed, 0 failed"
