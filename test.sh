#!/bin/bash
# Checks the formatting, then builds everything with warnings as errors and runs
# every test: the normal build, then the same suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer, then a bounded fuzzing run of the record reader
# and of the whole program. Ends non-zero on any failure. Missing Debian packages
# are installed first (as root).
# Build directories: $WALS_BUILD_DIR-test, -asan and -fuzz (WALS_BUILD_DIR
# defaults to build/ in this folder; ./run.sh and ./bench.sh use it as it is).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=$(realpath -m "${WALS_BUILD_DIR:-$here/build}")
# shellcheck source=.ci/deps.sh
source "$here/.ci/deps.sh"
wals_install_missing

echo "== formatting"
"$here/.ci/check-format.sh"

echo "== build and test"
cmake -S "$here" -B "$base-test" -DWALS_BENCH=ON -DWALS_WERROR=ON
cmake --build "$base-test" -j2
ctest --test-dir "$base-test" --output-on-failure -j2

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$here" -B "$base-asan" -DWALS_SANITIZE=ON -DWALS_BENCH=OFF -DWALS_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Debug
cmake --build "$base-asan" -j2
ctest --test-dir "$base-asan" --output-on-failure -j2

echo "== fuzz the record reader and the whole program for a bounded time (libFuzzer, clang)"
fuzz=$base-fuzz
cmake -S "$here" -B "$fuzz" -DWALS_FUZZ=ON -DWALS_BENCH=OFF -DWALS_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$fuzz" --target record_fuzz program_fuzz -j2
corpora=$(mktemp -d)
trap 'rm -rf "$corpora"' EXIT

# run_fuzzer NAME SEEDS SECONDS: runs tests/fuzz/NAME on a copy of the seeds.
# Its whole output goes to $fuzz/NAME.log; a failing input is kept beside it as
# $fuzz/NAME-crash-... (or -leak-, -timeout-...). On success the log's last
# lines are shown, on failure all of it.
run_fuzzer() {
    local name=$1 seeds=$2 seconds=$3 log=$fuzz/$1.log
    mkdir "$corpora/$name"
    cp "$seeds"/* "$corpora/$name"
    if "$fuzz/tests/fuzz/$name" -max_total_time="$seconds" -artifact_prefix="$fuzz/$name-" \
        "$corpora/$name" >"$log" 2>&1; then
        tail -n 3 "$log"
    else
        cat "$log"
        echo "FAIL: $name (log: $log; failing input: $fuzz/$name-*)" >&2
        return 1
    fi
}
run_fuzzer record_fuzz "$here/tests/fuzz/corpus" "${WALS_FUZZ_SECONDS:-30}"
# The whole program: a data file and typed keys per input (tests/fuzz/program_fuzz.cpp).
run_fuzzer program_fuzz "$here/tests/fuzz/program_corpus" "${WALS_PROGRAM_FUZZ_SECONDS:-60}"
echo "== all tests passed"
