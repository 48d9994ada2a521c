#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU time the demo uses while nobody touches it: over a quiet spell after
# start-up, and over one after a click once the click's fade and pulse have
# ended. Both should be nothing at all: no ticks, and no wake-ups.
# Usage: bench/idle.sh BUILD_DIR [SECONDS]   (5 seconds unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
quiet=${2:-5}
bench_needs "$build" nimbo-demo -- xdotool
bench_start_display "idle CPU of nimbo-demo over ${quiet} s"

settle=1        # seconds for start-up work to end
animations=0.5  # seconds for a click's fade (190 ms) and pulse (210 ms) to end

# report WHAT: CPU and wake-ups of the demo over the next quiet spell.
report() {
    local ticks ns wakeups
    ticks=$(bench_cpu_ticks "$BENCH_PID")
    ns=$(bench_cpu_ns "$BENCH_PID")
    wakeups=$(bench_wakeups "$BENCH_PID")
    sleep "$quiet"
    ticks=$(($(bench_cpu_ticks "$BENCH_PID") - ticks))
    ns=$(($(bench_cpu_ns "$BENCH_PID") - ns))
    wakeups=$(($(bench_wakeups "$BENCH_PID") - wakeups))
    echo "nimbo-demo idle $1: $ticks ticks (utime+stime), $(bench_ms "$ns") ms CPU, $wakeups wake-ups over ${quiet} s (target: 0 ticks)"
}

bench_spawn_window demo "$BENCH_DEMO_TITLE" "$build/bin/nimbo-demo"
sleep "$settle"
echo "nimbo-demo start-up used $(bench_cpu_ticks "$BENCH_PID") ticks, $(bench_ms "$(bench_cpu_ns "$BENCH_PID")") ms CPU"
report "after start-up"
xdotool mousemove --window "$BENCH_WID" 30 22 click 1
sleep "$animations"
report "after a click's animations"
bench_stop demo
