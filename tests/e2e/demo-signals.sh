#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Ending the demo by a signal, under openbox. SIGTERM (the desktop session
# ends), SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal goes) each
# close the program as its close button would, with its form up and with its
# error box up over the form (or, at start-up, alone), and the program ends
# with 0, writes nothing to the terminal and leaves no window behind. A
# second signal while it closes ends it at once. The error box over the form
# is a dialog of the form's: transient for it, and kept above it.
# Usage: demo-signals.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# start NAME PROGRAM: starts a build of the demo as a terminal starts it,
# with the three signals at their default actions. A script's background job
# starts with SIGINT ignored, and the program rightly leaves an ignored
# signal alone (as it leaves SIGHUP under nohup).
start() {
    e2e_spawn "$1" env --default-signal=TERM,INT,HUP "$DEMO_BIN/$2"
}

# find_form / find_box: wait for the window; its id in FORM or BOX.
find_form() {
    demo_find_window --name "^$DEMO_TITLE\$" || return 1
    FORM=$DEMO_FOUND
}
find_box() {
    demo_find_window --class '^NimboMessageBox$' || return 1
    BOX=$DEMO_FOUND
}

# no_window_of PROGRAM: the X server holds no window whose instance name
# (the first word of WM_CLASS) is the program's.
no_window_of() { ! xwininfo -root -tree 2>/dev/null | grep -qF "(\"$1\" "; }

# expect_clean_end NAME PROGRAM CASE: the program ends with 0, has said
# nothing on the terminal, and no window of it is left.
expect_clean_end() {
    e2e_expect_exit "$1" 0 "$3: the program ends with 0" 10
    e2e_expect_eq "$3: nothing on the terminal" "$(demo_terminal "$1")" ""
    e2e_wait_for "$3: every window of the program to go" 5 no_window_of "$2" &&
        e2e_pass "$3: no window of the program is left"
}

with_form_up() {
    local signal=$1 name=form-$1
    start "$name" nimbo-demo
    find_form || return
    kill -s "$signal" "${E2E_PID_OF[$name]}"
    expect_clean_end "$name" nimbo-demo "SIG$signal with the form up"
}

# The box's loop takes the signal: the box closes, then the form.
with_error_box_up() {
    local signal=$1 name=box-$1
    start "$name" e2e-demo-error
    find_form && find_box || return
    kill -s "$signal" "${E2E_PID_OF[$name]}"
    expect_clean_end "$name" e2e-demo-error "SIG$signal with the error box up"
}

# An error at start-up shows its box with no form: the box closes, and
# with nothing left the program ends.
with_startup_box_up() {
    local name=startup
    start "$name" e2e-demo-throw
    find_box || return
    kill -s TERM "${E2E_PID_OF[$name]}"
    expect_clean_end "$name" e2e-demo-throw "SIGTERM with the start-up error box up"
}

# The clients openbox manages, bottom first, one id a line.
stacking() { e2e_root_prop _NET_CLIENT_LIST_STACKING | sed 's/^window id # //' | tr -d ' ' | tr ',' '\n'; }
box_above_form() {
    local order form_at box_at
    order=$(stacking)
    form_at=$(grep -nxF "$(e2e_hex_id "$FORM")" <<<"$order" | cut -d: -f1)
    box_at=$(grep -nxF "$(e2e_hex_id "$BOX")" <<<"$order" | cut -d: -f1)
    [ -n "$form_at" ] && [ -n "$box_at" ] && [ "$box_at" -gt "$form_at" ]
}

error_box_is_a_dialog_of_its_form() {
    local name=dialog
    start "$name" e2e-demo-error
    find_form && find_box || return
    e2e_expect_eq "the error box is transient for its form" "$(e2e_prop "$BOX" WM_TRANSIENT_FOR)" \
        "window id # $(e2e_hex_id "$FORM")"
    e2e_expect_eq "the error box is a dialog" "$(e2e_prop "$BOX" _NET_WM_WINDOW_TYPE)" _NET_WM_WINDOW_TYPE_DIALOG
    e2e_expect_eq "the form is a normal window" "$(e2e_prop "$FORM" _NET_WM_WINDOW_TYPE)" _NET_WM_WINDOW_TYPE_NORMAL
    e2e_expect_eq "the form belongs to no window" "$(e2e_prop "$FORM" WM_TRANSIENT_FOR)" \
        "not found."
    # The form raised from outside, as a task bar raises it: the window
    # manager raises the form's dialogs with it. (A click on the form itself
    # would prove nothing: the program hands the activation on to its modal
    # box, which raises the box.) Once openbox has handled the raise, the box
    # is still above.
    e2e_check "the error box starts above its form" box_above_form
    xdotool windowraise "$FORM"
    e2e_wm_round_trip "$BOX" || return
    e2e_check "the error box stays above its form when the form is raised" box_above_form
    kill -s TERM "${E2E_PID_OF[$name]}"
    expect_clean_end "$name" e2e-demo-error "SIGTERM after the raise"
}

# Stopped, the program takes both signals in one go when it goes on: the
# second comes before its loop can so much as look at the first, as in a
# program whose loop is stuck. Linux hands pending signals over lowest
# number first, SIGINT (2) before SIGTERM (15), so a program that took the
# first as a request and ended at once by the second has the status of
# SIGTERM (143); one killed by the first has 130, and one that closed
# gracefully 0.
second_signal_ends_at_once() {
    local name=twice pid
    start "$name" nimbo-demo
    find_form || return
    pid=${E2E_PID_OF[$name]}
    kill -s STOP "$pid"
    kill -s INT "$pid"
    kill -s TERM "$pid"
    kill -s CONT "$pid"
    e2e_expect_exit "$name" 143 "a second signal while closing ends the program at once, by that signal" 10
    e2e_wait_for "every window of the killed program to go" 5 no_window_of nimbo-demo &&
        e2e_pass "no window of the killed program is left"
}

e2e_begin "ending the demo by a signal"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
error_box_is_a_dialog_of_its_form
for signal in TERM INT HUP; do
    with_form_up "$signal"
    with_error_box_up "$signal"
done
with_startup_box_up
second_signal_ends_at_once
e2e_finish
