#!/bin/bash
# The key demo in a real window: typed keys arrive as PC codes, F12 saves the
# screen exactly as drawn and names the file in the window's title for a few
# seconds, the window shows the screen at twice the size, and both ESC and the
# close button end the program with status 0.
# Usage: keydemo_run.sh KEYDEMO WM_CLOSE
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
wm_close=$(realpath "$2")
need tmux xdotool convert compare import
start_xvfb
cd "$SMOKE_WORK" || exit 1

# Starts the demo in a terminal pane, its key codes going to $1.
start_demo() {
    rm -f "$1"
    tmux -L "$SMOKE_TMUX" kill-server 2>/dev/null || true
    start_program "'$bin' keydemo.png >'$1'"
    wait_for_file "$1"
    win=$(find_window '^keydemo$') || fail "no keydemo window"
}


# Run 1: keys, screenshot, what the window shows, close button.
start_demo codes1.txt
xdotool key --delay 50 a Return Left F10 F12
wait_for_file screen-001.png 10
[ "$(find_window '^keydemo - saved screen-001[.]png$' 5)" = "$win" ] ||
    fail "F12's result not in the title: $(xdotool getwindowname "$win")"
sleep 0.2
expected=$'ready\n97\n13\n0\n75\n0\n68'
[ "$(cat codes1.txt)" = "$expected" ] || fail "codes: $(tr '\n' ' ' <codes1.txt)"
[ "$(compare -metric AE screen-001.png keydemo.png null: 2>&1)" = 0 ] ||
    fail "screenshot differs from the framebuffer"
# Known pixels of the figure: background light grey, frame corner blue, diagonal end red.
[ "$(pixel screen-001.png 10 10)" = AAAAAA ] || fail "background $(pixel screen-001.png 10 10)"
[ "$(pixel screen-001.png 100 100)" = 0000AA ] || fail "frame $(pixel screen-001.png 100 100)"
[ "$(pixel screen-001.png 320 140)" = 0000AA ] || fail "circle top $(pixel screen-001.png 320 140)"
[ "$(pixel screen-001.png 539 100)" = AA0000 ] || fail "diagonal $(pixel screen-001.png 539 100)"
# The window itself: each screen pixel shown as a 2 x 2 block.
import -window "$win" window.png
[ "$(convert window.png -format '%w x %h' info:)" = "1280 x 960" ] ||
    fail "window size $(convert window.png -format '%w x %h' info:)"
[ "$(pixel window.png 200 200)" = 0000AA ] || fail "window frame $(pixel window.png 200 200)"
[ "$(pixel window.png 201 201)" = 0000AA ] || fail "window frame $(pixel window.png 201 201)"
[ "$(pixel window.png 20 20)" = AAAAAA ] || fail "window background $(pixel window.png 20 20)"
# A change after the screen was shown reaches the window at the next key wait.
xdotool key x
[ "$(find_window '^keydemo$' 6)" = "$win" ] ||
    fail "title not back: $(xdotool getwindowname "$win")"
for _ in $(seq 100); do
    import -window "$win" window2.png
    [ "$(pixel window2.png 80 80)" = AA0000 ] && break
    sleep 0.05
done
[ "$(pixel window2.png 80 80)" = AA0000 ] || fail "painted square not shown: $(pixel window2.png 80 80)"
"$wm_close" "$win"
expect_end 0

# Run 2: ESC ends it.
start_demo codes2.txt
xdotool key Escape
expect_end 0
[ "$(cat codes2.txt)" = $'ready\n27' ] || fail "codes: $(tr '\n' ' ' <codes2.txt)"
echo "ok: key codes, screenshot, window contents, close button, ESC"
