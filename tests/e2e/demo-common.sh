# SPDX-License-Identifier: MIT
# Shared parts of the demo program's end-to-end tests, on top of lib.sh:
# where the glyphs are on the form, starting the program, and reading from
# a screenshot which frame of its skin strip each control shows.
#
# Source it from a demo-*.sh script whose arguments are the folder of the
# programs and the folder of the skin strips:
#
#   demo_start demo [PROGRAM]        # waits until the form is shown and focused
#   demo_look NimboCheck1 1:1        # the model: frame 1 (hover) with the mark
#   demo_expect_looks "a click toggles it"   # waits until the screen agrees
#   demo_click NimboCheck2           # on the middle of its glyph
#   demo_round_trip NimboCheck5 1:0  # returns once all input so far is handled
#   demo_expect_looks_now "a leave"  # one screenshot, once the program was idle
#
# A look is FRAME:MARK: the frame of the strip (0 normal, 1 hover, 2 down,
# 3 disabled, 4 focused) and whether the check mark lies over it. The model
# holds the look of all nine controls, and every comparison checks all of
# them, so a change where none was meant is caught too.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DEMO_BIN=$1
DEMO_SKINS=$2
DEMO_GLYPH=$DEMO_BIN/e2e-demo-glyph
DEMO_TITLE='TNimboCheck Example'

# The controls in tab order, the disabled one in its place among them.
DEMO_CONTROLS=(NimboCheck1 NimboCheck2 NimboCheck3 NimboCheck8 NimboCheck9 NimboCheck10 NimboCheck4 NimboCheck5 NimboCheck6)
# The glyph's top-left corner in the form's client area. The radio controls
# sit in the group box, whose client area starts at (8,72); NimboCheck6 is 20
# pixels high, so its 13-pixel glyph starts 3 pixels down.
declare -A DEMO_GLYPH_X=([NimboCheck1]=24 [NimboCheck2]=24 [NimboCheck3]=24
    [NimboCheck8]=24 [NimboCheck9]=24 [NimboCheck10]=24
    [NimboCheck4]=176 [NimboCheck5]=176 [NimboCheck6]=176)
declare -A DEMO_GLYPH_Y=([NimboCheck1]=16 [NimboCheck2]=32 [NimboCheck3]=48
    [NimboCheck8]=92 [NimboCheck9]=108 [NimboCheck10]=124
    [NimboCheck4]=24 [NimboCheck5]=56 [NimboCheck6]=91)
# The strip each control draws: its own, or its prototype's.
declare -A DEMO_STRIP=([NimboCheck1]=NimboCheck1 [NimboCheck2]=NimboCheck1 [NimboCheck3]=NimboCheck1
    [NimboCheck8]=NimboCheck8 [NimboCheck9]=NimboCheck8 [NimboCheck10]=NimboCheck8
    [NimboCheck4]=NimboCheck4 [NimboCheck5]=NimboCheck5 [NimboCheck6]=NimboCheck6)

declare -A DEMO_LOOK=()
declare -A DEMO_SEEN=()
# The model as it was when the screen last showed it whole.
declare -A DEMO_SHOWN=()
DEMO_DIFF=""

# The state once shown: NimboCheck1 has the focus, NimboCheck2 and
# NimboCheck8 are checked, NimboCheck3 is disabled.
demo_initial_looks() {
    DEMO_LOOK=([NimboCheck1]=4:0 [NimboCheck2]=0:1 [NimboCheck3]=3:0
        [NimboCheck8]=0:1 [NimboCheck9]=0:0 [NimboCheck10]=0:0
        [NimboCheck4]=0:0 [NimboCheck5]=0:0 [NimboCheck6]=0:0)
}

