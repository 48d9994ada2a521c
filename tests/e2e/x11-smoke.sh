#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X11 backend's smoke tests (a GoogleTest program) on a real display: on
# a bare Xvfb, then under openbox with a compositor. Each run must pass with
# no test skipped.
# Usage: x11-smoke.sh PATH/TO/x11-smoke-tests
source "$(dirname "$0")/lib.sh"
tests=$1

# run_smoke NAME DESCRIPTION: runs the whole program once and checks its report.
run_smoke() {
    "$tests" --gtest_brief=1 >"$E2E_DIR/$1.out" 2>&1
    local status=$?
    e2e_expect_eq "$2: the smoke tests pass" "$status" 0
    [ "$status" -eq 0 ] || cat "$E2E_DIR/$1.out"
    e2e_check "$2: none skipped" bash -c '! grep -q "SKIPPED" "$1"' _ "$E2E_DIR/$1.out"
    e2e_check "$2: some ran" grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$E2E_DIR/$1.out"
}

e2e_begin "X11 smoke tests"
e2e_start_xvfb || e2e_finish
run_smoke bare "bare X server"

e2e_start_openbox || e2e_finish
e2e_start_compositor || e2e_finish
run_smoke managed "openbox and a compositor"

e2e_finish
