#!/bin/bash
# Builds walschaerts-studio (installing missing Debian packages first) and
# starts it in the current directory with the arguments given, e.g.
#   ./studio.sh --file vorndata --record 2
# Builds in $WALS_BUILD_DIR (default build/ in this folder), as run.sh does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${WALS_BUILD_DIR:-$here/build}")
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing
cmake -S "$here" -B "$build" -DWALS_BENCH=ON -DWALS_WERROR=OFF >/dev/null
cmake --build "$build" --target walschaerts-studio -j2
exec "$build/studio/walschaerts-studio" "$@"
