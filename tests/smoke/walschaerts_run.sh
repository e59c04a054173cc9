#!/bin/bash
# Smoke run of the real program in a real window: title screen in a terminal,
# a key, the window, the end. Checks the exit status and that the terminal's
# settings are the same afterwards.
# Usage: walschaerts_run.sh WALSCHAERTS [TERMINAL_KEY...] [--window XDOTOOL_KEY...]
# After the title screen's key, each TERMINAL_KEY (tmux send-keys names) is
# typed in the terminal, 0.3 s apart; once the window is there, the
# XDOTOOL_KEYs are typed into it. With neither, the program must end by itself.
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
shift
term_keys=()
while [ $# -gt 0 ] && [ "$1" != --window ]; do
    term_keys+=("$1")
    shift
done
[ $# -gt 0 ] && shift
need tmux xdotool
start_xvfb
cd "$SMOKE_WORK" || exit 1
cat >run.sh <<RUN
stty -g >stty.before
"$bin"
echo \$? >status
stty -g >stty.after
RUN
start_in_tmux "bash run.sh"
wait_for_text "any key to continue"
send_keys x
for k in "${term_keys[@]}"; do
    sleep 0.3
    send_keys "$k"
done
if [ $# -gt 0 ]; then
    find_window '^walschaerts$' >/dev/null || fail "no window"
    xdotool key --delay 50 "$@"
fi
wait_for_file status 30
[ "$(cat status)" = 0 ] || fail "exit status $(cat status), expected 0"
wait_for_file stty.after 5
cmp -s stty.before stty.after || fail "terminal settings changed: $(cat stty.before) -> $(cat stty.after)"
pane | grep -q "Graphics error" && fail "graphics did not start"
echo "ok: title screen, window, status 0, terminal restored"
