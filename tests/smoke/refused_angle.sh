#!/bin/bash
# In a real window, an oval angle the gear cannot be assembled at: the built-in
# loco (no data file), -40 typed in the oval diagrams. The words stand under the
# table until a key, then a good angle draws its oval and the program ends
# normally. Checks the exit status and two screens saved with F12: the words
# (blue pixels on their two rows), then the oval with those rows clear again.
# Usage: refused_angle.sh WALSCHAERTS
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
need tmux xdotool convert
start_xvfb
cd "$SMOKE_WORK" || exit 1

start_program "'$bin'"
wait_for_text "any key to continue"
send_keys x
wait_for_text "default values will be used"
send_keys x
find_window '^walschaerts$' >/dev/null || fail "no window"
# Fields discard keys typed before they start: type at a person's pace.
xdotool key --delay 150 n o minus 4 0 Return F12 space 1 5 Return 9 9 Return F12 q
expect_end 0 30

blue_rows() { # blue pixels of screen $1 in rows 422 to 443
    convert "$1" -crop 640x22+0+422 txt:- | grep -c 0000AA || true
}
blue_grid() { # blue pixels of screen $1 inside the oval frame
    convert "$1" -crop 513x193+63+47 txt:- | grep -c 0000AA || true
}
[ -s screen-001.png ] && [ -s screen-002.png ] || fail "F12 saved $(ls screen-*.png 2>/dev/null)"
[ "$(blue_rows screen-001.png)" -gt 500 ] || fail "no words under the table for -40"
[ "$(blue_grid screen-001.png)" = 0 ] || fail "something of -40 was drawn"
[ "$(blue_rows screen-002.png)" = 0 ] || fail "the words for -40 were not erased"
[ "$(blue_grid screen-002.png)" -gt 300 ] || fail "no oval for 15"
echo "ok: -40 refused with its words, 15 drawn after it, normal end"
