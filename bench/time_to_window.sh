#!/bin/bash
# Whole-process measure: from launch to the first graphics screen, in a private
# Xvfb display. The title screen's key comes from a pipe, so the time is the
# program's own. Five runs each; prints every run and the median in ms.
# Usage: bench/time_to_window.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/../tests/smoke/lib.sh"
need xdotool
start_xvfb
cd "$SMOKE_WORK" || exit 1

now_ms() { date +%s%3N; }

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# Launch to a visible window titled $2, the terminal's keys $3 coming from a
# pipe; if the program ends first, launch to its end.
measure() {
    local bin=$1 title=$2 keys=$3 t0 t1 pid what=window
    t0=$(now_ms)
    printf '%s' "$keys" | "$bin" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then what=end; break; fi
        sleep 0.002
    done
    t1=$(now_ms)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$((t1 - t0)) $what"
}

# walschaerts takes two keys before graphics: the title screen's and the one
# after "default values will be used" (no data file here).
for prog in "shell/walschaerts:^walschaerts$:xx" "examples/keydemo:^keydemo$:x"; do
    bin=$build/${prog%%:*}
    rest=${prog#*:}
    runs=()
    for _ in 1 2 3 4 5; do runs+=("$(measure "$bin" "${rest%%:*}" "${rest#*:}")"); done
    times=$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | tr '\n' ' ')
    ends=$(printf '%s\n' "${runs[@]}" | cut -d' ' -f2 | sort -u | paste -sd/)
    med=$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | median)
    echo "${prog%%:*}: launch to $ends in ${times}ms; median $med ms"
done
