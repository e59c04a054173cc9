# shellcheck shell=bash
# Shared set-up of the smoke runs: a private Xvfb display, a private tmux
# server whose pane is the program's terminal, and clean-up on every exit.
# Sourced by the smoke scripts; they exit 77 (skipped) when a tool is missing.

set -euo pipefail

SMOKE_WORK=$(mktemp -d "${TMPDIR:-/tmp}/wals-smoke.XXXXXX")
SMOKE_TMUX="wals-smoke-$$"
XVFB_PID=""
# Sanitizer builds: X and GL libraries keep memory to the end; leaks are
# checked by the unit tests, not here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

smoke_cleanup() {
    tmux -L "$SMOKE_TMUX" kill-server 2>/dev/null || true
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
    if [ -z "${SMOKE_KEEP:-}" ]; then rm -rf "$SMOKE_WORK"; else echo "kept $SMOKE_WORK"; fi
}
trap smoke_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$SMOKE_WORK/pane.txt" ]; then echo "--- terminal:" >&2; cat "$SMOKE_WORK/pane.txt" >&2; fi
    exit 1
}

need() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed" >&2
            exit 77
        fi
    done
}

# Starts Xvfb on a free display number and exports DISPLAY.
start_xvfb() {
    need Xvfb
    local dfile="$SMOKE_WORK/display"
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dfile" 2>"$SMOKE_WORK/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do
        if [ -s "$dfile" ]; then
            DISPLAY=":$(head -n1 "$dfile")"
            export DISPLAY
            unset WAYLAND_DISPLAY SDL_VIDEODRIVER
            return 0
        fi
        sleep 0.05
    done
    echo "SKIP: Xvfb could not start: $(cat "$SMOKE_WORK/xvfb.log")" >&2
    exit 77
}

# Runs a command line in a fresh tmux pane (the program's terminal).
start_in_tmux() {
    need tmux
    tmux -L "$SMOKE_TMUX" -f /dev/null new-session -d -s smoke -x 120 -y 30 "$1"
}

# Starts a command line in a fresh tmux pane as the program's terminal, noting
# the terminal's settings before and after it (stty.before, stty.after) and its
# exit status (status). The pane stays open afterwards, for its text.
start_program() {
    rm -f status stty.before stty.after
    cat >run.sh <<RUN
stty -g >stty.before
$1
echo \$? >status
stty -g >stty.after
RUN
    start_in_tmux "bash run.sh; sleep 60"
}

# Waits at most $2 seconds (default 10) for the program's end; fails unless it
# ended with status $1 and left the terminal's settings as they were.
expect_end() {
    wait_for_file status "${2:-10}"
    [ "$(cat status)" = "$1" ] || fail "exit status $(cat status), expected $1"
    wait_for_file stty.after 5
    cmp -s stty.before stty.after ||
        fail "terminal settings changed: $(cat stty.before) -> $(cat stty.after)"
}

pane() {
    tmux -L "$SMOKE_TMUX" capture-pane -p -t smoke 2>/dev/null >"$SMOKE_WORK/pane.txt" || true
    cat "$SMOKE_WORK/pane.txt"
}

# Waits until the pane shows a text (at most $2 seconds, default 20).
wait_for_text() {
    local limit=$(( ${2:-20} * 20 ))
    for _ in $(seq "$limit"); do
        if pane | grep -qF -- "$1"; then return 0; fi
        sleep 0.05
    done
    fail "no \"$1\" on the terminal"
}

# Waits until a file exists and is not empty (at most $2 seconds, default 20).
wait_for_file() {
    local limit=$(( ${2:-20} * 20 ))
    for _ in $(seq "$limit"); do
        if [ -s "$1" ]; then return 0; fi
        sleep 0.05
    done
    fail "$1 did not appear"
}

send_keys() {
    tmux -L "$SMOKE_TMUX" send-keys -t smoke "$@"
}

# Id of the visible window whose title matches $1 (waits at most $2 seconds).
find_window() {
    need xdotool
    timeout "${2:-20}" xdotool search --sync --onlyvisible --name "$1" | head -n1
}

# Colour of one pixel of an image as RRGGBB, e.g. 0000AA.
pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}
