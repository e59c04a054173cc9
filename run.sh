#!/bin/bash
# Builds walschaerts (installing missing Debian packages first) and starts it in
# the current directory, where it keeps its data file "vorndata".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing
cmake -S "$here" -B "$here/build" -DWALS_BENCH=OFF >/dev/null
cmake --build "$here/build" --target walschaerts -j2
exec "$here/build/shell/walschaerts"
