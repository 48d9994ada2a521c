#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo follows the desktop's settings:
#  - an XSETTINGS manager (xsettingsd) at Xft/DPI 196608 (192 dots per inch):
#    the window opens about twice as large as at 96, with glyphs and captions
#    to match, its size hints with it;
#  - the manager's value changed while the program runs (SIGHUP reloads it):
#    the running window rescales, keeping its centre;
#  - down to 24 and 30 and back to 96, twice each: the window ends exactly as
#    large as it was and where it was;
#  - Gtk/EnableAnimations 0: a click sends out no pulse window and the hover
#    frame shows at once (checked with the build whose animations tick every
#    200 ms, where a fade would take almost four seconds);
#  - no manager, but Xft.dpi: 144 among the root window's resources: honoured.
# Screenshots at 96 and 192 stay behind when E2E_KEEP is set.
# Usage: demo-desktop.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# ---- Measuring ----------------------------------------------------------------

# open_demo NAME [PROGRAM]: starts the program and waits for its window;
# sets DEMO_WID, DEMO_X, DEMO_Y, WIDTH and HEIGHT.
open_demo() {
    local name=$1 program=${2:-nimbo-demo}
    demo_park_pointer
    e2e_spawn "$name" env NIMBO_DEBUG=1 "$DEMO_BIN/$program"
    demo_find_window --name "^$DEMO_TITLE\$" || return 1
    DEMO_WID=$DEMO_FOUND
    DEMO_NAME=$name
    settle_window
}

# settle_window: measures the window once the window manager has placed and
# activated it and the program has painted all it was sent until then, so
# that a screenshot shows the picture that follows from all of it.
settle_window() {
    e2e_wm_round_trip "$DEMO_WID" || return 1
    e2e_repaint_round_trip "$DEMO_WID" || return 1
    measure_window
}

measure_window() {
    DEMO_X=$(e2e_geometry "$DEMO_WID" x)
    DEMO_Y=$(e2e_geometry "$DEMO_WID" y)
    WIDTH=$(e2e_geometry "$DEMO_WID" width)
    HEIGHT=$(e2e_geometry "$DEMO_WID" height)
}

# scaled V: V of the 96-dpi layout at the window's present scale (its width
# against the stored 305), rounded.
scaled() { echo $((($1 * WIDTH * 2 + 305) / (305 * 2))); }

# ink SHOT X Y W H: "WIDTH HEIGHT" of what differs from the background
# (the colour of the area's corner) inside an area of the form's client area.
ink() {
    convert "$E2E_DIR/$1" -crop "$4x$5+$((DEMO_X + $2))+$((DEMO_Y + $3))" +repage -fuzz 8% -trim \
        -format '%w %h' info: 2>/dev/null
}

# The glyph of NimboCheck4 (at 176,24, 13 x 13 at 96) with a margin of
# background, and the caption of NimboCheck5 (at 176,56, 89 x 13 at 96)
# right of its glyph.
glyph_ink() { ink "$1" "$(scaled 172)" "$(scaled 20)" "$(scaled 21)" "$(scaled 21)"; }
caption_ink() { ink "$1" "$(scaled 191)" "$(scaled 56)" "$(scaled 74)" "$(scaled 13)"; }

# expect_size DESCRIPTION WIDTH HEIGHT TOLERANCE: the client size and the
# fixed-size hints the window manager is given.
expect_size() {
    e2e_expect_near "$1: client width" "$WIDTH" "$2" "$4"
    e2e_expect_near "$1: client height" "$HEIGHT" "$3" "$4"
    local hints
    hints=$(xprop -id "$DEMO_WID" WM_NORMAL_HINTS)
    e2e_check "$1: size hints fixed at the client size" \
        grep -q "minimum size: $WIDTH by $HEIGHT" <<<"$hints"
    e2e_check "$1: maximum size too" grep -q "maximum size: $WIDTH by $HEIGHT" <<<"$hints"
}

close_demo() {
    xdotool key --window "$DEMO_WID" alt+F4 2>/dev/null || xdotool key alt+F4
    e2e_expect_exit "$DEMO_NAME" 0 "$DEMO_NAME: ends with 0" 10
}

# ---- The runs -----------------------------------------------------------------

at_96() {
    xs_start "Xft/DPI 98304"
    open_demo at96 || return
    expect_size "at 96" 305 161 0
    e2e_screenshot at96.png
    GLYPH_96=$(glyph_ink at96.png)
    CAPTION_96=$(caption_ink at96.png)
    e2e_expect_eq "at 96: the glyph is 13 x 13" "$GLYPH_96" "13 13"
    close_demo
}

