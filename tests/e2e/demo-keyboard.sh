#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The keyboard on the demo: Tab and Shift+Tab step through the controls that
# take the focus, into the group box and round again, never landing on the
# disabled NimboCheck3 or on the group box; Space and Enter toggle the
# focused control. The focused control shows the focused frame of its strip.
# NimboCheck4's and NimboCheck6's strips draw their focused frame like the
# normal one; the focus on them shows as no other control showing its
# focused frame, and as Space or Enter toggling them.
# Usage: demo-keyboard.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

TAB_ORDER=(NimboCheck1 NimboCheck2 NimboCheck8 NimboCheck9 NimboCheck10 NimboCheck4 NimboCheck5 NimboCheck6)

# The looks of a control as focused or not: the frame changes, the mark stays.
focus_on() { demo_look "$1" "4:${DEMO_LOOK[$1]#*:}"; }
focus_off() { demo_look "$1" "0:${DEMO_LOOK[$1]#*:}"; }
toggled() {
    local look=${DEMO_LOOK[$1]}
    demo_look "$1" "${look%:*}:$((1 - ${look#*:}))"
}

# step KEY FROM TO: one key press moves the focus from one control to another.
step() {
    xdotool key "$1"
    focus_off "$2"
    focus_on "$3"
    demo_expect_looks "$1 moves the focus from $2 to $3"
}

# press KEY NAME: the key toggles the focused control, which stays focused.
press() {
    xdotool key "$1"
    toggled "$2"
    demo_expect_looks "$1 toggles the focused $2"
}

tab_forward() {
    local i from to
    for i in "${!TAB_ORDER[@]}"; do
        from=${TAB_ORDER[i]}
        to=${TAB_ORDER[(i + 1) % ${#TAB_ORDER[@]}]}
        step Tab "$from" "$to" || return # the model is lost after a wrong step
        case $to in
        NimboCheck4) press space NimboCheck4 ;;
        NimboCheck6) press Return NimboCheck6 ;;
        esac
    done
}

tab_backward() {
    local i from to n=${#TAB_ORDER[@]}
    for ((i = 0; i < n; i++)); do
        from=${TAB_ORDER[(n - i) % n]}
        to=${TAB_ORDER[n - 1 - i]}
        step shift+Tab "$from" "$to" || return
        case $to in
        NimboCheck6) press space NimboCheck6 ;;
        NimboCheck4) press Return NimboCheck4 ;;
        esac
    done
}

# Keys typed faster than the program reads them: each Tab must be taken with
# the Shift state of its own moment, not with the state once the keys behind
# it have come in too.
bursts() {
    xdotool key --delay 0 shift+Tab Tab shift+Tab shift+Tab Tab shift+Tab
    focus_off NimboCheck1
    focus_on NimboCheck5
    demo_expect_looks "a quick burst of Tab and Shift+Tab nets two steps back, NimboCheck1 to NimboCheck5" || return
    xdotool keydown shift key --delay 0 Tab keyup shift key --delay 0 Tab Tab
    focus_off NimboCheck5
    focus_on NimboCheck6
    demo_expect_looks "Shift released just before two Tabs: one step back, two forward, NimboCheck5 to NimboCheck6"
}

# stopped_burst KEYS...: the same with the program stopped while the keys
# are typed, so that all of them are waiting when it goes on.
stopped_burst() {
    local pid=${E2E_PID_OF[$DEMO_NAME]}
    kill -STOP "$pid"
    xdotool key --delay 0 "$@"
    kill -CONT "$pid"
}

bursts_while_stopped() {
    stopped_burst shift+Tab shift+Tab Tab
    focus_off NimboCheck6
    focus_on NimboCheck5
    demo_expect_looks "Shift+Tab, Shift+Tab, Tab typed while the program is stopped: NimboCheck6 to NimboCheck5" || return
    stopped_burst Tab Tab Tab shift+Tab
    focus_off NimboCheck5
    focus_on NimboCheck1
    demo_expect_looks "Tab three times, then Shift+Tab, typed while it is stopped: NimboCheck5 to NimboCheck1"
}

e2e_begin "demo keyboard"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
demo_start demo || e2e_finish
tab_forward
tab_backward
bursts && bursts_while_stopped
demo_end
e2e_finish
