#!/bin/bash
# Ctrl-C and Ctrl-\ while the program waits for a key in raw mode: it says so,
# ends with 128 + the signal's number and leaves the terminal's settings as
# they were.
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
cd "$SMOKE_WORK" || exit 1
for case in "C-c 130" 'C-\ 131'; do
    read -r key status <<<"$case"
    tmux -L "$SMOKE_TMUX" kill-server 2>/dev/null || true
    # A server of its own for each case: the last one may still be going down,
    # and a client that reaches it then is told the server exited.
    SMOKE_TMUX="wals-smoke-$$-$status"
    start_program "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; '$bin'"
    wait_for_text "any key to continue"
    sleep 0.2
    send_keys "$key"
    expect_end "$status"
    wait_for_text "walschaerts: interrupted" 5
done
echo "ok: Ctrl-C and Ctrl-\\ interrupt, status 130 and 131, terminal restored"
