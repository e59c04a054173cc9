#!/bin/bash
# The real program without any display: after the title screen and the default
# loco it says why
# graphics cannot start, waits for a key, and ends with status 1, terminal restored.
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
cd "$SMOKE_WORK" || exit 1
start_program "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; '$bin'"
wait_for_text "any key to continue"
send_keys x
wait_for_text "default values will be used"
send_keys x
wait_for_text "Graphics error: no display: DISPLAY is not set"
wait_for_text "Press any key"
sleep 0.3
[ -e status ] && fail "ended without waiting for a key"
send_keys y
expect_end 1
pane | grep -q "input ended" && fail "input ended instead of a key"
echo "ok: graphics error shown, key waited for, status 1, terminal restored"
