#!/bin/sh
# Runs the pointer probe in a real, scaled window on a virtual X display, moves
# the pointer with xdotool inside and outside the trapped box, and checks the
# 640 x 480 positions read back. Exit 77 (skipped) only when no X server starts.
probe="$1"
# Sanitizer builds: the X and D-Bus libraries keep memory to the end; leaks are
# checked by the unit tests, not here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if [ -z "$DISPLAY_READY" ]; then
    command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: xvfb-run is not installed"; exit 77; }
    command -v xdotool >/dev/null 2>&1 || { echo "SKIP: xdotool is not installed"; exit 77; }
    marker=$(mktemp)
    rm -f "$marker"
    DISPLAY_READY="$marker" xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
    status=$?
    if [ ! -e "$marker" ]; then
        echo "SKIP: Xvfb could not start (xvfb-run status $status)"
        exit 77
    fi
    rm -f "$marker"
    exit $status
fi
[ -n "$DISPLAY" ] || { echo "SKIP: Xvfb could not start"; exit 77; }
: >"$DISPLAY_READY"

out=$(mktemp)
trap 'kill "$pid" 2>/dev/null; rm -f "$out"' EXIT
"$probe" </dev/null >"$out" 2>&1 &
pid=$!

fail() {
    {
        echo "FAIL: $*"
        echo "--- probe output:"
        cat "$out"
    } >&2
    exit 1
}

# Waits (up to 10 s) for the n-th line of the probe's output that starts with a word.
wait_line() {
    i=0
    while [ "$(grep -c "^$1" "$out")" -lt "$2" ]; do
        i=$((i + 1))
        [ $i -gt 200 ] && fail "no '$1' line number $2"
        kill -0 "$pid" 2>/dev/null || fail "probe ended early"
        sleep 0.05
    done
    grep "^$1" "$out" | sed -n "$2p"
}

wid=$(timeout 10 xdotool search --sync --onlyvisible --name boxprobe | head -n 1)
[ -n "$wid" ] || fail "no window"
line=$(wait_line ready 1) || exit 1
# shellcheck disable=SC2086 # the words of the line become $1 $2 $3
set -- $line
[ "$2 $3" = "160 238" ] || fail "trapped pointer at $2 $3, expected 160 238"

eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $WIDTH x $HEIGHT"

n=0
# Moves to window pixel (wx, wy), asks for a reading, checks it against the expected
# 640 x 480 pixel within a tolerance of one screen pixel.
check() {
    n=$((n + 1))
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.1
    xdotool key --window "$wid" p
    line=$(wait_line pos $n) || exit 1
    # shellcheck disable=SC2086 # the words of the line follow the arguments
    set -- "$@" $line
    echo "moved to window ($1, $2): read $6 $7 (box $8 $9), expected about $3 $4"
    dx=$(($6 - $3))
    dy=$(($7 - $4))
    if [ "${dx#-}" -gt 1 ] || [ "${dy#-}" -gt 1 ]; then
        fail "read $6 $7, expected $3 $4"
    fi
    if [ "$6" -lt 159 ] || [ "$6" -gt 479 ] || [ "$7" -lt 119 ] || [ "$7" -gt 239 ]; then
        fail "pointer read outside the box: $6 $7"
    fi
}

# Inside the box: screen pixel (300, 180) scaled to the window.
check $((300 * WIDTH / 640)) $((180 * HEIGHT / 480)) 300 180
# Outside, top left of the window: held at the box's top-left corner.
check 2 2 159 119
# Outside, bottom right: held at the box's bottom-right corner.
check $((WIDTH - 2)) $((HEIGHT - 2)) 479 239
# Outside to the left only: the row follows, the column is held.
check 2 $((200 * HEIGHT / 480)) 159 200

xdotool key --window "$wid" q
wait "$pid"
status=$?
[ $status -eq 0 ] || fail "probe ended with status $status"
echo "PASS"
