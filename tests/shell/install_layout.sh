#!/bin/bash
# cmake --install puts both programs in bin and the README in the doc folder
# of the prefix, and the installed program runs.
# Usage: install_layout.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d "${TMPDIR:-/tmp}/wals-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/walschaerts bin/walschaerts-report share/doc/walschaerts/README.md; do
    [ -f "$prefix/$f" ] || { echo "FAIL: $f not installed" >&2; exit 1; }
done
for f in bin/walschaerts bin/walschaerts-report; do
    [ -x "$prefix/$f" ] || { echo "FAIL: $f not executable" >&2; exit 1; }
done
"$prefix/bin/walschaerts" --version | grep -q '^walschaerts [0-9]' ||
    { echo "FAIL: installed walschaerts --version" >&2; exit 1; }
"$prefix/bin/walschaerts-report" setting | grep -q '^wmid ' ||
    { echo "FAIL: installed walschaerts-report" >&2; exit 1; }
echo "ok: installed under $prefix: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
