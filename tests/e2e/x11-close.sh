#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Ending a program on the X11 backend: Alt+F4, the close button and the
# window menu under openbox, Alt+F4 without a window manager, the window destroyed or the
# connection killed from outside, and no display at all.
# Usage: x11-close.sh PATH/TO/e2e-x11-probe
source "$(dirname "$0")/lib.sh"
probe=$1

# start_probe NAME: a probe whose window is on the screen (and focused when a
# window manager runs); its window id in wid.
start_probe() {
    e2e_spawn_app "$1" "$probe"
    e2e_wait_line "$1" '^READY$' || return 1
    if e2e_wm_ready; then
        e2e_wait_line "$1" '^focus-in' || return 1
    fi
    e2e_find_window '^Probe' || return 1
    wid=$E2E_WID
}

e2e_begin "X11 closing"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish

start_probe altf4 || e2e_finish
xdotool key alt+F4
e2e_expect_line altf4 '^close-request ' "openbox: Alt+F4 asks the program to close" 5
e2e_expect_exit altf4 0 "openbox: Alt+F4 ends the program with 0" 5

start_probe button || e2e_finish
x=$(e2e_geometry "$wid" x)
y=$(e2e_geometry "$wid" y)
width=$(e2e_geometry "$wid" width)
# openbox's default theme: the close button sits 10 pixels left of the
# client's right edge, 10 pixels above its top.
xdotool mousemove $((x + width - 10)) $((y - 10)) click 1
e2e_expect_line button '^close-request ' "openbox: the close button asks the program to close" 5
e2e_expect_exit button 0 "openbox: the close button ends the program with 0" 5

start_probe menu || e2e_finish
before=$(e2e_viewable_count)
xdotool key alt+space # openbox's window menu; "c" is its Close entry
menu_shown() { [ "$(e2e_viewable_count)" -gt "$before" ]; }
e2e_wait_for "the window menu" 5 menu_shown
xdotool key c
e2e_expect_line menu '^close-request ' "openbox: the window menu's Close asks the program to close" 5
e2e_expect_exit menu 0 "openbox: the window menu's Close ends the program with 0" 5

start_probe destroyed || e2e_finish
xdotool windowclose "$wid" # XDestroyWindow, as a careless tool would
e2e_expect_line destroyed '^destroyed ' "a window destroyed from outside is reported" 5
e2e_expect_exit destroyed 0 "the program then ends normally" 5

start_probe killed || e2e_finish
xdotool windowkill "$wid" # the server drops the program's connection
e2e_expect_exit killed 1 "a lost connection ends the program with 1" 5
e2e_check "and says so" grep -q "lost the connection to the X display '$DISPLAY'" "$E2E_DIR/killed.err"

# ---- Without a window manager, Alt+F4 reaches the program itself ------------------
e2e_start_xvfb || e2e_finish
start_probe bare || e2e_finish
e2e_wait_line bare '^focus-in' 5
xdotool key alt+F4
e2e_expect_line bare '^close-request ' "no window manager: Alt+F4 asks the program to close" 5
e2e_expect_exit bare 0 "no window manager: Alt+F4 ends the program with 0" 5
e2e_check "no key-down for F4 itself" bash -c '! grep -q "^key-down 115 " "$1"' _ "$E2E_DIR/bare.out"

# ---- No display -----------------------------------------------------------------
real_display=$DISPLAY
export DISPLAY=:987
e2e_spawn nodisplay "$probe"
e2e_expect_exit nodisplay 2 "an unreachable display ends the program with an error status" 5
e2e_check "naming the display" grep -q "cannot open the X display ':987'" "$E2E_DIR/nodisplay.err"
unset DISPLAY
e2e_spawn nodisplay2 "$probe"
e2e_expect_exit nodisplay2 2 "no DISPLAY ends the program with an error status" 5
e2e_check "saying DISPLAY is not set" grep -q "DISPLAY is not set" "$E2E_DIR/nodisplay2.err"
e2e_check "without a sanitizer report" bash -c '! grep -q "Sanitizer" "$1" "$2"' _ "$E2E_DIR/nodisplay.err" "$E2E_DIR/nodisplay2.err"
export DISPLAY=$real_display

e2e_finish
