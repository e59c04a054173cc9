#!/bin/bash
# Builds and runs every benchmark (medians of five repetitions), the window
# ones under a private Xvfb display when there is no display, then the
# start-to-first-window measure. Builds in $WALS_BUILD_DIR (default build/ in
# this folder) with the same options as ./run.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${WALS_BUILD_DIR:-$here/build}")
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing
cmake -S "$here" -B "$build" -DWALS_BENCH=ON -DWALS_WERROR=OFF >/dev/null
cmake --build "$build" -j2
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a -s "-screen 0 1600x1200x24"); fi
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "${run[@]}" "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
echo "== launch to first graphics screen"
"$here/bench/time_to_window.sh" "$build"
