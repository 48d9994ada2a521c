#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo's CPU while the pointer sweeps back and forth over its controls:
# 200 moves 25 ms apart, ten passes across the form at the heights of the
# controls, so hover fades start, run and are cut short all the time. The
# figure covers the sweep and the half second after it in which the last
# fades end. Then a quiet spell shows whether anything still runs once every
# fade has ended. For comparison, the same number of moves along the form's
# bottom edge, where no control is, gives the cost of the pointer events
# alone, and beside it the floor program's (plain Xlib, which only takes each
# move off the connection) for those moves, the least any program pays for
# them on this machine; the X server's CPU over the sweep is printed too.
# The floor program then sweeps over the controls as well, putting on the
# screen what the demo's fades put, as often (bench/floor.c, --fades): on
# this kind of machine a wake-up by a timer costs several times what one by
# a pointer move does, so that sweep is the least the demo's can cost.
# Each figure is the median of a few runs.
# Usage: bench/sweep.sh BUILD_DIR [RUNS]   (3 runs unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
runs=${2:-3}
bench_needs "$build" nimbo-demo floor-demo -- xdotool
bench_start_display "nimbo-demo CPU under a pointer sweep, $runs runs"

settle=1  # seconds for start-up work to end
tail=0.5  # seconds after the last move for the last fade (190 ms) to end
quiet=2   # seconds of the quiet spell after it
steps=20  # moves per pass
xvfb=${E2E_PID_OF[xvfb]}

