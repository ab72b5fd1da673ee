#!/usr/bin/env bash
# Boots the Wine prefix that every end-to-end test of the Windows program
# copies as its own fresh prefix (e2e/x_session.sh, use_program): booting
# one takes some 15 s, copying it a fraction of a second. Made anew each run.
#   make_e2e_prefix.sh TEMPLATE
set -u
template=$1
source "$(dirname "$0")/../e2e/x_session.sh"
rm -rf "$template"
export WINEPREFIX=$template
source "$(dirname "$0")/windows_desktop.sh"
unset DISPLAY WAYLAND_DISPLAY
make_e2e_prefix
[ -f "$template/system.reg" ] || fail "the prefix at $template has no registry"
