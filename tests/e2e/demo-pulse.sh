#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pulse window after a toggle, without and then with a compositor:
#  - the real program: the window's whole course as the X server reports it
#    (created override-redirect, growing through every size from 15 to 29
#    pixels, each step centred on the glyph, then destroyed), the focus
#    staying put;
#  - the build whose animations tick every 200 ms: the window's name and
#    class, no taskbar entry, the form staying active, a second click passing
#    through it to the control, and its pixels: the glyph blended over the
#    form with the constant alpha of the step its size belongs to.
# Usage: demo-pulse.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"
# The X11 test probe can tell when the compositor owns its selection.
[ -x "$DEMO_BIN/e2e-x11-probe" ] && export E2E_PROBE=$DEMO_BIN/e2e-x11-probe

# The course of a pulse for 13-pixel frames, as stated for the control: the
# window's size at each of the 20 steps and the constant alpha of the steps
# of that size, in order.
EXPECTED_SIZES="15 17 19 21 23 25 27 29"
declare -A ALPHAS_OF_SIZE=(
    [15]="190,180"
    [17]="170,160,150,140,130,120,110,100"
    [19]="90,80,70,60"
    [21]="50,40"
    [23]="30"
    [25]="20"
    [27]="10"
    [29]="0"
)

# ---- Watching the root window ------------------------------------------------

# The first override-redirect window created since the line.
created_overlay() { demo_overlays_created "$1" | head -1; }
destroyed() { demo_root_events "$1" | grep -q "^DestroyNotify .* window $2\$\|^DestroyNotify .* window $2[ ,]"; }
# "WIDTH HEIGHT X Y" for every reconfiguration of the window.
configurations() {
    demo_root_events "$1" | sed -n "s/^ConfigureNotify .* window $2, (\(-\?[0-9]*\),\(-\?[0-9]*\)), width \([0-9]*\), height \([0-9]*\),.*/\3 \4 \1 \2/p"
}

elapsed_ms() { echo $((($(date +%s%N) - $1) / 1000000)); }

# The real program: one click, the pulse followed from birth to end. Asked
# for its diagnostics (with a compositor) it says which way it blends the
# pulse; otherwise (without one) it says nothing at all.
pulse_course() {
    local mode=$1
    if [ "$mode" == compositor ]; then
        NIMBO_DEBUG=1 demo_start "real-$mode" || return
    else
        demo_start "real-$mode" || return
    fi
    local from
    from=$(($(wc -l <"$E2E_DIR/xev.out") + 1))
    demo_click NimboCheck2
    local t0
    t0=$(date +%s%N)
    local pulse=""
    find_pulse() { pulse=$(created_overlay "$from") && [ -n "$pulse" ]; }
    e2e_wait_for "$mode: a pulse window" 5 find_pulse || return
    local appeared
    appeared=$(elapsed_ms "$t0")
    # Nothing but the program's own timer can end it: no input follows.
    e2e_wait_for "$mode: the pulse window to go" 5 destroyed "$from" "$pulse" || return
    e2e_pass "$mode: the pulse appears and goes by itself"
    # Seen through polling on a shared machine, for reading only: nominally
    # 10 and 210 ms, and the unit tests count its twenty ticks.
    echo "      $mode: the pulse window was seen $appeared ms after the click, its end $(elapsed_ms "$t0") ms after"

    local sizes="" w h x y off=""
    local cx cy
    cx=$(demo_glyph_x NimboCheck2 6)
    cy=$(demo_glyph_y NimboCheck2 6)
    while read -r w h x y; do
        [[ " $sizes " == *" ${w}x$h "* ]] || sizes+="${w}x$h "
        [ $((x + (w - 1) / 2 - cx)) -ge -1 ] && [ $((x + (w - 1) / 2 - cx)) -le 1 ] &&
            [ $((y + (h - 1) / 2 - cy)) -ge -1 ] && [ $((y + (h - 1) / 2 - cy)) -le 1 ] ||
            off+=" ${w}x$h+$x+$y"
    done < <(configurations "$from" "$pulse")
    local expected=""
    for w in $EXPECTED_SIZES; do expected+="${w}x$w "; done
    e2e_expect_eq "$mode: the pulse grows through its sizes" "${sizes% }" "${expected% }"
    e2e_expect_eq "$mode: every step is centred on the glyph at ($cx,$cy)" "${off:-none off}" "none off"

    demo_look NimboCheck2 1:0 NimboCheck1 0:0
    demo_expect_looks "$mode: the click cleared NimboCheck2 and gave it the focus"
    xdotool key space
    demo_look NimboCheck2 4:1
    demo_expect_looks "$mode: the focus stayed: Space toggles NimboCheck2 again"
    if [ "$mode" == compositor ]; then
        e2e_check "$mode: asked for diagnostics, the program says it blends through the compositor" \
            grep -q 'overlays use the compositor' "$E2E_DIR/real-$mode.err"
    fi
    demo_end
    if [ "$mode" != compositor ]; then
        e2e_expect_eq "$mode: from start to end, nothing on the terminal" "$(demo_terminal "real-$mode")" ""
    fi
}

# ---- The slow build -------------------------------------------------------------

# capture_step MODE: one screenshot of the pulse while its geometry holds
# still; STEP_SHOT and STEP_GEOMETRY are set when it did.
capture_step() {
    local before after
    before=$(demo_pulse_geometry)
    [ -n "$before" ] || return 1
    demo_shot step
    after=$(demo_pulse_geometry)
    [ "$before" == "$after" ] || return 1
    STEP_GEOMETRY=$before
}

