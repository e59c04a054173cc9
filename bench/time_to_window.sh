#!/bin/bash
# Whole-process measure: from launch to the first graphics screen, in a private
# Xvfb display. The title screen's key comes from a pipe, so the time is the
# program's own. Five runs each; prints every run and the median in ms.
# Usage: bench/time_to_window.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/../tests/smoke/lib.sh"
if [ ! -x "$build/bench/window_shown" ]; then
    echo "SKIP: $build/bench/window_shown is not built (it needs the X11 headers)" >&2
    exit 77
fi
start_xvfb
cd "$SMOKE_WORK" || exit 1

now_ms() { date +%s%3N; }

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# Launch to a visible window titled $2, the terminal's keys $3 coming from a
# pipe; if the program ends first, launch to its end. The window is waited for
# by window_shown, which the X server tells of it as it appears; it listens
# before the program starts, so no window is missed.
measure() {
    local bin=$1 title=$2 keys=$3 t0 t1 pid ready done=0 status=0 what=end
    coproc WATCH { exec "$build/bench/window_shown" "$title"; }
    local watch=$WATCH_PID
    read -r ready <&"${WATCH[0]}"
    [ "$ready" = listening ] || { echo "window_shown did not start" >&2; exit 1; }
    t0=$(now_ms)
    printf '%s' "$keys" | "$bin" >/dev/null 2>&1 &
    pid=$!
    wait -n -p done "$watch" "$pid" || status=$?
    t1=$(now_ms)
    if [ "$done" = "$watch" ]; then
        [ "$status" -eq 0 ] || { echo "window_shown failed" >&2; exit 1; }
        what=window
    fi
    kill "$pid" "$watch" 2>/dev/null || true
    wait "$pid" "$watch" 2>/dev/null || true
    echo "$((t1 - t0)) $what"
}

# walschaerts takes two keys before graphics: the title screen's and the one
# after "default values will be used" (no data file here).
for prog in "shell/walschaerts:walschaerts:xx" "examples/keydemo:keydemo:x"; do
    bin=$build/${prog%%:*}
    rest=${prog#*:}
    runs=()
    for _ in 1 2 3 4 5; do runs+=("$(measure "$bin" "${rest%%:*}" "${rest#*:}")"); done
    times=$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | tr '\n' ' ')
    ends=$(printf '%s\n' "${runs[@]}" | cut -d' ' -f2 | sort -u | paste -sd/)
    med=$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | median)
    echo "${prog%%:*}: launch to $ends in ${times}ms; median $med ms"
done
