#!/bin/bash
# Builds and runs every benchmark (medians of five repetitions), the window
# ones under a private Xvfb display when there is no display, then the
# start-to-first-window measure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing
cmake -S "$here" -B "$here/build" -DWALS_BENCH=ON >/dev/null
cmake --build "$here/build" -j2
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a -s "-screen 0 1600x1200x24"); fi
for b in "$here"/build/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "${run[@]}" "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
echo "== launch to first graphics screen"
"$here/bench/time_to_window.sh" "$here/build"
