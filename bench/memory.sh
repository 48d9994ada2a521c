#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory (VmHWM of /proc/PID/status) of the running demo once it has
# shown its window, and again after a few clicks whose fades and pulses have
# run their course; the floor program's beside it. Each figure is the median
# of a few runs, after a first start that stores the faces the program found
# (its figures are printed on their own line).
# Usage: bench/memory.sh BUILD_DIR [RUNS]   (3 runs unless given)
set -uo pipefail
source "$(dirname "$0")/whole-process.bash"
build=$1
runs=${2:-3}
bench_needs "$build" nimbo-demo floor-demo -- xdotool
bench_start_display "peak memory of nimbo-demo and floor-demo, $runs runs"

# Client points of five controls of the demo form, one of them in the group box.
clicks=("30 22" "30 38" "30 114" "182 30" "182 62")
settle=1        # seconds for start-up work to end before the first reading
animations=0.5  # seconds for a click's fade (190 ms) and pulse (210 ms) to end

shown=() clicked=() resident=() floor=()
# demo_run: one run of the demo, its figures appended to the arrays.
demo_run() {
    bench_spawn_window demo "$BENCH_DEMO_TITLE" "$build/bin/nimbo-demo"
    sleep "$settle"
    shown+=("$(bench_kib "$BENCH_PID" VmHWM)")
    for point in "${clicks[@]}"; do
        read -r x y <<<"$point"
        xdotool mousemove --window "$BENCH_WID" "$x" "$y" click 1
        sleep "$animations"
    done
    clicked+=("$(bench_kib "$BENCH_PID" VmHWM)")
    resident+=("$(bench_kib "$BENCH_PID" VmRSS)")
    bench_stop demo
}

# The first start finds no stored faces and initialises fontconfig; it also
# stores the faces for every later start, as any first run does. Its figures
# are printed apart from those of the usual start.
demo_run
first_shown=${shown[0]} first_clicked=${clicked[0]}
shown=() clicked=() resident=()
for ((run = 0; run < runs; run++)); do
    demo_run

    bench_spawn_window floor "$BENCH_FLOOR_TITLE" "$build/bin/floor-demo"
    sleep "$settle"
    floor+=("$(bench_kib "$BENCH_PID" VmHWM)")
    bench_stop floor
done

median_mib() { bench_mib "$(printf '%s\n' "$@" | bench_median)"; }
echo "nimbo-demo peak after showing its window: $(median_mib "${shown[@]}") MiB (target: at most 6.5 MiB)"
echo "nimbo-demo peak after ${#clicks[@]} clicks:            $(median_mib "${clicked[@]}") MiB (target: at most 6.5 MiB; resident then $(median_mib "${resident[@]}") MiB)"
echo "nimbo-demo first start, no faces stored: peak after showing $(bench_mib "$first_shown") MiB, after the clicks $(bench_mib "$first_clicked") MiB"
echo "floor-demo peak after showing its window: $(median_mib "${floor[@]}") MiB"
