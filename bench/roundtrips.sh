#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The round trips to the X server on the way to the demo's first frame: how
# often the program stops to wait for an answer before its message loop
# first waits for events (each wait of Xlib and xcb for a reply is a poll()
# on the connection alone without a time limit; the loop's own wait watches
# more descriptors, and its looks at the socket between waits, limited to
# no time at all, wait for nothing and are not counted).
# Counted without a settings manager and with one (xsettingsd publishing the
# default density): reading the desktop's settings must not cost a round
# trip of its own, so the two counts are the same.
# Each count is the median of a few runs.
# Usage: bench/roundtrips.sh BUILD_DIR [RUNS]   (3 runs unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
runs=${2:-3}
bench_needs "$build" nimbo-demo -- strace xsettingsd dump_xsettings
bench_start_display "X round trips before the demo's first frame, $runs runs"

# count_round_trips: runs the demo under strace until its window shows, ends
# it, and prints the number of waits for a reply before the loop's first wait.
count_round_trips() {
    local trace=$E2E_DIR/trace
    rm -f "$trace"
    e2e_spawn traced strace -f -e trace=poll -o "$trace" "$build/bin/nimbo-demo"
    local tracer=${E2E_PID_OF[traced]}
    e2e_find_window "$BENCH_DEMO_TITLE" >/dev/null || bench_skip "the demo showed no window under strace"
    sleep 0.5 # for the loop to reach its first wait
    kill -TERM "$(pgrep -P "$tracer")" 2>/dev/null
    wait "$tracer" 2>/dev/null
    awk '/poll\(\[\{fd=[0-9]+, events=POLLIN\}\], 1, -1\)/ { n++ }
         /poll\(\[\{fd=[0-9]+, events=POLLIN\}, \{fd=/ { print n + 0; exit }' "$trace"
}

bare=() managed=()
for ((run = 0; run < runs; run++)); do
    bare+=("$(count_round_trips)")
done
printf 'Xft/DPI 98304\n' >"$E2E_DIR/xsettingsd.conf"
e2e_spawn xsettingsd xsettingsd -c "$E2E_DIR/xsettingsd.conf"
publishes() { dump_xsettings 2>/dev/null | grep -q '^Xft/DPI'; }
e2e_wait_for "xsettingsd to publish" 10 publishes || bench_skip "xsettingsd published nothing"
for ((run = 0; run < runs; run++)); do
    managed+=("$(count_round_trips)")
done

median() { printf '%s\n' "$@" | bench_median; }
echo "round trips before the first frame: $(median "${bare[@]}") without a settings manager," \
    "$(median "${managed[@]}") with one (target: the same, settings cost no round trip)"
