#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs bench-x11 on a private Xvfb (1024x768x24): everything without a
# compositor, then the overlay updates again with xcompmgr compositing them.
# Usage: bench/x11.sh BUILD_DIR [more Google Benchmark options]
set -uo pipefail
build=$1
bench="$build/bin/bench-x11"
if [ ! -x "$bench" ]; then
    echo "bench-x11 is not built in $build; skipped"
    exit 0
fi
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_begin "bench-x11 under Xvfb"
e2e_start_xvfb || exit 1
echo "-- no window manager, no compositor"
"$bench" --benchmark_counters_tabular=true "${@:2}"
e2e_start_openbox || exit 1
e2e_start_compositor || exit 1
echo "-- openbox and xcompmgr"
"$bench" --benchmark_counters_tabular=true --benchmark_filter='RoundTrip|PresentOverlay' "${@:2}"