# pulse_pixels MODE TOLERANCE: Space toggles NimboCheck2 (pointer away, so
# its look is the focused frame), and screenshots of the pulse must show the
# frame's edges blended over the form with an alpha of the steps of the
# window's size at that moment; two different steps must be caught. A
# compositor repaints when it gets to it, so a shot may show an older step
# than the geometry says: not every shot has to fit, two have to.
pulse_pixels() {
    local mode=$1 tolerance=$2
    demo_park_pointer
    e2e_wait_for "$mode: the earlier pulses to end" 6 demo_pulse_gone || return
    demo_look NimboCheck2 4:1
    demo_expect_looks "$mode: NimboCheck2 checked and focused once the pointer is gone" 10 || return
    cp "$E2E_DIR/looks.ppm" "$E2E_DIR/background.ppm"
    xdotool key space
    local fitted="" tried=0 seen="" end_ns w h x y result
    end_ns=$(e2e_deadline 8)
    : >"$E2E_DIR/pulse-checks.txt"
    while [ "$(date +%s%N)" -lt "$end_ns" ] && [ "$(wc -w <<<"$fitted")" -lt 2 ]; do
        if demo_pulse_gone; then
            [ -z "$seen" ] || break
            sleep "$E2E_POLL"
            continue
        fi
        seen=yes
        capture_step || continue
        read -r w h x y <<<"$STEP_GEOMETRY"
        [ "$w" -ge 15 ] || continue
        tried=$((tried + 1))
        if result=$("$DEMO_GLYPH" pulse "$E2E_DIR/step.ppm" "$E2E_DIR/background.ppm" "$x" "$y" "$w"             "$(demo_strip NimboCheck2)" 4 0 "${ALPHAS_OF_SIZE[$w]}" "$tolerance"); then
            local step
            step="${w}px/$(sed -n 's/^alpha //p' <<<"$result" | paste -sd/)"
            [[ " $fitted " == *" $step "* ]] || fitted+=" $step"
        else
            printf '%s\n  (size %s, alphas %s)\n' "$result" "$w" "${ALPHAS_OF_SIZE[$w]}" >>"$E2E_DIR/pulse-checks.txt"
        fi
    done
    if [ "$(wc -w <<<"$fitted")" -ge 2 ]; then
        e2e_pass "$mode: the pulse shows the glyph blended with its step's alpha (size/alpha:$fitted)"
    else
        e2e_fail "$mode: fewer than two pulse steps fitted ($tried shots tried, fitted:${fitted:- none}):"
        sed 's/^/    /' "$E2E_DIR/pulse-checks.txt"
    fi
    demo_look NimboCheck2 4:0
    demo_expect_looks "$mode: Space cleared NimboCheck2" 10
}

pulse_window() {
    local mode=$1 tolerance=$2
    demo_start "slow-$mode" e2e-demo-slow || return
    demo_click NimboCheck2
    e2e_wait_for "$mode: the pulse window" 5 demo_pulse_shown || return
    local line id
    line=$(demo_pulse_line)
    id=$(demo_pulse_id)
    e2e_check "$mode: the pulse window is named 'Shadow', of class 'ShadowClass'" \
        grep -q '"Shadow": ("e2e-demo-slow" "ShadowClass")' <<<"$line"
    e2e_expect_eq "$mode: it is override-redirect" "$(e2e_geometry "$id" override)" yes
    e2e_check "$mode: it is not in the window manager's client list" \
        bash -c '! grep -qi "$1" <<<"$2"' _ "$id" "$(e2e_root_prop _NET_CLIENT_LIST)"
    e2e_expect_eq "$mode: the form stays the active window" "$(e2e_root_prop _NET_ACTIVE_WINDOW)" \
        "window id # $(e2e_hex_id "$DEMO_WID")"
    local w h x y
    read -r w h x y <<<"$(demo_pulse_geometry)"
    e2e_expect_near "$mode: centred on the glyph across" $((x + (w - 1) / 2)) "$(demo_glyph_x NimboCheck2 6)" 1
    e2e_expect_near "$mode: centred on the glyph down" $((y + (h - 1) / 2)) "$(demo_glyph_y NimboCheck2 6)" 1

    # The first pulse runs for four seconds: it is still over the glyph
    # when the second click comes, which the control gets nonetheless.
    e2e_check "$mode: the pulse is still up for the second click" demo_pulse_shown
    xdotool mousedown 1 mouseup 1
    new_pulse() { local now; now=$(demo_pulse_id) && [ -n "$now" ] && [ "$now" != "$id" ]; }
    e2e_wait_for "$mode: the second toggle's pulse" 5 new_pulse && e2e_pass "$mode: the second click starts a new pulse"
    demo_look NimboCheck2 1:1 NimboCheck1 0:0
    demo_expect_looks "$mode: a click through the pulse toggles NimboCheck2 back" 10

    pulse_pixels "$mode" "$tolerance"
    e2e_wait_for "$mode: the last pulse to end" 6 demo_pulse_gone && e2e_pass "$mode: the pulse window goes at its end"
    demo_end
}

e2e_begin "demo pulse"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
demo_watch_root || e2e_finish
pulse_course software
# The program's own blending rounds once: ±1. The compositor works on
# premultiplied values and rounds again: ±2.
pulse_window software 1
e2e_start_compositor || e2e_finish
pulse_course compositor
pulse_window compositor 2
e2e_finish
