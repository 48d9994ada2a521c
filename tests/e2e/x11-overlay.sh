#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Overlays (the translucent click-through pulse windows) under openbox,
# first with software blending (no compositor), then with xcompmgr: the
# blended pixels, clicks passing through, no focus, no taskbar entry, the
# owner staying active, a whole pulse leaving nothing behind.
#
# Expected pixels are bg + (src - bg) * alpha / 255 from the known colours.
# The backend rounds to the nearest integer, and the compositor does its own
# arithmetic on premultiplied values, so every blended pixel is allowed ±1.
# Usage: x11-overlay.sh PATH/TO/e2e-x11-probe
source "$(dirname "$0")/lib.sh"
probe=$1
export E2E_PROBE=$probe

# The overlay's colour and alpha, and the frame's two halves (see X11Probe.cpp).
src=(48 96 192)
alpha=134
left=(32 64 128)
right=(200 40 40)

# blend BG_R BG_G BG_B: the expected "R G B" of the overlay over that colour.
blend() { e2e_blend "$alpha" "${src[@]}" "$@"; }

e2e_begin "X11 overlays"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
# Asked for its diagnostics, the backend says which way it blends overlays.
NIMBO_DEBUG=1 e2e_spawn_app probe "$probe"
e2e_wait_line probe '^READY$' || e2e_finish
e2e_wait_line probe '^focus-in' || e2e_finish
e2e_find_window '^Probe' || e2e_finish
wid=$E2E_WID
x=$(e2e_geometry "$wid" x)
y=$(e2e_geometry "$wid" y)
active="window id # $(e2e_hex_id "$wid")"

# overlay_checks MODE: one overlay at frame (100,50) 29 x 29 over the left
# half, another straddling both halves and the frame's left edge; then the
# window properties, a click through it and the focus.
overlay_checks() {
    local mode=$1
    e2e_send probe "overlay 100 50 29 29 $alpha 3060c0"
    e2e_wait_line probe '^overlay-shown$' || return
    read -r r g b <<<"$(blend "${left[@]}")"
    e2e_wait_pixel "$mode-1.png" $((x + 110)) $((y + 60)) "$r" "$g" "$b" 1
    e2e_expect_pixels "$mode-1.png" 1 \
        "$mode: blended over the left half, top-left:$((x + 100)):$((y + 50)):$r:$g:$b" \
        "$mode: blended over the left half, bottom-right:$((x + 128)):$((y + 78)):$r:$g:$b" \
        "$mode: just left of the overlay is untouched:$((x + 99)):$((y + 50)):${left[0]}:${left[1]}:${left[2]}" \
        "$mode: just below the overlay is untouched:$((x + 100)):$((y + 79)):${left[0]}:${left[1]}:${left[2]}"

    # Over the right half of the frame and past the window's left edge: the
    # expected colour outside the client area comes from a screenshot taken
    # before the overlay moved there.
    e2e_send probe "close-overlay"
    e2e_wait_line probe '^overlay-closed$'
    e2e_wait_pixel "$mode-before.png" $((x + 110)) $((y + 60)) "${left[@]}" 0
    local outside
    outside=$(e2e_pixels "$mode-before.png" $((x - 5)) $((y + 120)))
    e2e_send probe "overlay -20 110 200 29 $alpha 3060c0"
    e2e_wait_line probe '^overlay-shown$' || return
    local lr lg lb rr rg rb or og ob
    read -r lr lg lb <<<"$(blend "${left[@]}")"
    e2e_wait_pixel "$mode-2.png" $((x + 151)) $((y + 120)) "$lr" "$lg" "$lb" 1
    read -r rr rg rb <<<"$(blend "${right[@]}")"
    # shellcheck disable=SC2086
    read -r or og ob <<<"$(blend $outside)"
    e2e_expect_pixels "$mode-2.png" 1 \
        "$mode: wide overlay over the left half:$((x + 151)):$((y + 120)):$lr:$lg:$lb" \
        "$mode: wide overlay over the right half:$((x + 152)):$((y + 120)):$rr:$rg:$rb" \
        "$mode: wide overlay outside the window:$((x - 5)):$((y + 120)):$or:$og:$ob"

    e2e_send probe "sync"
    e2e_wait_line probe '^synced$'
    local shadow
    shadow=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Shadow".*/\1/p' | head -1)
    if [ -z "$shadow" ]; then
        e2e_fail "$mode: the overlay window exists"
        return
    fi
    e2e_expect_eq "$mode: override-redirect" "$(e2e_geometry "$shadow" override)" yes
    e2e_expect_eq "$mode: a notification window" "$(e2e_prop "$shadow" _NET_WM_WINDOW_TYPE)" "_NET_WM_WINDOW_TYPE_NOTIFICATION"
    e2e_check "$mode: transient for the frame" grep -qi "$(e2e_hex_id "$wid")" <<<"$(xprop -id "$shadow" WM_TRANSIENT_FOR)"
    e2e_check "$mode: declines the input focus" grep -q 'accepts input or input focus: False' <<<"$(xprop -id "$shadow" WM_HINTS)"
    e2e_check "$mode: not in the window manager's client list" \
        bash -c '! grep -qi "$1" <<<"$2"' _ "$shadow" "$(e2e_root_prop _NET_CLIENT_LIST)"
    e2e_expect_eq "$mode: the frame stays active" "$(e2e_root_prop _NET_ACTIVE_WINDOW)" "$active"
    e2e_expect_eq "$mode: the frame never lost the focus" "$(e2e_count_lines probe '^focus-out')" 0

    # A click on the overlay lands on the frame beneath, at the same spot.
    xdotool mousemove $((x + 60)) $((y + 124)) click 1
    e2e_expect_line probe '^button-down 1 60 124 ' "$mode: a click on the overlay reaches the frame beneath" 5
    e2e_send probe "close-overlay"
    e2e_wait_line probe '^overlay-closed$'
}

