#!/usr/bin/env bash
# The windows as a window manager frames them, in a real X server (Xvfb):
# - every window, frame included, fills the screen's work area from its first
#   activation on, never running past the screen's edge, and the user cannot
#   make the main window smaller (its controls are placed for the whole screen);
# - the compact window (COPY WEB, WEBSITE) shows the INTERNET panel and nothing
#   else: no pixel of the record list below it;
# - T keeps the compact window above another program's window, B sends it below.
# Driven by keys only (xdotool), as a person would.
# Usage: e2e_frames.sh PROGRAM KVX_WRITE_RECORDS openbox|none WIDTHxHEIGHT
# PROGRAM is this program's Linux build, or its Windows build (.exe), which
# runs under Wine; KVX_WRITE_RECORDS is the build machine's record writer either way.
set -u
write_records=$2
manager=$3
screen_size=$4

needed=(Xvfb xdotool xwininfo xprop import /usr/bin/python3)
[ "$manager" = openbox ] && needed+=(openbox xmessage)
source "$(dirname "$0")/x_session.sh"
require_tools "${needed[@]}"

if [ ! -x "$write_records" ]; then
  echo "SKIPPED: no record writer for the build machine at '$write_records' (the build makes it)."
  exit 77
fi

KVX_SCREEN="${screen_size}x24"
start_x_session
use_program "$1"
screen_width=${screen_size%x*}
screen_height=${screen_size#*x}
pixels="/usr/bin/python3 $(dirname "$0")/window_pixels.py"
numkey=42

[ "$manager" = openbox ] && start_openbox

# The area a window may take: the window manager's work area, else the screen.
work_area() {
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | cut -d, -f1-4 | tr -d ' ' | tr , ' ')
  echo "${area:-0 0 $screen_width $screen_height}"
}
# client_rect ID: the window's rectangle without its frame: x y width height.
client_rect() {
  local info
  info=$(xwininfo -id "$1")
  echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
       "$(sed -n 's/^ *Width: *//p' <<<"$info") $(sed -n 's/^ *Height: *//p' <<<"$info")"
}
# outer_rect ID: the window's rectangle with its frame: x y width height.
outer_rect() {
  local x y w h extents l=0 r=0 t=0 b=0
  read -r x y w h <<<"$(client_rect "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r l r t b <<<"$extents"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# expect_fills_work_area ID WHAT: the window with its frame is the work area.
# Under Wine the program's X window is its client area, placed where Windows
# has it, and the frame around it is the window manager's (or, without one,
# none), not the Windows frame the program measured; there the client area
# spans the work area's width and reaches its bottom, with no more than a
# caption's band above it.
expect_fills_work_area() {
  local outer area x y w h ax ay aw ah
  if [ "$windows_program" = 1 ]; then
    for _ in $(seq 30); do
      read -r x y w h <<<"$(client_rect "$1")"; read -r ax ay aw ah <<<"$(work_area)"
      [ "$x" = "$ax" ] && [ "$w" = "$aw" ] && [ $(( y + h )) = $(( ay + ah )) ] &&
        [ "$y" -gt "$ay" ] && [ $(( y - ay )) -le 40 ] && return 0
      sleep 0.1
    done
    fail "$2: the client area is at '$x $y $w $h' (x y width height); the work area is '$ax $ay $aw $ah'"
  fi
  for _ in $(seq 30); do
    outer=$(outer_rect "$1"); area=$(work_area)
    [ "$outer" = "$area" ] && return 0
    sleep 0.1
  done
  fail "$2, frame included, is at '$outer' (x y width height); the work area is '$area'"
}
# expect_panel_only ID WHAT: the window's pixels hold the panel (its yellow box)
# and no pixel of the record list's blue or maroon lines.
expect_panel_only() {
  local shot="$work/compact.ppm" counts listed yellow
  sleep 0.5
  import -window "$1" -depth 8 "ppm:$shot" || fail "$2: no screenshot of the window"
  counts=$($pixels "$shot")
  listed=$(sed -n 's/.*list=\([0-9]*\).*/\1/p' <<<"$counts")
  yellow=$(sed -n 's/.*yellow=\([0-9]*\).*/\1/p' <<<"$counts")
  [ "$yellow" -gt 0 ] || fail "$2: the compact window does not show the panel ($counts)"
  [ "$listed" -eq 0 ] || { cp "$shot" "${KVX_E2E_SHOT:-/tmp/kvx-e2e-failure}-compact.ppm";
    fail "$2: the compact window shows $listed pixels in the list's colours ($counts)"; }
}
# stacking_index ID: the window's place in the window manager's stacking order, bottom first.
stacking_index() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr , '\n' |
    grep -n -i "^$(printf '0x%x' "$1")$" | cut -d: -f1
}
expect_stacked() {  # expect_stacked above|below ID OTHER WHAT
  local mine theirs
  for _ in $(seq 30); do
    mine=$(stacking_index "$2"); theirs=$(stacking_index "$3")
    if [ -n "$mine" ] && [ -n "$theirs" ]; then
      [ "$1" = above ] && [ "$mine" -gt "$theirs" ] && return 0
      [ "$1" = below ] && [ "$mine" -lt "$theirs" ] && return 0
    fi
    sleep 0.1
  done
  fail "$4: the program's window is not $1 the other window (stacking places $mine and $theirs)"
}

