#!/bin/bash
# Every project include must point down the layers: a folder may include its
# own headers and those of the folders below it, never one above.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
# base/ (header-only constants, such as pi) lies below every layer.
declare -A below=(
    [base]=""
    [platform]="base"
    [ui]="platform base"
    [model]="base"
    [geometry]="model ui platform base"
    [study]="geometry model base"
    [plot]="study geometry model base"
    [display]="study geometry model ui platform base"
    [boxkit]="display study geometry model ui platform base"
    [shell]="boxkit display plot study geometry model ui platform base"
    [report]="shell boxkit display plot study geometry model ui platform base"
    # Beside report: the notch study in-process, and its own gear on a
    # constraint solver, sharing no solving code with geometry/.
    [validation]="study model base"
    [studio]="plot study geometry model base"
)
bad=0
for dir in "${!below[@]}"; do
    [ -d "$root/$dir" ] || continue
    allowed=" $dir ${below[$dir]} "
    while IFS= read -r hit; do
        file=${hit%%:*}
        target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$hit")
        if [[ "$allowed" != *" $target "* ]]; then
            echo "upward include: $hit"
            bad=1
        fi
    done < <(grep -Hn '#include "[a-z]*/' "$root/$dir"/*.h "$root/$dir"/*.cpp 2>/dev/null | sed "s#^$root/##")
done
[ $bad -eq 0 ] && echo "every include points downwards"
exit $bad