# path ROW...: one pass per client row, alternately left to right and back,
# as one xdotool command chain, so no process start sits between two moves.
path() {
    local pass step x rows=("$@")
    for ((pass = 0; pass < ${#rows[@]}; pass++)); do
        for ((step = 0; step < steps; step++)); do
            if ((pass % 2 == 0)); then x=$((10 + step * 14)); else x=$((10 + (steps - 1 - step) * 14)); fi
            echo "mousemove --window WINDOW $x ${rows[pass]} sleep 0.025"
        done
    done
}
mapfile -t controls < <(path 22 30 38 54 62 98 114 130 22 38) # through the controls
mapfile -t empty < <(path 157 157 157 157 157 157 157 157 157 157) # below every control

cpu=() user=() system=() server=() seconds=() after=() bare=() floor=() floorsweep=()
wakes=() barewakes=() floorwakes=()

# sweep MOVES...: the demo's CPU (ms) over the moves and the tail after them,
# with the split, the X server's CPU, the duration and the times the program
# went to sleep (each one a wake-up later) kept in the arrays.
sweep() {
    local moves=() line
    for line in "$@"; do
        # shellcheck disable=SC2206
        moves+=(${line//WINDOW/$BENCH_WID})
    done
    local ns user0 system0 user1 system1 xns start wakes0
    ns=$(bench_cpu_ns "$BENCH_PID")
    wakes0=$(bench_wakeups "$BENCH_PID")
    read -r user0 system0 <<<"$(bench_cpu_split "$BENCH_PID")"
    xns=$(bench_cpu_ns "$xvfb")
    start=$(date +%s%N)
    xdotool "${moves[@]}"
    SWEEP_SECONDS=$(awk -v n="$(($(date +%s%N) - start))" 'BEGIN { printf "%.2f", n / 1e9 }')
    sleep "$tail"
    SWEEP_MS=$(bench_ms "$(($(bench_cpu_ns "$BENCH_PID") - ns))")
    read -r user1 system1 <<<"$(bench_cpu_split "$BENCH_PID")"
    SWEEP_USER=$((user1 - user0))
    SWEEP_SYSTEM=$((system1 - system0))
    SWEEP_SERVER=$(bench_ms "$(($(bench_cpu_ns "$xvfb") - xns))")
    SWEEP_WAKES=$(($(bench_wakeups "$BENCH_PID") - wakes0))
}

# sweep_bottom NAME TITLE PROGRAM...: starts the program, rests the pointer
# on the form's bottom edge and sweeps along it; the program keeps running.
sweep_bottom() {
    local name=$1 title=$2
    shift 2
    bench_spawn_window "$name" "$title" "$@"
    sleep "$settle"
    xdotool mousemove --window "$BENCH_WID" 150 157
    sleep 0.3
    sweep "${empty[@]}"
}

for ((run = 0; run < runs; run++)); do
    sweep_bottom demo "$BENCH_DEMO_TITLE" "$build/bin/nimbo-demo"
    bare+=("$SWEEP_MS")
    barewakes+=("$SWEEP_WAKES")
    sweep "${controls[@]}"
    cpu+=("$SWEEP_MS")
    wakes+=("$SWEEP_WAKES")
    user+=("$SWEEP_USER")
    system+=("$SWEEP_SYSTEM")
    server+=("$SWEEP_SERVER")
    seconds+=("$SWEEP_SECONDS")
    ns=$(bench_cpu_ns "$BENCH_PID")
    sleep "$quiet"
    after+=("$(bench_ms "$(($(bench_cpu_ns "$BENCH_PID") - ns))")")
    bench_stop demo
    sweep_bottom floor "$BENCH_FLOOR_TITLE" "$build/bin/floor-demo" --fades
    floor+=("$SWEEP_MS")
    floorwakes+=("$SWEEP_WAKES")
    sweep "${controls[@]}"
    floorsweep+=("$SWEEP_MS")
    bench_stop floor
done

median() { printf '%s\n' "$@" | bench_median; }
echo "sweep of ${#controls[@]} moves took $(median "${seconds[@]}") s (25 ms apart)"
echo "nimbo-demo CPU over the sweep: $(median "${cpu[@]}") ms (range $(printf '%s\n' "${cpu[@]}" | bench_range) ms) (target: at most 20 ms)"
echo "  of which in clock ticks: user $(median "${user[@]}"), system $(median "${system[@]}")"
echo "nimbo-demo CPU for the same moves where no control is: $(median "${bare[@]}") ms (range $(printf '%s\n' "${bare[@]}" | bench_range) ms) (target: at most 8 ms)"
echo "floor-demo CPU for the same moves: $(median "${floor[@]}") ms (range $(printf '%s\n' "${floor[@]}" | bench_range) ms)"
echo "floor-demo CPU over the same sweep, putting what the fades put: $(median "${floorsweep[@]}") ms (range $(printf '%s\n' "${floorsweep[@]}" | bench_range) ms)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
echo "ratio nimbo-demo / floor-demo over the sweep: $(ratio "$(median "${cpu[@]}")" "$(median "${floorsweep[@]}")") (target: at most 1.15)"
echo "ratio nimbo-demo / floor-demo where no control is: $(ratio "$(median "${bare[@]}")" "$(median "${floor[@]}")") (target: at most 1.10)"
# What a wake-up costs: the moves where no control is wake both programs
# once each, so the difference between the two is what the demo does per
# event beyond taking it off the connection.
per_wake() { awk -v ms="$1" -v n="$2" 'BEGIN { if (n > 0) printf "%.1f", ms * 1000 / n; else printf "-" }'; }
echo "wake-ups: nimbo-demo $(median "${wakes[@]}") over the sweep, $(median "${barewakes[@]}") where no control is; floor-demo $(median "${floorwakes[@]}")"
echo "CPU per wake-up where no control is: nimbo-demo $(per_wake "$(median "${bare[@]}")" "$(median "${barewakes[@]}")") us, floor-demo $(per_wake "$(median "${floor[@]}")" "$(median "${floorwakes[@]}")") us"
echo "Xvfb CPU over the sweep: $(median "${server[@]}") ms"
echo "nimbo-demo CPU in the ${quiet} s after every fade ended: $(median "${after[@]}") ms (target: 0)"
