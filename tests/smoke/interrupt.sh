#!/bin/bash
# Ctrl-C while the program waits for a key in raw mode: it says so, ends with
# status 130 and leaves the terminal's settings as they were.
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
cd "$SMOKE_WORK" || exit 1
cat >run.sh <<RUN
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
stty -g >stty.before
"$bin"
echo \$? >status
stty -g >stty.after
RUN
start_in_tmux "bash run.sh; sleep 60"
wait_for_text "any key to continue"
sleep 0.2
send_keys C-c
wait_for_file status 10
[ "$(cat status)" = 130 ] || fail "exit status $(cat status), expected 130"
wait_for_file stty.after 5
cmp -s stty.before stty.after || fail "terminal settings changed"
wait_for_text "walschaerts: interrupted" 5
echo "ok: interrupted, status 130, terminal restored"
