#!/bin/bash
# Builds walschaerts (installing missing Debian packages first) and starts it in
# the current directory, where it keeps its data file "vorndata". Builds in
# $WALS_BUILD_DIR (default build/ in this folder) with the options ./bench.sh
# gives it too, so neither rebuilds the other's work.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${WALS_BUILD_DIR:-$here/build}")
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing
cmake -S "$here" -B "$build" -DWALS_BENCH=ON -DWALS_WERROR=OFF >/dev/null
cmake --build "$build" --target walschaerts -j2
exec "$build/shell/walschaerts"
