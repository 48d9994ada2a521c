#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo's window under openbox: title, class, icon, fixed client size,
# centred frame, and what every control shows once the window is up.
# Usage: demo-window.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

check_properties() {
    e2e_expect_eq "title" "$(e2e_prop "$DEMO_WID" _NET_WM_NAME)" "\"$DEMO_TITLE\""
    e2e_expect_eq "Latin-1 title" "$(e2e_prop "$DEMO_WID" WM_NAME)" "\"$DEMO_TITLE\""
    e2e_expect_eq "WM_CLASS: the program, then the form's class" "$(e2e_prop "$DEMO_WID" WM_CLASS)" \
        '"nimbo-demo", "TForm1"'
    # The icon, at every size a desktop asks for at 96 dots per inch: at
    # 32 x 32 the program's own picture (some pixels transparent, its mask,
    # and some opaque); at the other sizes the icon theme's picture, whose
    # anti-aliased edges are partly transparent.
    demo_icon "$DEMO_WID"
    e2e_expect_eq "icon sizes" "$DEMO_ICON_SIZES" "16x16 22x22 24x24 32x32 48x48 64x64 "
    local icon=$DEMO_ICON
    # xprop leaves out leading zeros: up to six digits is transparent, eight
    # beginning with ff opaque, and the rest partly transparent.
    local transparent='^0x[0-9a-f]\{1,6\}$' opaque='^0xff[0-9a-f]\{6\}$'
    local partly='^0x[0-9a-f]\{7\}$\|^0x\([0-9a-e][0-9a-f]\|f[0-9a-e]\)[0-9a-f]\{6\}$'
    local own large
    own=$(awk -v from=$((3 + 258 + 486 + 578)) 'NR >= from && NR < from + 32 * 32' <<<"$icon")
    large=$(awk -v from=$((3 + 258 + 486 + 578 + 1026 + 2306)) 'NR >= from && NR < from + 64 * 64' <<<"$icon")
    e2e_check "the 32 x 32 image has opaque pixels" grep -q "$opaque" <<<"$own"
    e2e_check "the 32 x 32 image has transparent pixels" grep -q "$transparent" <<<"$own"
    e2e_check "the 32 x 32 image is the 16-colour one: no partly transparent pixel" \
        bash -c '! grep -q "$2" <<<"$1"' _ "$own" "$partly"
    e2e_check "the 64 x 64 image has partly transparent edges" grep -q "$partly" <<<"$large"
}

check_size_and_place() {
    e2e_expect_eq "client width" "$(e2e_geometry "$DEMO_WID" width)" 305
    e2e_expect_eq "client height" "$(e2e_geometry "$DEMO_WID" height)" 161
    local hints
    hints=$(xprop -id "$DEMO_WID" WM_NORMAL_HINTS)
    e2e_check "minimum size 305 x 161" grep -q 'minimum size: 305 by 161' <<<"$hints"
    e2e_check "maximum size 305 x 161" grep -q 'maximum size: 305 by 161' <<<"$hints"
    local actions
    actions=$(e2e_prop "$DEMO_WID" _NET_WM_ALLOWED_ACTIONS)
    e2e_check "the window manager offers no resizing" bash -c '! grep -q _NET_WM_ACTION_RESIZE <<<"$1"' _ "$actions"
    e2e_check "the window manager offers no maximising" bash -c '! grep -q _NET_WM_ACTION_MAXIMIZE <<<"$1"' _ "$actions"

    # The whole frame, decorations included, is centred on the screen.
    local left right top bottom screen_w screen_h
    read -r left right top bottom < <(e2e_prop "$DEMO_WID" _NET_FRAME_EXTENTS | tr -d ',')
    screen_w=$(xwininfo -root | sed -n 's/.*Width: *//p')
    screen_h=$(xwininfo -root | sed -n 's/.*Height: *//p')
    e2e_expect_near "frame centred horizontally" $((DEMO_X - left)) $(((screen_w - (305 + left + right)) / 2)) 1
    e2e_expect_near "frame centred vertically" $((DEMO_Y - top)) $(((screen_h - (161 + top + bottom)) / 2)) 1

    xdotool windowsize "$DEMO_WID" 600 400
    e2e_check "the window manager has handled the resize request" e2e_wm_round_trip "$DEMO_WID"
    e2e_expect_eq "still 305 wide after a resize request" "$(e2e_geometry "$DEMO_WID" width)" 305
    e2e_expect_eq "still 161 high after a resize request" "$(e2e_geometry "$DEMO_WID" height)" 161
}

# The 13 x 13 glyphs were compared whole by demo_start. Here the parts
# around them: NimboCheck6's glyph is not stretched to its 20-pixel height
# (background above and below it), and the strips whose state frames carry
# alpha 0 are drawn opaque (the comparison above would have seen the
# background through them).
check_glyph_surroundings() {
    demo_shot shown
    convert "$E2E_DIR/shown.ppm" "$E2E_DIR/shown.png"
    local face
    face=$(e2e_pixels shown.png $((DEMO_X + 300)) $((DEMO_Y + 155)))
    local r g b
    read -r r g b <<<"$face"
    local x6=$((DEMO_X + 176)) y6=$((DEMO_Y + 88))
    e2e_expect_pixels shown.png 0 \
        "NimboCheck6: background on its first row:$x6:$y6:$r:$g:$b" \
        "NimboCheck6: background on its third row:$((x6 + 12)):$((y6 + 2)):$r:$g:$b" \
        "NimboCheck6: background on the row below the glyph:$x6:$((y6 + 16)):$r:$g:$b" \
        "NimboCheck6: background on its last row:$((x6 + 12)):$((y6 + 19)):$r:$g:$b"
    local name
    for name in NimboCheck5 NimboCheck6; do
        e2e_check "$name: state frame drawn opaque" "$DEMO_GLYPH" match "$E2E_DIR/shown.ppm" \
            "$(demo_glyph_x "$name")" "$(demo_glyph_y "$name")" "$(demo_strip "$name")" 0 0
    done
}

e2e_begin "demo window"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
demo_start demo || e2e_finish
check_properties
check_size_and_place
check_glyph_surroundings
demo_end
e2e_finish
