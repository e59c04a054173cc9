#!/bin/bash
# The studio as a whole process, in a private Xvfb display: launch to the first
# painted window (five runs, the median in ms), then a scripted run of
# animation and reverser moves sampling the resident size every second.
# Usage: bench/studio_run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(realpath "${1:-build}")
seconds=${2:-60}
studio=$build/studio/walschaerts-studio
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/../tests/smoke/lib.sh"
need xdotool
[ -x "$studio" ] || { echo "SKIP: $studio is not built" >&2; exit 77; }
[ -x "$build/bench/window_shown" ] || { echo "SKIP: window_shown is not built" >&2; exit 77; }
start_xvfb
cd "$SMOKE_WORK"
now_ms() { date +%s%3N; }

# Launch to the window shown (the X server tells window_shown) and to the
# studio's "ready" line, printed once the first frame is painted.
runs=()
for _ in 1 2 3 4 5; do
    coproc WATCH { exec "$build/bench/window_shown" "walschaerts studio - De_Glehn_compound"; }
    read -r ready <&"${WATCH[0]}"
    [ "$ready" = listening ] || { echo "window_shown did not start" >&2; exit 1; }
    t0=$(now_ms)
    "$studio" >out.txt 2>/dev/null &
    pid=$!
    wait "$WATCH_PID"
    t1=$(now_ms)
    until grep -q ready out.txt; do sleep 0.005; done
    t2=$(now_ms)
    runs+=("$((t1 - t0)) $((t2 - t0))")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
printf '%s\n' "${runs[@]}" | awk '{print "launch: window shown " $1 " ms, painted and ready " $2 " ms"}'
printf '%s\n' "${runs[@]}" | sort -n -k2 | awk '{v[NR]=$2} END {print "launch to painted window, median: " v[3] " ms"}'

# Animation on, the reverser swept to and fro through notches and steps.
"$studio" >out.txt 2>/dev/null &
pid=$!
until grep -q ready out.txt; do sleep 0.01; done
wid=$(xdotool search --sync --onlyvisible --name 'walschaerts studio' | head -n1)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 0.5
xdotool key space
end=$(($(date +%s) + seconds))
n=0
while [ "$(date +%s)" -lt "$end" ]; do
    case $((n % 4)) in
    0) xdotool key --delay 20 Right Right Right Right Right Right ;;
    1) xdotool key --delay 20 Prior Prior Prior shift+Left shift+Left ;;
    2) xdotool key --delay 20 Left Left Left Left Left Left Left Left ;;
    3) xdotool key --delay 20 Next Next Home ;;
    esac
    n=$((n + 1))
    echo "$(date +%s) $(awk '/VmRSS/{print $2}' /proc/$pid/status)" >>rss.txt
    sleep 1
done
hwm=$(awk '/VmHWM/{print $2}' /proc/$pid/status)
xdotool key ctrl+q
wait "$pid"
awk 'NR==1{f=$2} {l=$2} END {print "resident: first sample " f/1024 " MB, last " l/1024 " MB"}' rss.txt
echo "peak resident (VmHWM) over ${seconds} s: $((hwm / 1024)) MB"
