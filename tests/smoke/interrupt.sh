#!/bin/bash
# Ctrl-C while the program waits for a key in raw mode: it says so, ends with
# status 130 and leaves the terminal's settings as they were.
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
cd "$SMOKE_WORK" || exit 1
start_program "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; '$bin'"
wait_for_text "any key to continue"
sleep 0.2
send_keys C-c
expect_end 130
wait_for_text "walschaerts: interrupted" 5
echo "ok: interrupted, status 130, terminal restored"
