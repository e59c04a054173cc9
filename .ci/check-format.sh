#!/bin/bash
# Checks that every tracked C++ source and header is formatted as the committed
# .clang-format asks. Lists each file that is not, with the first places that
# differ, and ends non-zero. To format them: clang-format -i FILE...
# CLANG_FORMAT names another binary (default: clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-format: $tool is not installed" >&2
    exit 1
fi
if ! files=$(git ls-files -- '*.cpp' '*.h'); then
    echo "check-format: not a git checkout; the files to check come from git ls-files" >&2
    exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
bad=()
checked=0
while IFS= read -r f; do
    [ -n "$f" ] || continue
    checked=$((checked + 1))
    if ! "$tool" --style=file --dry-run -Werror --ferror-limit=3 "$f" 2>"$log"; then
        bad+=("$f")
        cat "$log" >&2
    fi
done <<<"$files"
if [ ${#bad[@]} -gt 0 ]; then
    echo "check-format: ${#bad[@]} of $checked files are not formatted ($("$tool" --version)):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    echo "format them with: $tool -i ${bad[*]}" >&2
    exit 1
fi
echo "check-format: all $checked files formatted"
