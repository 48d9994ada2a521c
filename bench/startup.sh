#!/usr/bin/env bash
# Start-up time: from the start of the process to the first pixels of its
# window on the X server, for nimbo-demo and for floor-demo (plain Xlib,
# fontconfig and FreeType showing the same window with the same captions).
# Both are timed the same way by first-pixels, which watches the screen from
# outside. The runs alternate between the two programs (and which of them
# goes first in a round), after one warm-up run of each that is not counted,
# so that a busy moment of the machine weighs on both alike.
# Usage: bench/startup.sh BUILD_DIR [ROUNDS]   (15 rounds unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
rounds=${2:-15}
bench_needs "$build" nimbo-demo floor-demo first-pixels
bench_start_display "start-up: nimbo-demo against floor-demo, $rounds rounds"

watch="$build/bin/first-pixels"
declare -A first=() mapped=()

# measure NAME: one timed start of the program NAME, its figures appended.
measure() {
    local line
    line=$("$watch" "$build/bin/$1") || {
        echo "  $1: no figure this round"
        return
    }
    mapped[$1]+="$(sed -n 's/.*mapped_ms=\([0-9.]*\).*/\1/p' <<<"$line") "
    first[$1]+="$(sed -n 's/.*first_pixels_ms=\([0-9.]*\).*/\1/p' <<<"$line") "
}

"$watch" "$build/bin/nimbo-demo" >/dev/null
"$watch" "$build/bin/floor-demo" >/dev/null
for ((round = 0; round < rounds; round++)); do
    if ((round % 2 == 0)); then
        measure nimbo-demo
        measure floor-demo
    else
        measure floor-demo
        measure nimbo-demo
    fi
done

for program in nimbo-demo floor-demo; do
    # shellcheck disable=SC2086
    printf '%-11s first pixels: median %6s ms (range %s), window mapped: median %6s ms\n' "$program" \
        "$(printf '%s\n' ${first[$program]} | bench_median)" "$(printf '%s\n' ${first[$program]} | bench_range)" \
        "$(printf '%s\n' ${mapped[$program]} | bench_median)"
done
# shellcheck disable=SC2086
demo=$(printf '%s\n' ${first[nimbo-demo]} | bench_median)
# shellcheck disable=SC2086
floor=$(printf '%s\n' ${first[floor-demo]} | bench_median)
awk -v d="$demo" -v f="$floor" 'BEGIN {
    if (f > 0) printf "ratio nimbo-demo / floor-demo (medians of first pixels): %.2f (target: at most 1.30)\n", d / f
}'
