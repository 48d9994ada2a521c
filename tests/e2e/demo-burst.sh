#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two hundred clicks sent back to back onto a check box, without and with a
# compositor: the control toggles once for every press that the X server
# delivers, so it toggles no fewer times than a plain X window of its size
# receives presses from the same burst, and it ends in the state the number
# of its toggles gives. Each toggle starts a pulse, a window created on the
# root, which is how the toggles are counted.
# Usage: demo-burst.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"
[ -x "$DEMO_BIN/e2e-x11-probe" ] && export E2E_PROBE=$DEMO_BIN/e2e-x11-probe

BURST=(click --repeat 200 --delay 0 1)

# openbox with its keys but without mouse bindings. Its default binding of a
# press on a window (focus and raise) grabs every press synchronously and
# replays it; under a burst that drops whole clicks, at random and for every
# client alike (a plain window got 37 to 199 of 200), so the comparison would
# measure the window manager rather than the program.
quiet_openbox() {
    cat >"$E2E_DIR/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse/>
</openbox_config>
XML
    e2e_start_openbox "$E2E_DIR/rc.xml"
}

# burst_on_control MODE: the burst on NimboCheck1 (unchecked); sets TOGGLES.
# The pointer then moves to NimboCheck5, whose hover frame the program shows
# only after it has handled every click before the move, each with its
# pulse window made; xev then reports them all before a mark set after.
burst_on_control() {
    local mode=$1 from
    demo_start "demo-$mode" || return 1
    demo_pointer_to NimboCheck1
    from=$(demo_root_mark)
    xdotool "${BURST[@]}"
    demo_round_trip NimboCheck5 1:0 60 || return 1
    demo_root_sync || return 1
    TOGGLES=$(demo_overlays_created "$from" | wc -l)
    demo_look NimboCheck1 "4:$((TOGGLES % 2))"
    demo_expect_looks "$mode: after $TOGGLES toggles NimboCheck1 is $( ((TOGGLES % 2)) && echo checked || echo clear)"
    demo_end
}

# burst_on_plain_window: the same burst on an xev window of the control's
# size (81 x 13); sets PRESSES. A click of the right button after the burst
# reaches the window after every press of the burst, so once xev reports it,
# it has reported them all.
burst_on_plain_window() {
    e2e_spawn plain stdbuf -oL xev -name nimbo-plain -geometry 81x13+40+600 -event button
    local wid
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^nimbo-plain$' 2>/dev/null | head -1)
    [ -n "$wid" ] || { e2e_fail "the plain window did not appear"; return 1; }
    xdotool mousemove --sync --window "$wid" 40 6
    xdotool "${BURST[@]}"
    xdotool click 3
    presses_of() {
        awk -v button="$1" 'BEGIN { RS = ""; n = 0 } /^ButtonPress/ && $0 ~ ", button " button "," { n++ } END { print n }' \
            "$E2E_DIR/plain.out"
    }
    right_click_seen() { [ "$(presses_of 3)" -ge 1 ]; }
    e2e_wait_for "the plain window to get the right click after the burst" 30 right_click_seen || return 1
    PRESSES=$(presses_of 1)
    kill "${E2E_PID_OF[plain]}" 2>/dev/null
}

compare() {
    local mode=$1
    echo "      $mode: the control toggled $TOGGLES times, the plain window got $PRESSES presses"
    e2e_check "$mode: the plain window got presses" test "$PRESSES" -gt 0
    e2e_check "$mode: the control lost no press ($TOGGLES toggles, $PRESSES presses to a plain window)" \
        test "$TOGGLES" -ge "$PRESSES"
}

e2e_begin "demo burst of clicks"
e2e_start_xvfb || e2e_finish
quiet_openbox || e2e_finish
demo_watch_root || e2e_finish
burst_on_control software && burst_on_plain_window && compare software
e2e_start_compositor || e2e_finish
burst_on_control compositor && burst_on_plain_window && compare compositor
e2e_finish
