#!/bin/bash
# Builds everything and runs every test: the normal build, then the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer. Ends non-zero on
# any failure. Missing Debian packages are installed first (as root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${WALS_BUILD_DIR:-$here/build}
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing

echo "== build and test"
cmake -S "$here" -B "$build" -DWALS_BENCH=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$here" -B "$build-asan" -DWALS_SANITIZE=ON -DWALS_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build-asan" -j2
ctest --test-dir "$build-asan" --output-on-failure -j2
echo "== all tests passed"