# ---- Without a compositor: software blending -------------------------------------
overlay_checks software
e2e_check "software blending is announced" grep -q 'overlays use software blending (no compositor)' "$E2E_DIR/probe.err"

# The frame's own pixels beneath stay live: the next update blends over what
# the frame presents now, not over what was grabbed when the overlay appeared.
# fill_frame RRGGBB: the whole frame in one colour. show_overlay "X Y W H".
fill_frame() {
    e2e_send probe "fill 0 0 152 161 $1"
    e2e_wait_line probe '^filled$'
}
show_overlay() {
    e2e_send probe "overlay $1 $alpha 3060c0"
    e2e_wait_line probe '^overlay-shown$'
}
show_overlay "100 50 29 29"
fill_frame 00ff00
show_overlay "100 50 29 29"
e2e_screenshot live.png
read -r r g b <<<"$(blend 0 255 0)"
e2e_expect_pixel live.png $((x + 110)) $((y + 60)) "$r" "$g" "$b" 1 "software: blended over the frame's newest pixels"
# Grown by a few pixels on every side, as a pulse grows: the new edge and
# the part it had already covered are blended over the same pixels.
show_overlay "94 44 41 41"
e2e_screenshot grown.png
e2e_expect_pixels grown.png 1 \
    "software: the grown edge is blended over the frame:$((x + 94)):$((y + 44)):$r:$g:$b" \
    "software: the grown right edge too:$((x + 134)):$((y + 60)):$r:$g:$b" \
    "software: the part covered before stays blended over the frame:$((x + 110)):$((y + 60)):$r:$g:$b"
# The frame presents once more into the same image: the next update sees it.
fill_frame ffff00
show_overlay "94 44 41 41"
e2e_screenshot again.png
read -r r g b <<<"$(blend 255 255 0)"
e2e_expect_pixel again.png $((x + 110)) $((y + 60)) "$r" "$g" "$b" 1 "software: blended over what the frame presented since"
fill_frame 204080

# A whole pulse (twenty growing, fading updates) leaves no window and, once
# the frame has repainted, no trace.
e2e_send probe "close-overlay"
e2e_wait_line probe '^overlay-closed$'
e2e_send probe "pulse 140 80"
e2e_expect_line probe '^pulse-done$' "software: a whole pulse runs" 10
e2e_check "software: no overlay window is left" bash -c '! xwininfo -root -children | grep -q "\"Shadow\""'
frame_repainted() {
    e2e_screenshot repaint.png >/dev/null 2>&1
    [ "$(e2e_pixels repaint.png $((x + 140)) $((y + 80)))" == "${left[*]}" ]
}
e2e_wait_for "the frame beneath the pulse to be repainted" 5 frame_repainted && e2e_pass "software: the frame is whole again after the pulse"

# An overlay destroyed from outside in the middle of a pulse: the program
# hears of it, goes on, and every later update is dropped quietly.
e2e_send probe "pulse 140 80 100"
e2e_wait_for "a long pulse to show" 5 bash -c 'xwininfo -root -children | grep -q "\"Shadow\""'
shadow=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Shadow".*/\1/p' | head -1)
xdotool windowclose "$shadow"
e2e_expect_line probe '^destroyed window=[0-9]+$' "an overlay destroyed from outside is reported" 5
e2e_expect_line probe '^pulse-done$' "the pulse runs on to its end" 20
e2e_send probe sync
e2e_expect_line probe '^synced$' "and the program goes on" 5

# ---- With a compositor: an ARGB window -----------------------------------------------
e2e_start_compositor || e2e_finish
overlay_checks compositor
e2e_check "the compositor path is announced" grep -q 'overlays use the compositor' "$E2E_DIR/probe.err"
e2e_send probe "pulse 140 80"
e2e_expect_line probe '^pulse-done$' "compositor: a whole pulse runs" 10

e2e_send probe quit
e2e_expect_exit probe 0 "the probe quits with 0" 5
e2e_finish