at_192_and_back() {
    xs_change "Xft/DPI 196608"
    open_demo at192 || return
    e2e_check "at 192: the program read the manager's density" \
        grep -q 'desktop settings: 192 dpi (XSETTINGS Xft/DPI)' "$E2E_DIR/at192.err"
    # Scaled by the text height the form's font has at 192: about twice.
    e2e_check "at 192: about twice as wide ($WIDTH)" test "$WIDTH" -ge 570 -a "$WIDTH" -le 620
    expect_size "at 192" "$WIDTH" "$(((161 * WIDTH * 2 + 305) / 610))" 1
    e2e_screenshot at192.png
    local glyph caption
    glyph=$(glyph_ink at192.png)
    caption=$(caption_ink at192.png)
    # The glyph follows the density itself (the strip's picture for 192
    # dpi), where the layout follows the text height.
    e2e_expect_eq "at 192: the glyph is the 26-pixel picture drawn for 192 dpi" "$glyph" "26 26"
    local h96=${CAPTION_96#* } h192=${caption#* } w96=${CAPTION_96% *} w192=${caption% *}
    e2e_check "at 192: the caption is about twice as high ($h96 -> $h192)" \
        test $((h192 * 10)) -ge $((h96 * 17)) -a $((h192 * 10)) -le $((h96 * 23))
    e2e_check "at 192: the caption is about twice as wide ($w96 -> $w192)" \
        test $((w192 * 10)) -ge $((w96 * 17)) -a $((w192 * 10)) -le $((w96 * 23))
    # Desktops draw icons twice as large here too: the window offers its
    # icon up to 128 pixels.
    demo_icon "$DEMO_WID"
    e2e_expect_eq "at 192: the icon's sizes" "$DEMO_ICON_SIZES" "16x16 22x22 24x24 32x32 48x48 64x64 128x128 "

    # Back to 96 while it runs: the window shrinks around its centre to the
    # size it has when started at 96.
    local cx=$((DEMO_X + WIDTH / 2)) cy=$((DEMO_Y + HEIGHT / 2))
    xs_change "Xft/DPI 98304"
    rescaled() { [ "$(e2e_geometry "$DEMO_WID" width)" == 305 ]; }
    e2e_wait_for "the running window to rescale to 96" 10 rescaled
    settle_window
    expect_size "changed to 96 while running" 305 161 0
    e2e_expect_near "the centre stays (x)" $((DEMO_X + WIDTH / 2)) "$cx" 2
    e2e_expect_near "the centre stays (y)" $((DEMO_Y + HEIGHT / 2)) "$cy" 2
    e2e_screenshot back96.png
    e2e_expect_eq "changed to 96: the glyph is 13 x 13 again" "$(glyph_ink back96.png)" "13 13"
    # The open window's icon follows the density back down.
    demo_icon "$DEMO_WID"
    e2e_expect_eq "changed to 96: the icon's sizes" "$DEMO_ICON_SIZES" "16x16 22x22 24x24 32x32 48x48 64x64 "
    e2e_expect_eq "changed to 96: the caption as at 96" "$(caption_ink back96.png)" "$CAPTION_96"
    close_demo
}

# Down to a density where text is a few pixels high, and back to 96, while it
# runs: the window comes back exactly as it was, where it was, however much
# rounding the small layout took.
down_and_back() {
    xs_change "Xft/DPI 98304"
    open_demo roundtrip || return
    expect_size "before the round trips" 305 161 0
    local x=$DEMO_X y=$DEMO_Y dpi round
    shrunk() { [ "$(e2e_geometry "$DEMO_WID" width)" -lt 305 ]; }
    rescaled() { [ "$(e2e_geometry "$DEMO_WID" width)" == 305 ]; }
    for dpi in 24 30; do
        for round in 1 2; do
            xs_change "Xft/DPI $((dpi * 1024))"
            e2e_wait_for "the window to shrink to $dpi dpi" 10 shrunk || break 2
            e2e_wm_round_trip "$DEMO_WID"
            xs_change "Xft/DPI 98304"
            # Measured also when the wait fails, so the size it came back at is told.
            e2e_wait_for "the window to come back to 305 pixels at 96 dpi" 10 rescaled
            e2e_wm_round_trip "$DEMO_WID"
            measure_window
            expect_size "96 -> $dpi -> 96, round $round" 305 161 0
            e2e_expect_eq "96 -> $dpi -> 96, round $round: where it was" "$DEMO_X,$DEMO_Y" "$x,$y"
        done
    done
    close_demo
}

# With animations off, in the slow build: the hover frame at once, and no
# pulse window on a click. A fade would pass through 19 pictures between two
# frames here, one every 200 ms, and a screenshot would catch one of them.
without_animations() {
    xs_change "Gtk/EnableAnimations 0" "Xft/DPI 98304"
    demo_watch_root
    NIMBO_DEBUG=1 demo_start calm e2e-demo-slow || return
    e2e_check "the program read that animations are off" grep -q 'animations off' "$E2E_DIR/calm.err"
    local from
    from=$(demo_root_mark)
    demo_pointer_to NimboCheck4
    demo_look NimboCheck4 1:0
    demo_expect_looks_directly "hover shows the hover frame at once"
    demo_click NimboCheck4
    # It takes the focus from NimboCheck1 and stays in its hover frame; the
    # pressed frame may show until the release is handled.
    demo_look NimboCheck1 0:0 NimboCheck4 1:1
    demo_expect_looks_directly "a click checks it at once" NimboCheck4 2:0
    # Once NimboCheck5 shows its hover frame, the click has been handled, and
    # a pulse window it made would exist; xev has reported it once it
    # reports a mark set after.
    demo_round_trip NimboCheck5 1:0 || return
    demo_root_sync || return
    e2e_expect_eq "no pulse window was made" "$(demo_overlays_created "$from" | wc -l)" 0
    demo_look NimboCheck4 4:1
    demo_expect_looks "with the pointer gone NimboCheck4 shows its focused frame with the mark"
    demo_end
}

# No manager: the Xft.dpi resource of the root window.
from_resources() {
    xs_stop
    xrdb -merge <<<'Xft.dpi: 144'
    open_demo resources || return
    e2e_check "the program read the resource" \
        grep -q 'desktop settings: 144 dpi (resource Xft.dpi)' "$E2E_DIR/resources.err"
    e2e_check "at 144: about one and a half times as wide ($WIDTH)" test "$WIDTH" -ge 440 -a "$WIDTH" -le 480
    close_demo
}

e2e_begin "demo and desktop settings"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
at_96
at_192_and_back
down_and_back
without_animations
from_resources
if [ -n "${E2E_KEEP:-}" ]; then
    echo "screenshots: $E2E_DIR/at96.png $E2E_DIR/at192.png"
fi
e2e_finish