"$write_records" "$folder" 30 "$numkey" || fail "could not write the sample records"
start_program
main=$(focus_window "Web site:") || exit 1

echo "first activation under '$manager' at $screen_size: every window fills the work area"
expect_fills_work_area "$main" "the main window"
# The Windows program holds its size through Windows' own limits on a
# window's size (WM_GETMINMAXINFO), which Windows applies to a drag of the
# frame. Under Wine an X window manager does the dragging: Wine keeps the
# window's Windows size by those limits but leaves the X window at the
# dragged size, a state no Windows user meets; the drag is the Linux
# program's.
if [ "$manager" = openbox ] && [ "$windows_program" != 1 ]; then
  echo "the user drags the main window smaller (Alt and the right button, openbox's resize): it stays as it is"
  read -r ox oy ow oh <<<"$(outer_rect "$main")"
  xdotool mousemove $((ox + ow - 30)) $((oy + oh - 30))
  sleep 0.3
  xdotool keydown alt
  xdotool mousedown 3
  sleep 0.3
  for step in 1 2 3 4 5 6; do  # a hand drags in steps
    xdotool mousemove $((ox + ow - 30 - step * ow / 12)) $((oy + oh - 30 - step * oh / 12))
    sleep 0.1
  done
  xdotool mouseup 3
  xdotool keyup alt
  sleep 1
  expect_fills_work_area "$main" "the main window after the user dragged it smaller"
  focus_window "Web site:" >/dev/null
fi
key Return                  # INPUT
input=$(focus_window "INPUT DATA WITH INDIVIDUAL NUMKEY")
expect_fills_work_area "$input" "the input window"
leave_window "INPUT DATA WITH INDIVIDUAL NUMKEY"
sleep 0.5
focus_window "Web site:" >/dev/null
key Tab Return              # INPUT -> AMEND
amend=$(focus_window "AMEND DATA WITH NUMKEY")
expect_fills_work_area "$amend" "the amend window"
leave_window "AMEND DATA WITH NUMKEY"
sleep 0.5
focus_window "Web site:" >/dev/null
expect_fills_work_area "$main" "the main window after the modal windows"

echo "compact mode shows the INTERNET panel alone"
key Tab Return              # AMEND -> CHECK
typ "$numkey"; key Return Return
key Return                  # INTERNET, which has the focus after SHOW
key F3
expect_panel_only "$main" "COPY WEB(F3)"
key F6
expect_fills_work_area "$main" "the main window after CLOSE(F6)"
key Return                  # INTERNET again: CLOSE(F6) left the focus there
key F2
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
[ -s "$work/opened" ] || fail "WEBSITE(F2) did not reach the browser"
expect_panel_only "$main" "WEBSITE(F2)"

if [ "$manager" = openbox ]; then
  echo "T keeps the compact window above another window; B sends it below"
  compact=$(outer_rect "$main")
  read -r cx cy _ _ <<<"$compact"
  xmessage -name kvxother -title kvxother -geometry "500x300+$cx+$cy" "another program" &
  other=$(wait_for_window kvxother 20)
  [ -n "$other" ] || fail "the other window did not appear"
  xdotool windowactivate --sync "$main" 2>/dev/null; sleep 0.5
  key F8                    # T
  xdotool windowactivate --sync "$other" 2>/dev/null; sleep 0.5
  expect_stacked above "$main" "$other" "after T and a click into another program"
  [ "$(outer_rect "$main")" = "$compact" ] || fail "coming back from another program changed the compact window"
  xdotool windowactivate --sync "$main" 2>/dev/null; sleep 0.5
  [ "$(outer_rect "$main")" = "$compact" ] || fail "coming back to the program re-ran its activation"
  key F9                    # B
  # Wine passes on only a raise of a Windows program's window to the top, never
  # a lowering ("most window managers don't get it right", its source says), so
  # under Wine what B shows on the X server is T undone.
  if [ "$windows_program" = 1 ]; then
    for _ in $(seq 30); do xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || break; sleep 0.1; done
    ! xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "B left the window kept on top"
  else
    expect_stacked below "$main" "$other" "after B"
  fi
fi

end_with_f7
