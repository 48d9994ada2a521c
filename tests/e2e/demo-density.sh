#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo at 96, 120, 144, 192 and 288 dots per inch, as a desktop's
# settings manager (xsettingsd) publishes them while the program runs: at
# each density every control's glyph is skingen's drawing for it, pixel for
# pixel - the strip's own picture at 96, the picture of its density set
# beyond - in the look the form starts with, and back at 96 the 96-dpi
# strips again. The same demo with the density sets taken out of its form
# (e2e-demo-plain), its strips as a user's own skins are, shows each glyph at
# 144 dpi enlarged by sharp bilinear: every pixel the mean of the 13-pixel
# frame's area it covers, so that no edge spreads over more than a pixel.
# The screenshots stay as density-DPI.ppm when E2E_KEEP is set.
# Usage: demo-density.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# Where each control lies at 96 dpi, in the client area of its parent (the
# radio controls in the group box, whose own place comes first), and its
# height; the glyph is centred in that height.
declare -A AT96=([NimboCheck1]="0 0 24 16 13" [NimboCheck2]="0 0 24 32 13" [NimboCheck3]="0 0 24 48 13"
    [NimboCheck8]="8 72 16 20 13" [NimboCheck9]="8 72 16 36 13" [NimboCheck10]="8 72 16 52 13"
    [NimboCheck4]="0 0 176 24 13" [NimboCheck5]="0 0 176 56 13" [NimboCheck6]="0 0 176 88 20")
# The form's client width at 96 dpi: the layout grows by the text height.
CLIENT_WIDTH_96=305

# The picture of a control's strip at a density.
density_strip() {
    local strip=${DEMO_STRIP[$1]}
    if [ "$2" -eq 96 ]; then echo "$DEMO_SKINS/$strip.bmp"; else echo "$DEMO_SKINS/$strip-${2}dpi.png"; fi
}

# v scaled by th / 13, rounded as the class library rounds (halves away from 0).
scaled() { echo $(((2 * $1 * $2 + 13) / 26)); }

# glyphs_match DPI: one screenshot shows every glyph as drawn for DPI, in the
# model's look; DENSITY_DIFF says what not. The layout is found from the
# client width, which is the stored one scaled by the text height; the
# glyph's side is the 13-pixel frame scaled by the density itself, and a
# control is at least that high.
glyphs_match() {
    local dpi=$1 width th side name gx gy px py x y h height left top frame mark out
    DENSITY_DIFF=""
    width=$(e2e_geometry "$DEMO_WID" width) || return 1
    th=$(((width * 13 + CLIENT_WIDTH_96 / 2) / CLIENT_WIDTH_96))
    [ "$(scaled $CLIENT_WIDTH_96 "$th")" -eq "$width" ] || { DENSITY_DIFF=" the client is $width wide"; return 1; }
    side=$(((2 * 13 * dpi + 96) / 192))
    left=$(e2e_geometry "$DEMO_WID" x) && top=$(e2e_geometry "$DEMO_WID" y) || return 1
    demo_shot "density-$dpi" || return 1
    for name in "${DEMO_CONTROLS[@]}"; do
        read -r px py x y h <<<"${AT96[$name]}"
        gx=$((left + $(scaled "$px" "$th") + $(scaled "$x" "$th")))
        height=$(scaled "$h" "$th")
        ((height >= side)) || height=$side
        gy=$((top + $(scaled "$py" "$th") + $(scaled "$y" "$th") + (height - side) / 2))
        frame=${DEMO_LOOK[$name]%:*} mark=${DEMO_LOOK[$name]#*:}
        if [ "$GLYPHS" == sharp ]; then
            out=$("$DEMO_GLYPH" sharp "$E2E_DIR/density-$dpi.ppm" "$gx" "$gy" "$(density_strip "$name" 96)" \
                "$side" "$frame" "$mark")
        else
            out=$("$DEMO_GLYPH" seek "$E2E_DIR/density-$dpi.ppm" "$gx" "$gy" 0 \
                "$(density_strip "$name" "$dpi")" "$frame" "$mark")
        fi
        if [ $? -ne 0 ]; then
            DENSITY_DIFF+=" $name near ($gx,$gy): ${out//$'\n'/ }"
        fi
    done
    [ -z "$DENSITY_DIFF" ]
}

# How the glyphs must look: "exact", the strips' pictures for the density,
# or "sharp", the 96-dpi strips enlarged by sharp bilinear.
GLYPHS=exact

# expect_density DPI DESCRIPTION: waits until the screen shows every glyph
# as GLYPHS says.
expect_density() {
    local end_ns
    end_ns=$(e2e_deadline 10)
    until glyphs_match "$1"; do
        if [ "$(date +%s%N)" -ge "$end_ns" ]; then
            e2e_fail "$2:$DENSITY_DIFF"
            return 1
        fi
        sleep "$E2E_POLL"
    done
    e2e_pass "$2"
}

# start_program NAME PROGRAM: the program started with the pointer away from
# it, its window found; the looks it starts with in the model.
start_program() {
    demo_park_pointer
    e2e_spawn "$1" "$DEMO_BIN/$2"
    demo_find_window --name "^$DEMO_TITLE\$" || return 1
    DEMO_WID=$DEMO_FOUND
    DEMO_NAME=$1
    demo_initial_looks
}

e2e_begin "demo at every density"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
xs_start "Xft/DPI $((96 * 1024))" || e2e_finish
demo_start demo || e2e_finish
expect_density 96 "at 96 dpi every glyph is the 96-dpi strip"
# The window's icon follows too: the sizes a desktop draws at each density.
declare -A ICON_SIZES=([96]="16x16 22x22 24x24 32x32 48x48 64x64 "
    [288]="16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 ")
for dpi in 120 144 192 288 96; do
    xs_change "Xft/DPI $((dpi * 1024))" || e2e_finish
    expect_density "$dpi" "at $dpi dpi every glyph is skingen's drawing for $dpi dpi"
    if [ -n "${ICON_SIZES[$dpi]:-}" ]; then
        demo_icon "$DEMO_WID"
        e2e_expect_eq "at $dpi dpi the window's icon offers the sizes drawn there" "$DEMO_ICON_SIZES" "${ICON_SIZES[$dpi]}"
    fi
done
# The controls still work at the density they came back to.
demo_click NimboCheck4
demo_look NimboCheck1 0:0 NimboCheck4 1:1
demo_expect_looks "back at 96 a click still checks NimboCheck4"
demo_end

xs_change "Xft/DPI $((144 * 1024))" || e2e_finish
start_program plain e2e-demo-plain || e2e_finish
GLYPHS=sharp
expect_density 144 "strips without density sets: at 144 dpi every glyph is its strip enlarged by sharp bilinear"
demo_end
e2e_finish
