#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pointer over the demo's controls: resting on one fades its hover frame
# in; leaving it for another control, the window frame or the desktop shows
# its normal (or focused) frame again at once. While a press on one control
# holds the button, no other control shows its hover frame (checked with
# animations off, where a hover frame would show whole the moment the
# program takes note of the pointer). A build whose animations tick every
# 200 ms shows the fade in progress, and its end when the pointer leaves in
# the middle.
# Usage: demo-pointer.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# The pointer on the title bar, above the middle of the client area.
pointer_to_frame() { demo_move_pointer $((DEMO_X + 150)) $((DEMO_Y - 10)); }

# A hover frame fades in over 190 ms and is waited for. A leave must show at
# once, which demo_expect_looks_directly checks by every screenshot taken on
# the way, and nothing else is sent to the program meanwhile: a leave that
# were only noticed with the next message of any kind would never come.
rest_and_leave() {
    demo_pointer_to NimboCheck4
    demo_look NimboCheck4 1:0
    demo_expect_looks "resting on NimboCheck4 shows its hover frame in full"
    demo_park_pointer
    demo_look NimboCheck4 0:0
    demo_expect_looks_directly "moving onto the desktop shows its normal frame again at once"

    demo_pointer_to NimboCheck1
    demo_look NimboCheck1 1:0
    demo_expect_looks "resting on the focused NimboCheck1 shows its hover frame"
    pointer_to_frame
    demo_look NimboCheck1 4:0
    demo_expect_looks_directly "moving onto the window frame shows its focused frame again at once"

    demo_pointer_to NimboCheck5
    demo_look NimboCheck5 1:0
    demo_expect_looks "resting on NimboCheck5 shows its hover frame"
    demo_pointer_to NimboCheck6
    demo_look NimboCheck5 0:0 NimboCheck6 1:0
    demo_expect_looks "moving straight on to NimboCheck6 shows NimboCheck5's normal frame and NimboCheck6's hover frame"
    demo_park_pointer
    demo_look NimboCheck6 0:0
    demo_expect_looks_directly "and moving onto the desktop NimboCheck6's normal frame at once"
}

# Press on NimboCheck1 and drag over NimboCheck2 with the button held. The
# press holds the pointer for NimboCheck1: NimboCheck2 never hears of it,
# so it shows no hover frame at any moment, also while the pointer moves
# over it; NimboCheck1 shows its focused frame once the pointer has left.
# Released on the form away from both, nothing toggles. Animations are off
# here, so once the program has been idle after a move, the screen shows
# any hover frame that move brought, and one screenshot decides.
drag_over_sibling() {
    demo_pointer_to NimboCheck1
    xdotool mousedown 1
    demo_look NimboCheck1 2:0
    demo_expect_looks "a press on NimboCheck1 shows its pressed frame"
    demo_pointer_to NimboCheck2
    demo_look NimboCheck1 4:0 NimboCheck2 0:1
    demo_expect_looks_now "dragged onto NimboCheck2, only NimboCheck1 changes: no hover frame on NimboCheck2"
    demo_move_pointer "$(demo_glyph_x NimboCheck2 3)" "$(demo_glyph_y NimboCheck2 9)"
    demo_expect_looks_now "moving over NimboCheck2 with the button held still shows no hover frame"
    demo_client_point 150 150
    xdotool mouseup 1
    demo_pointer_to NimboCheck6
    demo_look NimboCheck6 1:0
    demo_expect_looks "released on the form: nothing toggled, and the pointer is free again"
    demo_park_pointer
    demo_look NimboCheck6 0:0
}

glyph_in_mid_fade() {
    "$DEMO_GLYPH" between "$E2E_DIR/fade.ppm" "$(demo_glyph_x NimboCheck5)" "$(demo_glyph_y NimboCheck5)" \
        "$(demo_strip NimboCheck5)" 0 0 1 0 >"$E2E_DIR/between.txt"
}
fade_seen() { demo_shot fade && glyph_in_mid_fade; }

# At 200 ms a tick the fade takes almost four seconds: a screenshot catches
# it between the normal and the hover frame. Leaving in the middle ends it,
# and the normal frame comes back whole: once the program has been idle after
# the leave, the screen shows it, where a fade back would still be on its
# way. (That the leave is noticed without help is checked above.)
slow_fade() {
    demo_pointer_to NimboCheck5
    if e2e_wait_for "NimboCheck5 between its normal and its hover frame" 10 fade_seen; then
        e2e_pass "the hover frame fades in over the normal one"
    else
        sed 's/^/    /' "$E2E_DIR/between.txt"
    fi
    demo_park_pointer
    demo_look NimboCheck5 0:0
    demo_expect_looks_now "leaving in mid-fade shows the normal frame at once"
    demo_pointer_to NimboCheck5
    demo_look NimboCheck5 1:0
    demo_expect_looks "coming back fades the hover frame in again, to the end" 8
}

e2e_begin "demo pointer"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
demo_start demo || e2e_finish
rest_and_leave
demo_end
xs_start "Gtk/EnableAnimations 0"
demo_start calm || e2e_finish
drag_over_sibling
demo_end
xs_stop
demo_start slow e2e-demo-slow || e2e_finish
slow_fade
demo_end
e2e_finish
