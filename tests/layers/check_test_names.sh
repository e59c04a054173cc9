#!/bin/bash
# Every test's name begins with its folder's name (tests/geometry: Geometry...,
# tests/e2e: E2E...), so that ctest -R '(^|/)Geometry' runs one folder's tests
# and nothing else. Looks at the suite of each TEST, TEST_F and TEST_P in
# tests/*/*.cpp, and at each add_test name in tests/*/CMakeLists.txt.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
bad=0
for dir in "$root"/tests/*/; do
    folder=$(basename "$dir")
    case $folder in
    e2e) word=E2E ;;
    *) word=${folder^} ;;
    esac
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        name=$(sed -E 's/.*(TEST|TEST_F|TEST_P|add_test)\((NAME +)?([A-Za-z0-9_.]+).*/\3/' <<<"${hit#*:*:}")
        if [[ "$name" != "$word"* ]]; then
            echo "test not named after its folder ($word...): ${hit#"$root"/}"
            bad=1
        fi
    done < <(grep -HnE '^\s*(TEST|TEST_F|TEST_P)\(' "$dir"*.cpp 2>/dev/null
        grep -HnE '^\s*add_test\(NAME ' "$dir"CMakeLists.txt 2>/dev/null)
done
[ $bad -eq 0 ] && echo "every test is named after its folder"
exit $bad
