#!/bin/bash
# walschaerts-studio in a real window (Xvfb): the window appears with its
# title, F12 writes a PNG of the window's size, Ctrl+Q ends it with status 0
# and --state-out is written.
# Usage: studio_run.sh PATH_TO_walschaerts-studio
set -euo pipefail
studio=$(realpath "$1")
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/../smoke/lib.sh"
need xdotool identify
start_xvfb
cd "$SMOKE_WORK"
"$studio" --state-out state.json >out.txt 2>err.txt &
pid=$!
for _ in $(seq 200); do
    grep -q 'ready' out.txt 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the studio ended before its window: $(cat err.txt)"
    sleep 0.05
done
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^walschaerts studio - ' | head -n1)
[ -n "$wid" ] || fail "no window titled 'walschaerts studio - ...'"
title=$(xdotool getwindowname "$wid")
[ "$title" = "walschaerts studio - De_Glehn_compound" ] || fail "title: $title"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
# the toolkit takes the focus a moment after the server gives it; keys before that are lost
sleep 0.5
read -r w h < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
xdotool key Right Right F12
for _ in $(seq 100); do [ -s studio-001.png ] && break; sleep 0.05; done
[ -s studio-001.png ] || fail "F12 wrote no studio-001.png"
size=$(identify -format '%wx%h' studio-001.png)
[ "$size" = "${w}x${h}" ] || fail "screenshot is $size, the window ${w}x${h}"
xdotool key ctrl+q
status=0
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "Ctrl+Q ended the studio with status $status: $(cat err.txt)"
[ -s state.json ] || fail "no state written"
grep -q '"angle": 1.0,' state.json || fail "the state's angle is not 1 after Right Right: $(head -c 400 state.json)"
grep -q '"modified": false' state.json || fail "no modified in the state"
echo "ok: window ${w}x${h}, screenshot $size, state written"
