#!/usr/bin/env bash
# The demo's CPU while the pointer sweeps back and forth over its controls:
# 200 moves 25 ms apart, ten passes across the form at the heights of the
# controls, so hover fades start, run and are cut short all the time. The
# figure covers the sweep and the half second after it in which the last
# fades end. Then a quiet spell shows whether anything still runs once every
# fade has ended. The X server's CPU over the sweep is printed beside it.
# Each figure is the median of a few runs.
# Usage: bench/sweep.sh BUILD_DIR [RUNS]   (3 runs unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
runs=${2:-3}
bench_needs "$build" nimbo-demo -- xdotool
bench_start_display "nimbo-demo CPU under a pointer sweep, $runs runs"

settle=1       # seconds for start-up work to end
tail=0.5       # seconds after the last move for the last fade (190 ms) to end
quiet=2        # seconds of the quiet spell after it
rows=(22 30 38 54 62 98 114 130 22 38) # client y of the passes, through the controls
steps=20                               # moves per pass
xvfb=${E2E_PID_OF[xvfb]}

# The whole sweep as one xdotool command chain, so no process start sits
# between two moves.
sweep=()
for ((pass = 0; pass < ${#rows[@]}; pass++)); do
    for ((step = 0; step < steps; step++)); do
        if ((pass % 2 == 0)); then x=$((10 + step * 14)); else x=$((10 + (steps - 1 - step) * 14)); fi
        sweep+=(mousemove --window WINDOW "$x" "${rows[pass]}" sleep 0.025)
    done
done

cpu=() ticks=() server=() seconds=() after=()
for ((run = 0; run < runs; run++)); do
    bench_spawn_window demo "$BENCH_DEMO_TITLE" "$build/bin/nimbo-demo"
    sleep "$settle"
    xdotool mousemove --window "$BENCH_WID" 150 150
    sleep 0.3
    ns=$(bench_cpu_ns "$BENCH_PID")
    tk=$(bench_cpu_ticks "$BENCH_PID")
    xns=$(bench_cpu_ns "$xvfb")
    start=$(date +%s%N)
    xdotool "${sweep[@]//WINDOW/$BENCH_WID}"
    seconds+=("$(awk -v n="$(($(date +%s%N) - start))" 'BEGIN { printf "%.2f", n / 1e9 }')")
    sleep "$tail"
    cpu+=("$(bench_ms "$(($(bench_cpu_ns "$BENCH_PID") - ns))")")
    ticks+=("$(($(bench_cpu_ticks "$BENCH_PID") - tk))")
    server+=("$(bench_ms "$(($(bench_cpu_ns "$xvfb") - xns))")")
    ns=$(bench_cpu_ns "$BENCH_PID")
    sleep "$quiet"
    after+=("$(bench_ms "$(($(bench_cpu_ns "$BENCH_PID") - ns))")")
    bench_stop demo
done

median() { printf '%s\n' "$@" | bench_median; }
echo "sweep of $((${#rows[@]} * steps)) moves took $(median "${seconds[@]}") s (25 ms apart)"
echo "nimbo-demo CPU over the sweep: $(median "${cpu[@]}") ms ($(median "${ticks[@]}") ticks; range $(printf '%s\n' "${cpu[@]}" | bench_range) ms) (target: under 60 ms)"
echo "Xvfb CPU over the same time:   $(median "${server[@]}") ms"
echo "nimbo-demo CPU in the ${quiet} s after every fade ended: $(median "${after[@]}") ms (target: 0)"
