#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Closing the demo under openbox: Alt+F4, the close button, the window menu.
# Each ends the program with exit status 0.
# Usage: demo-close.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

expect_closed() {
    e2e_expect_exit "$DEMO_NAME" 0 "$1: the program ends with 0" 10
}

close_by_keys() {
    demo_start altf4 || return
    xdotool key alt+F4
    expect_closed "Alt+F4"
}

# openbox's default theme puts the close button 10 pixels left of the
# client's right edge and 10 pixels above its top; the frame extents say
# whether that point is on the title bar at all.
close_by_button() {
    demo_start button || return
    local right top width
    read -r _ right top _ < <(e2e_prop "$DEMO_WID" _NET_FRAME_EXTENTS | tr -d ',')
    width=$(e2e_geometry "$DEMO_WID" width)
    local bx=$((DEMO_X + width - 10)) by=$((DEMO_Y - 10))
    e2e_check "the close button's point lies on the title bar" \
        test $((DEMO_Y - top)) -le "$by" -a "$by" -lt "$DEMO_Y" -a "$bx" -lt $((DEMO_X + width + right))
    xdotool mousemove --sync "$bx" "$by" mousedown 1 mouseup 1
    expect_closed "close button"
}

close_by_menu() {
    demo_start menu || return
    local before
    before=$(e2e_viewable_count)
    menu_shown() { [ "$(e2e_viewable_count)" -gt "$before" ]; }
    xdotool key alt+space # openbox's window menu; "c" is its Close entry
    e2e_wait_for "the window menu" 5 menu_shown || return
    xdotool key c
    expect_closed "window menu"
}

e2e_begin "closing the demo"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
close_by_keys
close_by_button
close_by_menu
e2e_finish
