#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Software-blended overlays on a 16-bit (RGB 565) display, where the screen
# holds every colour rounded to fewer bits than the program drew it in. The
# overlay must still tell the frame's own pixels beneath it from the rest of
# the screen, so that its next update blends over what the frame presents
# now, and over a part the frame left out of a present, what was there.
# Usage: x11-overlay-565.sh PATH/TO/e2e-x11-probe
source "$(dirname "$0")/lib.sh"
probe=$1

# The overlay's colour and alpha (see x11-overlay.sh).
src=(48 96 192)
alpha=134
# 565 keeps 5 bits of red and blue and 6 of green: a pixel read back may be
# up to 4 levels from the colour drawn, and a blend over it a few more.
tolerance=8

blend() { e2e_blend "$alpha" "${src[@]}" "$@"; }

e2e_begin "X11 overlays on a 16-bit display"
e2e_start_xvfb 1024x768x16 || e2e_finish
e2e_start_openbox || e2e_finish
e2e_spawn_app probe "$probe" --overlays=software
e2e_wait_line probe '^READY$' || e2e_finish
e2e_find_window '^Probe' || e2e_finish
wid=$E2E_WID
x=$(e2e_geometry "$wid" x)
y=$(e2e_geometry "$wid" y)

# The overlay appears over the left half, then the frame presents green in
# that half only, and the overlay updates.
e2e_send probe "overlay 100 50 29 29 $alpha 3060c0"
e2e_wait_line probe '^overlay-shown$' || e2e_finish
e2e_send probe "fill 0 0 152 161 00ff00"
e2e_wait_line probe '^filled$'
e2e_send probe "overlay 100 50 29 29 $alpha 3060c0"
e2e_wait_line probe '^overlay-shown$'
e2e_send probe sync
e2e_wait_line probe '^synced$'
e2e_screenshot live.png
read -r r g b <<<"$(blend 0 255 0)"
e2e_expect_pixel live.png $((x + 110)) $((y + 60)) "$r" "$g" "$b" "$tolerance" \
    "blended over the frame's newest pixels"

# Straddling both halves: the right half was left out of the green present
# and still shows its first colour beneath the blend.
e2e_send probe "overlay 140 50 29 29 $alpha 3060c0"
e2e_wait_line probe '^overlay-shown$'
e2e_send probe "fill 0 0 152 161 204080"
e2e_wait_line probe '^filled$'
e2e_send probe "overlay 140 50 29 29 $alpha 3060c0"
e2e_wait_line probe '^overlay-shown$'
e2e_send probe sync
e2e_wait_line probe '^synced$'
e2e_screenshot straddle.png
read -r lr lg lb <<<"$(blend 32 64 128)"
read -r rr rg rb <<<"$(blend 200 40 40)"
e2e_expect_pixels straddle.png "$tolerance" \
    "over the half presented again:$((x + 150)):$((y + 60)):$lr:$lg:$lb" \
    "over the half left out of the present:$((x + 153)):$((y + 60)):$rr:$rg:$rb"

e2e_send probe quit
e2e_expect_exit probe 0 "the probe quits with 0" 5
e2e_finish
