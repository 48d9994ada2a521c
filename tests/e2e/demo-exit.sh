#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo's ways of ending early. A stored form that cannot be read, or
# something thrown at start-up that is no exception of the library, shows a
# message box (with the error's text, or with none) and no main window, and
# the program ends with 0 once the box is confirmed. Without a display the
# program says so on the terminal and ends with 1.
# Usage: demo-exit.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# The box's message area: white, right of its icon, above the button; text
# shows as dark pixels there. Prints the darkest grey level (0..255) of the
# area of the box BOX_WID in a fresh screenshot.
darkest_in_message_area() {
    local box=$1 scale=${2:-1} x y w
    x=$(e2e_geometry "$box" x)
    y=$(e2e_geometry "$box" y)
    w=$(e2e_geometry "$box" width)
    # The icon is 32 pixels square with margins of 12 (times the density's
    # scale): the text starts right of x 56 and lies within its height.
    demo_shot box
    convert "$E2E_DIR/box.ppm" -crop "$((w - 60 * scale))x$((44 * scale))+$((x + 56 * scale))+$y" +repage \
        -colorspace gray -format '%[fx:int(255*minima+0.5)]' info:
}

box_is_active() { [ "$(e2e_root_prop _NET_ACTIVE_WINDOW)" == "window id # $(e2e_hex_id "$1")" ]; }

# start_failing NAME PROGRAM: runs it and finds its message box; BOX is set.
start_failing() {
    local name=$1 program=$2
    e2e_spawn "$name" "$DEMO_BIN/$program"
    demo_find_window --class '^NimboMessageBox$' || return 1
    BOX=$DEMO_FOUND
    e2e_pass "$name: a message box appears"
    e2e_expect_eq "$name: its title is the program's name" "$(e2e_prop "$BOX" _NET_WM_NAME)" "\"$program\""
    e2e_check "$name: no main window is shown" \
        bash -c '[ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]' _ "^$DEMO_TITLE\$"
    e2e_wait_for "$name: the box to be active" 5 box_is_active "$BOX"
}

# confirm NAME: Enter closes the box, and the program ends with 0.
confirm() {
    xdotool key Return
    e2e_expect_exit "$1" 0 "$1: Enter on the box ends the program with 0" 10
}

damaged_form() {
    start_failing damaged e2e-demo-damaged || return
    local darkest
    darkest=$(darkest_in_message_area "$BOX")
    e2e_check "damaged: the box shows a text (darkest grey $darkest)" test "$darkest" -lt 100
    BOX_W96=$(e2e_geometry "$BOX" width)
    BOX_H96=$(e2e_geometry "$BOX" height)
    confirm damaged
    # A sanitizer build adds its statistics of suppressed leaks; nothing else may come.
    e2e_expect_eq "damaged: nothing on the terminal" "$(demo_terminal damaged)" ""
}

# The same box on a screen of 192 dots per inch (the Xft.dpi resource): its
# font, icon, margins and button, and so the whole box, twice as large.
damaged_form_at_192() {
    xrdb -merge <<<'Xft.dpi: 192'
    start_failing dense e2e-demo-damaged || return
    local w h
    w=$(e2e_geometry "$BOX" width)
    h=$(e2e_geometry "$BOX" height)
    e2e_check "at 192: the box about twice as wide ($w, $BOX_W96 at 96)" \
        test $((w * 100)) -ge $((BOX_W96 * 185)) -a $((w * 100)) -le $((BOX_W96 * 215))
    e2e_check "at 192: the box about twice as high ($h, $BOX_H96 at 96)" \
        test $((h * 100)) -ge $((BOX_H96 * 185)) -a $((h * 100)) -le $((BOX_H96 * 215))
    local darkest
    darkest=$(darkest_in_message_area "$BOX" 2)
    e2e_check "at 192: the text where the scaled layout puts it (darkest grey $darkest)" test "$darkest" -lt 100
    # The icon's red disc spans 64 pixels from the scaled margin of 24.
    local x y
    x=$(e2e_geometry "$BOX" x)
    y=$(e2e_geometry "$BOX" y)
    e2e_expect_pixels "$E2E_DIR/box.ppm" 40 \
        "at 192: the icon's disc left of its cross:$((x + 24 + 8)):$((y + 24 + 32)):232:17:35" \
        "at 192: the icon's disc right of its cross:$((x + 24 + 52)):$((y + 24 + 32)):232:17:35" \
        "at 192: the button's border 24 above the bottom:$((x + w / 2)):$((y + h - 24 - 1)):0:120:215"
    confirm dense
    xrdb -remove
}

thrown_at_startup() {
    start_failing throw e2e-demo-throw || return
    local darkest
    darkest=$(darkest_in_message_area "$BOX")
    e2e_check "throw: the box shows no text (darkest grey $darkest)" test "$darkest" -gt 200
    confirm throw
}

no_display() {
    local real_display=$DISPLAY
    unset DISPLAY
    e2e_spawn nodisplay "$DEMO_BIN/nimbo-demo"
    e2e_expect_exit nodisplay 1 "without DISPLAY the program ends with 1" 10
    e2e_expect_eq "and says why" "$(cat "$E2E_DIR/nodisplay.err")" \
        "nimbo-demo: cannot open an X display: DISPLAY is not set"
    local n
    for n in $(seq 900 999); do
        xdpyinfo -display ":$n" >/dev/null 2>&1 || break
    done
    export DISPLAY=":$n"
    e2e_spawn unreachable "$DEMO_BIN/nimbo-demo"
    e2e_expect_exit unreachable 1 "with an unreachable display it ends with 1" 10
    e2e_expect_eq "and names the display" "$(cat "$E2E_DIR/unreachable.err")" \
        "nimbo-demo: cannot open the X display '$DISPLAY'"
    export DISPLAY=$real_display
}

e2e_begin "demo exits"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
damaged_form
thrown_at_startup
damaged_form_at_192
no_display
e2e_finish
