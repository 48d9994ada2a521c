#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up time: from the start of the process to the first pixels of its
# window on the X server, for nimbo-demo and for floor-demo (plain Xlib,
# fontconfig and FreeType showing the same window with the same captions).
# Both are timed the same way by first-pixels, which watches the screen from
# outside and also reads the CPU time each program had used by then. The runs
# alternate between the two programs (and which of them goes first in a
# round), after one warm-up run of each that is not counted, so that a busy
# moment of the machine weighs on both alike. The demo's warm-up run also
# stores the faces it found, as any run does; a first start without them is
# timed separately.
# Usage: bench/startup.sh BUILD_DIR [ROUNDS]   (15 rounds unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
rounds=${2:-15}
bench_needs "$build" nimbo-demo floor-demo first-pixels
bench_start_display "start-up: nimbo-demo against floor-demo, $rounds rounds"

watch="$build/bin/first-pixels"
declare -A first=() mapped=() cpu=()

# field LINE NAME: the value of NAME=... in a line of first-pixels.
field() { sed -n "s/.*$2=\([-0-9.]*\).*/\1/p" <<<"$1"; }

# measure NAME: one timed start of the program NAME, its figures appended.
measure() {
    local line
    line=$("$watch" "$build/bin/$1") || {
        echo "  $1: no figure this round"
        return
    }
    mapped[$1]+="$(field "$line" mapped_ms) "
    first[$1]+="$(field "$line" first_pixels_ms) "
    cpu[$1]+="$(field "$line" cpu_ms) "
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

# The demo's first start: every timed start above takes its faces from the
# store that the warm-up run left in the user's cache folder, as every start
# does once one has run. Seven more starts with an empty cache folder each
# show what a first start costs, fontconfig's initialisation included.
first_start=""
for ((round = 0; round < 7; round++)); do
    empty="$E2E_DIR/cache-$round"
    mkdir -p "$empty"
    line=$(XDG_CACHE_HOME=$empty "$watch" "$build/bin/nimbo-demo") && first_start+="$(field "$line" first_pixels_ms) "
done

# The demo once more on a desktop of 192 dots per inch (the Xft.dpi resource,
# as a desktop without a settings manager gives it): a form twice as large,
# drawn with fonts and glyphs at that size. Seven rounds; the floor program
# has no scaling to compare with.
xrdb -merge <<<'Xft.dpi: 192'
dense=""
for ((round = 0; round < 7; round++)); do
    line=$("$watch" "$build/bin/nimbo-demo") && dense+="$(field "$line" first_pixels_ms) "
done
xrdb -remove

# shellcheck disable=SC2086
median_of() { printf '%s\n' $1 | bench_median; }
for program in nimbo-demo floor-demo; do
    # shellcheck disable=SC2086
    printf '%-11s first pixels: median %6s ms (range %s), window mapped: median %6s ms, CPU until first pixels: median %6s ms\n' \
        "$program" "$(median_of "${first[$program]}")" "$(printf '%s\n' ${first[$program]} | bench_range)" \
        "$(median_of "${mapped[$program]}")" "$(median_of "${cpu[$program]}")"
done
# shellcheck disable=SC2086
printf 'nimbo-demo at 192 dpi first pixels: median %6s ms (range %s), against %s ms at 96 dpi\n' \
    "$(median_of "$dense")" "$(printf '%s\n' $dense | bench_range)" "$(median_of "${first[nimbo-demo]}")"
# shellcheck disable=SC2086
printf 'nimbo-demo first start, no faces stored: first pixels median %6s ms (range %s), ratio to floor-demo %s\n' \
    "$(median_of "$first_start")" "$(printf '%s\n' $first_start | bench_range)" \
    "$(awk -v d="$(median_of "$first_start")" -v f="$(median_of "${first[floor-demo]}")" 'BEGIN { if (f > 0) printf "%.2f", d / f }')"
awk -v d="$(median_of "${first[nimbo-demo]}")" -v f="$(median_of "${first[floor-demo]}")" \
    -v dc="$(median_of "${cpu[nimbo-demo]}")" -v fc="$(median_of "${cpu[floor-demo]}")" 'BEGIN {
    if (f > 0) printf "ratio nimbo-demo / floor-demo, first pixels: %.2f (target: at most 0.75)\n", d / f
    if (fc > 0) printf "ratio nimbo-demo / floor-demo, CPU until first pixels: %.2f\n", dc / fc
}'
