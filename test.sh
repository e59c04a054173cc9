#!/bin/bash
# Builds everything and runs every test: the normal build, then the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded
# fuzzing run of the record reader. Ends non-zero on any failure. Missing Debian packages are installed first (as root).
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
echo "== fuzz the record reader and the whole program for a bounded time (libFuzzer, clang)"
cmake -S "$here" -B "$build-fuzz" -DWALS_FUZZ=ON -DWALS_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build-fuzz" --target record_fuzz program_fuzz -j2
corpus=$(mktemp -d)
cp "$here"/tests/fuzz/corpus/* "$corpus"
"$build-fuzz/tests/fuzz/record_fuzz" -max_total_time="${WALS_FUZZ_SECONDS:-30}" "$corpus" 2>&1 | tail -n 3
rm -rf "$corpus"
# The whole program: a data file and typed keys per input (tests/fuzz/program_fuzz.cpp).
corpus=$(mktemp -d)
cp "$here"/tests/fuzz/program_corpus/* "$corpus"
"$build-fuzz/tests/fuzz/program_fuzz" -max_total_time="${WALS_PROGRAM_FUZZ_SECONDS:-60}" \
    -artifact_prefix="$build-fuzz/" "$corpus" 2>&1 | tail -n 3
rm -rf "$corpus"
echo "== all tests passed"
