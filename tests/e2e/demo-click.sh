#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Clicks on the demo's controls: a check box toggles, a radio control takes
# the check from its peer, the disabled control stays still, a press that
# is dragged away before the release toggles nothing, and every press of a
# double or triple click toggles.
# Usage: demo-click.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# Somewhere on the form that is no control.
park_on_form() { demo_client_point 150 150; }

# Events are handled in order, so once a later effect shows, everything
# before it has been handled too: the pointer resting on NimboCheck10 ends
# in its hover frame.
settle_with_hover_on_radio() {
    demo_pointer_to NimboCheck10
    demo_look NimboCheck10 1:0
}

click_check_box() {
    demo_click NimboCheck1
    demo_look NimboCheck1 1:1
    demo_expect_looks "a click checks NimboCheck1; it shows the hover frame once the fade is over"
    park_on_form
    demo_look NimboCheck1 4:1
    demo_expect_looks "with the pointer gone it shows its focused frame with the mark"
}

click_radio() {
    demo_click NimboCheck9
    demo_look NimboCheck9 1:1 NimboCheck8 0:0 NimboCheck1 0:1
    demo_expect_looks "a click on NimboCheck9 checks it and clears NimboCheck8; the focus leaves NimboCheck1"
    demo_click NimboCheck9
    park_on_form
    demo_look NimboCheck9 4:1
    demo_expect_looks "a second click leaves the checked radio control checked"
}

click_disabled() {
    demo_click NimboCheck3
    settle_with_hover_on_radio
    demo_look NimboCheck9 4:1
    demo_expect_looks "a click on the disabled NimboCheck3 changes nothing, not even the focus"
    park_on_form
    demo_look NimboCheck10 0:0
}

# Press on NimboCheck2, move away with the button held, release elsewhere:
# the press takes the focus, leaving cancels the toggle.
drag_out() {
    local where=$1
    shift
    demo_pointer_to NimboCheck2
    xdotool mousedown 1
    demo_move_pointer "$@"
    xdotool mouseup 1
    settle_with_hover_on_radio
    demo_look NimboCheck2 4:1 NimboCheck9 0:1
    demo_expect_looks "press on NimboCheck2, release $where: no toggle, NimboCheck2 keeps the focus"
    park_on_form
    demo_look NimboCheck10 0:0
}

# A double click is two presses, and each toggles: NimboCheck4 ends as it
# began. Were the second press taken for the double click alone, it would
# end checked. Three quick presses toggle three times. They land four pixels
# from the first two, outside the 4 x 4 pixels around a press in which the
# next one pairs with it into a double click, so none of them pairs with
# those, however soon the program reads them.
multiple_clicks() {
    demo_pointer_to NimboCheck4
    xdotool click --repeat 2 --delay 100 1
    demo_look NimboCheck4 1:0 NimboCheck2 0:1
    demo_expect_looks "a double click on NimboCheck4 toggles it twice: unchecked again, focused and hovered"
    demo_move_pointer "$(demo_glyph_x NimboCheck4 2)" "$(demo_glyph_y NimboCheck4 2)"
    xdotool click --repeat 3 --delay 100 1
    demo_look NimboCheck4 1:1
    demo_expect_looks "three quick clicks toggle it three times: checked"
    park_on_form
    demo_look NimboCheck4 4:1
}

e2e_begin "demo clicks"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
demo_start demo || e2e_finish
click_check_box
click_radio
click_disabled
drag_out "elsewhere on the form" $((DEMO_X + 150)) $((DEMO_Y + 150))
drag_out "outside the window" 5 5
multiple_clicks
demo_end
e2e_finish
