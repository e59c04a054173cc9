#!/bin/bash
# The window taken away by another program while the program waits for a key
# in it: destroyed outright, or its connection to the display cut. Either way
# the program ends with status 1, one line of its own on the terminal (not
# glued to the last prompt, and no X protocol dump), and the terminal's
# settings as they were.
# Usage: window_lost.sh WALSCHAERTS WM_CLOSE
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
wm_close=$(realpath "$2")
need tmux xdotool
start_xvfb
cd "$SMOKE_WORK" || exit 1
for case in "--destroy|walschaerts: the window is gone (BadWindow" \
            "--kill|walschaerts: the connection to the display is lost"; do
    how=${case%%|*}
    line=${case#*|}
    tmux -L "$SMOKE_TMUX" kill-server 2>/dev/null || true
    start_program "'$bin'"
    wait_for_text "any key to continue"
    send_keys x
    wait_for_text "default values will be used"
    send_keys x
    win=$(find_window '^walschaerts$') || fail "no window"
    sleep 0.3
    "$wm_close" "$how" "$win"
    expect_end 1
    pane >/dev/null
    grep -q '^any key to continue *$' "$SMOKE_WORK/pane.txt" || fail "$how: prompt not on its own line"
    [ "$(grep -c "^$line" "$SMOKE_WORK/pane.txt")" = 1 ] || fail "$how: no line \"$line\""
    ! grep -qi 'X error\|X connection\|major opcode' "$SMOKE_WORK/pane.txt" ||
        fail "$how: X protocol dump"
done
echo "ok: window destroyed or cut off: status 1, one line, terminal restored"