# demo_look NAME LOOK [NAME LOOK ...]: changes the model.
demo_look() {
    while [ $# -ge 2 ]; do
        DEMO_LOOK[$1]=$2
        shift 2
    done
}

# Screen coordinates of a point of a control's glyph.
demo_glyph_x() { echo $((DEMO_X + DEMO_GLYPH_X[$1] + ${2:-0})); }
demo_glyph_y() { echo $((DEMO_Y + DEMO_GLYPH_Y[$1] + ${2:-0})); }
demo_strip() { echo "$DEMO_SKINS/${DEMO_STRIP[$1]}.bmp"; }

# demo_shot NAME: a screenshot in $E2E_DIR/NAME.ppm, the form the helper reads.
demo_shot() { import -window root -depth 8 "$E2E_DIR/$1.ppm"; }

# demo_icon WID: the window's _NET_WM_ICON, one value a line, in DEMO_ICON,
# and the size of each of its images ("16x16 32x32 ") in DEMO_ICON_SIZES.
demo_icon() {
    # xprop shows 250000 bytes of a property unless told otherwise.
    DEMO_ICON=$(xprop -id "$1" -len 1000000 -notype -f _NET_WM_ICON 32x _NET_WM_ICON | sed 's/^[^=]*= *//' \
        | tr -d ' ' | tr ',' '\n')
    DEMO_ICON_SIZES=""
    local words at=0 w h
    mapfile -t words <<<"$DEMO_ICON"
    while ((at + 1 < ${#words[@]})); do
        w=$((words[at])) h=$((words[at + 1]))
        DEMO_ICON_SIZES+="${w}x$h "
        at=$((at + 2 + w * h))
    done
    ((at == ${#words[@]})) || DEMO_ICON_SIZES+="(the last image is cut short)"
}

# demo_read_looks SHOT: what every control shows in $E2E_DIR/SHOT.ppm, into
# DEMO_SEEN (the looks that fit, or "none").
demo_read_looks() {
    local args=() name lines
    for name in "${DEMO_CONTROLS[@]}"; do
        args+=("$(demo_glyph_x "$name")" "$(demo_glyph_y "$name")" "$(demo_strip "$name")")
    done
    mapfile -t lines < <("$DEMO_GLYPH" identify "$E2E_DIR/$1.ppm" "${args[@]}")
    local i
    for i in "${!DEMO_CONTROLS[@]}"; do
        DEMO_SEEN[${DEMO_CONTROLS[i]}]=${lines[i]:-unreadable}
    done
    [ "${#lines[@]}" -eq "${#DEMO_CONTROLS[@]}" ]
}

# demo_looks_match: a fresh screenshot shows the model; DEMO_DIFF says what
# not. Returns 1 when the screen shows something else, 2 when the screenshot
# could not be taken or read.
demo_looks_match() {
    DEMO_DIFF=""
    demo_shot looks || { DEMO_DIFF=" no screenshot"; return 2; }
    demo_read_looks looks || { DEMO_DIFF=" the screenshot could not be read"; return 2; }
    local name
    for name in "${DEMO_CONTROLS[@]}"; do
        [[ " ${DEMO_SEEN[$name]} " == *" ${DEMO_LOOK[$name]} "* ]] ||
            DEMO_DIFF+=" $name shows '${DEMO_SEEN[$name]}', expected ${DEMO_LOOK[$name]};"
    done
    [ -z "$DEMO_DIFF" ]
}

# demo_expect_looks DESCRIPTION [TIMEOUT]: waits until the screen shows the
# model (animations and the pulse window settle in the meantime); one check.
# When it fails, the last screenshot stays as failed-N.ppm.
demo_expect_looks() {
    _demo_wait_looks "$1" "${2:-5}" no
}

# demo_expect_looks_directly DESCRIPTION [NAME LOOK ...]: the same for a
# change that must show at once. On the way every control may show only the
# look it showed when the last check passed, its look in the model, or a
# look given here (the pressed frame between a press and its release). A
# fade passes through pictures between two frames, which fit none of them,
# so the first screenshot that catches one fails the check, however slowly
# the program or the machine goes. The time allowed only ends a test whose
# program never gets there.
demo_expect_looks_directly() {
    local desc=$1 passing=""
    shift
    while [ $# -ge 2 ]; do
        passing+=" $1=$2"
        shift 2
    done
    _demo_wait_looks "$desc" 10 yes "$passing"
}

# _demo_wait_looks DESCRIPTION TIMEOUT DIRECTLY [PASSING]: the loop of both;
# PASSING holds the looks allowed on the way as NAME=LOOK words.
_demo_wait_looks() {
    local desc=$1 timeout=$2 directly=$3 passing=" ${4:-} "
    local end_ns status stray name look fits
    end_ns=$(e2e_deadline "$timeout")
    while :; do
        demo_looks_match
        status=$?
        [ $status -eq 0 ] && break
        stray=""
        if [ "$directly" == yes ] && [ $status -eq 1 ]; then
            for name in "${DEMO_CONTROLS[@]}"; do
                fits=0
                for look in ${DEMO_SHOWN[$name]:-} ${DEMO_LOOK[$name]}; do
                    [[ " ${DEMO_SEEN[$name]} " == *" $look "* ]] && fits=1
                done
                for look in ${DEMO_SEEN[$name]}; do
                    [[ "$passing" == *" $name=$look "* ]] && fits=1
                done
                [ $fits -eq 1 ] || stray+=" on the way $name showed '${DEMO_SEEN[$name]}';"
            done
        fi
        if [ -n "$stray" ] || [ "$(date +%s%N)" -ge "$end_ns" ]; then
            cp "$E2E_DIR/looks.ppm" "$E2E_DIR/failed-$((E2E_FAILED + 1)).ppm" 2>/dev/null
            e2e_fail "$desc:${stray:-$DEMO_DIFF} (screenshot failed-$((E2E_FAILED + 1)).ppm)"
            return 1
        fi
        sleep "$E2E_POLL"
    done
    for name in "${DEMO_CONTROLS[@]}"; do
        DEMO_SHOWN[$name]=${DEMO_LOOK[$name]}
    done
    e2e_pass "$desc"
}

# demo_round_trip NAME LOOK [TIMEOUT]: moves the pointer onto a control and
# returns once that control shows LOOK (its hover frame); the model learns
# the look. The program handles its input in the order it came and puts what
# it painted on the screen before it waits for more, so once the look shows,
# all input sent before the move has been handled, what it painted is on the
# screen, and every window the program made meanwhile exists. Only that
# control is read: the looks of the others may not be known yet.
demo_round_trip() {
    demo_look "$1" "$2"
    demo_pointer_to "$1"
    shows_look() {
        demo_shot trip && demo_read_looks trip && [[ " ${DEMO_SEEN[$1]} " == *" $2 "* ]]
    }
    e2e_wait_for "$1 to show $2 after the input before it" "${3:-10}" shows_look "$1" "$2"
}

# demo_idle_round_trip: returns once the program has been idle after all
# input sent before the call, and what it painted then is on the screen.
# The class library notes which control the pointer is over only when the
# program runs out of input, just after it has put its pixels on the
# screen, and no input's effect shows that moment. Two repaint round trips
# one after the other do: once the second one's repaint shows, the program
# ran out of input after the first, looked at the pointer, and put what
# that painted on the screen with the second. They expose a corner of the
# form away from every control the tests point at.
demo_idle_round_trip() {
    e2e_repaint_round_trip "$DEMO_WID" 270 130 30 25 && e2e_repaint_round_trip "$DEMO_WID" 270 130 30 25
}

# demo_expect_looks_now DESCRIPTION: once the program has been idle after all
# input sent so far, one screenshot must show the model: what the program
# does at once is done by then, and what it would do only over time (a
# fade) is not.
demo_expect_looks_now() {
    demo_idle_round_trip || return 1
    demo_expect_looks "$1" 0
}

# demo_move_pointer X Y: the pointer to a point of the screen. xdotool's
# --sync waits for the pointer to move, which it never does when it is
# already there.
demo_move_pointer() {
    local at
    at=$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')
    [ "$at" == "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}

# demo_park_pointer: the pointer on the desktop, away from the form.
demo_park_pointer() { demo_move_pointer 5 5; }

# demo_find_window --name|--class REGEX: waits for a viewable window whose
# title or class matches; its id in DEMO_FOUND. NOTE: polls instead of
# "xdotool search --sync", which gives up at once when a window it looks at
# is destroyed meanwhile, as happens just after an earlier program ended.
demo_find_window() {
    DEMO_FOUND=""
    found() {
        DEMO_FOUND=$(xdotool search --onlyvisible "$1" "$2" 2>/dev/null | head -1)
        [ -n "$DEMO_FOUND" ]
    }
    e2e_wait_for "a window with $1 '$2'" 10 found "$@"
}

# demo_start NAME [PROGRAM]: starts the program (the real one unless named)
# with the pointer away from it, waits for its window and for the look it
# has once shown and active; sets DEMO_WID and the client origin DEMO_X, DEMO_Y.
demo_start() {
    local name=$1 program=${2:-nimbo-demo}
    demo_park_pointer
    e2e_spawn "$name" "$DEMO_BIN/$program"
    demo_find_window --name "^$DEMO_TITLE\$" || return 1
    DEMO_WID=$DEMO_FOUND
    DEMO_NAME=$name
    DEMO_X=$(e2e_geometry "$DEMO_WID" x)
    DEMO_Y=$(e2e_geometry "$DEMO_WID" y)
    demo_initial_looks
    demo_expect_looks "$name: the form is shown, NimboCheck1 focused" 10
}

# demo_terminal NAME: what NAME wrote to standard error, without the
# statistics of suppressed leaks that a sanitizer build adds at its end.
demo_terminal() {
    grep -Ev '^-+$|^Suppressions used:|^ *count +bytes +template$|^ *[0-9]+ +[0-9]+ ' "$E2E_DIR/$1.err"
}

# demo_pointer_to NAME: the pointer on the middle of a control's glyph.
demo_pointer_to() { demo_move_pointer "$(demo_glyph_x "$1" 6)" "$(demo_glyph_y "$1" 6)"; }

# demo_client_point X Y: the pointer on a point of the form's client area.
demo_client_point() { demo_move_pointer $((DEMO_X + $1)) $((DEMO_Y + $2)); }

# demo_click NAME: a left click on the middle of a control's glyph. The
# button goes down and up in one quick sequence (xdotool's "click" waits
# in between).
demo_click() {
    demo_pointer_to "$1"
    xdotool mousedown 1 mouseup 1
}

# demo_end: closes the window with Alt+F4 and waits for the program.
demo_end() {
    xdotool key alt+F4
    e2e_expect_exit "$DEMO_NAME" 0 "$DEMO_NAME: ends with 0 after Alt+F4" 10
}

# Pulse windows ------------------------------------------------------------------

# xev reports every window created, configured and destroyed on the root, so
# no step of a 210 ms pulse escapes, however busy the machine. Its output is
# in $E2E_DIR/xev.out, read one event a line.

# demo_watch_root: starts xev on the root and waits until it listens.
demo_watch_root() {
    e2e_spawn xev stdbuf -oL xev -root -event substructure -event property
    # A property set on the root once xev listens shows it is ready.
    marked() {
        xprop -root -f _NIMBO_E2E_MARK 32c -set _NIMBO_E2E_MARK 1
        grep -q '_NIMBO_E2E_MARK' "$E2E_DIR/xev.out"
    }
    e2e_wait_for "xev to listen" 10 marked
}

# demo_root_sync: returns once xev has reported every event that the server
# made on the root before the call. A property set on the root now is
# reported after all of them.
demo_root_sync() {
    local from
    from=$(demo_root_mark)
    xprop -root -f _NIMBO_E2E_MARK 32c -set _NIMBO_E2E_MARK 2
    mark_reported() { demo_root_events "$1" | grep -q '^PropertyNotify .*(_NIMBO_E2E_MARK)'; }
    e2e_wait_for "xev to report the mark set on the root" 10 mark_reported "$from"
}

# demo_root_mark: the line of xev's output from which the next events come.
demo_root_mark() { echo $(($(wc -l <"$E2E_DIR/xev.out") + 1)); }

# demo_root_events FROM_LINE: the events from that line of xev's output on, one a line.
demo_root_events() {
    tail -n +"$1" "$E2E_DIR/xev.out" | awk 'BEGIN { RS = "" } { gsub(/[ \t]*\n[ \t]*/, " "); print }'
}

# demo_overlays_created FROM_LINE: the override-redirect windows (pulses)
# created since the line, one id a line.
demo_overlays_created() {
    demo_root_events "$1" | sed -n 's/^CreateNotify .* window \(0x[0-9a-f]*\), .* override YES.*/\1/p'
}

# demo_pulse_line: the line of `xwininfo -root -children` for a pulse window.
# A pulse window is made 1 x 1 and gets its size at its first update; it is
# shown from then on.
demo_pulse_line() { xwininfo -root -children 2>/dev/null | grep '"Shadow"' | head -1; }
demo_pulse_shown() { [ -n "$(demo_pulse_line)" ] && [ "$(demo_pulse_size)" -ge 13 ] 2>/dev/null; }
demo_pulse_gone() { [ -z "$(demo_pulse_line)" ]; }
# Its id and its geometry: "WIDTH HEIGHT X Y".
demo_pulse_id() { demo_pulse_line | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'; }
demo_pulse_geometry() {
    demo_pulse_line | sed -n 's/.*) *\([0-9]*\)x\([0-9]*\)+\(-\?[0-9]*\)+\(-\?[0-9]*\) .*/\1 \2 \3 \4/p'
}
demo_pulse_size() { demo_pulse_geometry | cut -d' ' -f1; }

# The desktop's settings manager -------------------------------------------------

# xsettingsd publishes XSETTINGS on the test's display: the density, whether
# animations are wanted. One of them at a time, started by xs_start.
XS_CONF=""

# xs_start LINE...: xsettingsd publishing the given lines, waited for until
# the published settings can be read back.
xs_start() {
    XS_CONF=$E2E_DIR/xsettingsd.conf
    printf '%s\n' "$@" >"$XS_CONF"
    e2e_spawn xsettingsd xsettingsd -c "$XS_CONF"
    e2e_wait_for "xsettingsd to publish" 10 xs_publishes "$1"
}
xs_publishes() { dump_xsettings 2>/dev/null | grep -q "^${1%% *} *${1#* }\$"; }

# xs_change LINE...: new settings, reloaded by SIGHUP.
xs_change() {
    printf '%s\n' "$@" >"$XS_CONF"
    kill -HUP "${E2E_PID_OF[xsettingsd]}"
    e2e_wait_for "xsettingsd to publish the change" 10 xs_publishes "$1"
}

xs_stop() {
    kill -TERM "${E2E_PID_OF[xsettingsd]}" 2>/dev/null
    gone() { ! dump_xsettings >/dev/null 2>&1; }
    e2e_wait_for "xsettingsd to end" 10 gone
}
