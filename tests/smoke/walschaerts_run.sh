#!/bin/bash
# The whole program in a real window, as a user runs it: the title screen and
# the loco choice in a terminal (delete one of three locos, load another),
# then in the window an edit of two fields, a save under a new title, two
# ovals, F12 and the end. Checks the exit status, the terminal's settings, the
# data file record by record and the saved screen against the stored one.
# Usage: walschaerts_run.sh WALSCHAERTS GOLDEN_PNG
# shellcheck source=tests/smoke/lib.sh
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
golden=$(realpath "$2")
need tmux xdotool convert compare
start_xvfb
cd "$SMOKE_WORK" || exit 1

# A record of the default loco under a title, with its pk and port width.
record() {
    printf '%s\n-1\n348.000000\n%s.000000\n1390.000000\n1160.000000\n1120.000000\n' "$1" "$2"
    printf '400.000000\n390.000000\n320.000000\n2200.000000\n0.000000\n260.000000\n'
    printf '90.000000\n%s.000000\n27.000000\n75.000000\n775.000000\n500.000000\n' "$3"
    printf '370.000000\n680.000000\n280.000000\n1313.182800\n'
}
{ record Alpha 1300 60; record Bravo 1310 60; record Charlie 1320 60; } >vorndata
{ record Bravo 1310 60; record Charlie 1320 60; record NewLoco 1300 62; } >expected

start_program "'$bin'"
wait_for_text "any key to continue"
send_keys x
wait_for_text "select loco"
send_keys 1 Enter
wait_for_text "Load or Delete?"
send_keys d
wait_for_text "2 Charlie"
send_keys 2 Enter
sleep 0.3
send_keys l
find_window '^walschaerts$' >/dev/null || fail "no window"
# Fields discard keys typed before they start: type at a person's pace.
fields=(Return Return Return 1 3 0 0 Return Return Return Return Return Return Return
        6 2 Return Return Return Return Return Return Return Return Return Return Return
        Return)
xdotool key --delay 150 y "${fields[@]}" n y N e w L o c o Return \
    o 1 0 Return minus 2 0 Return 9 9 Return F12 q
expect_end 0 30
cmp -s vorndata expected || fail "data file: $(diff vorndata expected)"
[ -s screen-001.png ] || fail "F12 saved no screen"
for col in 63 114 165 216 267 318 369 420 471 522 573; do
    red=$(convert screen-001.png -crop "1x193+$col+47" txt:- | grep -c AA0000 || true)
    [ "$red" -gt 100 ] || fail "grid column $col has $red red pixels"
done
diff_px=$(compare -metric AE screen-001.png "$golden" null: 2>&1 || true)
[ "$diff_px" = 0 ] || { cp screen-001.png "${TMPDIR:-/tmp}/walschaerts_run.actual.png";
    fail "saved screen differs from $golden in $diff_px pixels"; }
echo "ok: loco deleted and loaded, two fields edited and saved, two ovals, screen as stored"
