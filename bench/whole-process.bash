# SPDX-License-Identifier: MIT
# Helpers of the whole-process measurements (bench/*.sh): a private Xvfb from
# the end-to-end harness, the demo and the floor program started on it and
# found by their titles, and readings of a process's CPU time, wake-ups and
# memory from /proc. Sourced by those scripts, never run on its own (the
# benchmark runner runs only bench/*.sh).
#
# No window manager runs: each program places its own window, so the demo and
# the floor are treated alike and nothing else competes for the two cores.

source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib.sh"

BENCH_DEMO_TITLE='^TNimboCheck Example$'
BENCH_FLOOR_TITLE='^TNimboCheck Example \(floor\)$'

# bench_skip MESSAGE: says why the measurement cannot run here and ends the
# script successfully, since a missing tool is not a slow program.
bench_skip() {
    echo "$(basename "$0"): $1; skipped"
    exit 0
}

# bench_needs BUILD_DIR PROGRAM... -- TOOL...: skips unless every program is
# built in BUILD_DIR/bin and every tool is installed.
bench_needs() {
    local build=$1
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        [ -x "$build/bin/$1" ] || bench_skip "$1 is not built in $build"
        shift
    done
    [ $# -gt 0 ] && shift
    local tool
    for tool in Xvfb xdpyinfo "$@"; do
        command -v "$tool" >/dev/null 2>&1 || bench_skip "$tool is not installed"
    done
}

# bench_start_display TITLE: a private Xvfb with a black root, as DISPLAY.
bench_start_display() {
    e2e_begin "$1"
    e2e_start_xvfb 1024x768x24 -br || bench_skip "Xvfb did not start"
}

# bench_spawn_window NAME TITLE_REGEX COMMAND...: starts a program and waits
# for its window; sets BENCH_PID and BENCH_WID.
bench_spawn_window() {
    local name=$1 title=$2
    shift 2
    e2e_spawn "$name" "$@"
    BENCH_PID=${E2E_PID_OF[$name]}
    e2e_find_window "$title" || bench_skip "$name showed no window (see $E2E_DIR/$name.err)"
    BENCH_WID=$E2E_WID
}

# bench_stop NAME: ends a program this script started and waits for it.
bench_stop() {
    local pid=${E2E_PID_OF[$1]}
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

# bench_cpu_ns PID: CPU time the process has used, in nanoseconds (the
# scheduler's own account, far finer than the clock ticks of /proc/PID/stat).
bench_cpu_ns() {
    local run _
    read -r run _ <"/proc/$1/schedstat"
    echo "$run"
}

# bench_cpu_split PID: "utime stime", user and system time in clock ticks.
bench_cpu_split() {
    local stat
    stat=$(<"/proc/$1/stat")
    # The fields after the command name, which may hold spaces, start with the state.
    local fields
    read -ra fields <<<"${stat##*) }"
    echo "${fields[11]} ${fields[12]}"
}

# bench_cpu_ticks PID: user plus system time in clock ticks (utime + stime).
bench_cpu_ticks() {
    local user system
    read -r user system <<<"$(bench_cpu_split "$1")"
    echo $((user + system))
}

# bench_wakeups PID: how often the process has been switched out so far.
bench_wakeups() {
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n }' "/proc/$1/status"
}

# bench_kib PID FIELD: a memory figure of /proc/PID/status (VmHWM, VmRSS ...) in KiB.
bench_kib() {
    awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status"
}

# bench_mib KIB: the figure in MiB with one decimal.
bench_mib() {
    awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'
}

# bench_ms NANOSECONDS: milliseconds with one decimal.
bench_ms() {
    awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'
}

# bench_median: the median of the numbers on stdin, one a line.
bench_median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_range: "min .. max" of the numbers on stdin.
bench_range() {
    sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " .. " hi }'
}
