#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo as a screen reader sees it and drives it through AT-SPI2, with
# pyatspi (the library of Orca and Accerciser) in a helper that takes
# commands (atspi-probe.py). The reader turns accessibility on, as Orca does,
# and is there before the program: it hears the program's window become
# active and its focused control take the focus. The program is found by
# name; its frame, group box and nine controls have their roles, names,
# states and extents, and the extents are where the screenshot shows the
# glyphs; each radio button says its place in its group of three, and no
# action claims a shortcut. The "click" action on NimboCheck9 checks it and
# clears NimboCheck8, and the two state changes arrive as events; Tab moves
# the focus and a focus event follows. Keys reach the reader before the
# program, and a key the reader takes (KP_Enter, Orca's "where am I") never
# reaches a control. The accessibility bus is found through the root
# window's AT_SPI_BUS property and, once that is gone, through org.a11y.Bus
# on the session bus.
# Usage: dbus-run-session -- demo-accessibility.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# The system's Python, whatever comes first on the PATH: only it has the gi
# module of the Debian packages.
PYTHON=/usr/bin/python3
PROBE_SCRIPT="$(dirname "$0")/atspi-probe.py"

# The objects' rectangles in the form's client area, as the stored form
# places them (the radio controls inside the group box at (8,72)).
declare -A RECT=([NimboCheck1]=24,16,81,13 [NimboCheck2]=24,32,81,13 [NimboCheck3]=24,48,81,13
    [GroupBox1]=8,72,121,81 [NimboCheck8]=24,92,81,13 [NimboCheck9]=24,108,81,13 [NimboCheck10]=24,124,81,13
    [NimboCheck4]=176,24,81,13 [NimboCheck5]=176,56,89,13 [NimboCheck6]=176,88,100,20)
USABLE=enabled,focusable,sensitive,showing,visible
declare -A STATES=([NimboCheck1]=enabled,focusable,focused,sensitive,showing,visible
    [NimboCheck2]=checked,$USABLE [NimboCheck3]=showing,visible [GroupBox1]=enabled,sensitive,showing,visible
    [NimboCheck8]=checked,$USABLE [NimboCheck9]=$USABLE [NimboCheck10]=$USABLE
    [NimboCheck4]=$USABLE [NimboCheck5]=$USABLE [NimboCheck6]=$USABLE)
declare -A ROLE=([GroupBox1]=panel [NimboCheck8]='radio button' [NimboCheck9]='radio button'
    [NimboCheck10]='radio button')
declare -A NAME=([GroupBox1]=RadioGroup [NimboCheck8]=NimboRadio [NimboCheck9]=NimboRadio [NimboCheck10]=NimboRadio
    [NimboCheck4]='XP style' [NimboCheck5]='Vista style' [NimboCheck6]='MacOS style')

e2e_begin "the demo seen and driven through AT-SPI2"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    e2e_fail "no session bus: run the script under dbus-run-session"
    e2e_finish
fi
unset AT_SPI_BUS_ADDRESS
# Turning accessibility on is remembered in the user's settings: keep them here.
export XDG_CONFIG_HOME="$E2E_DIR/config"
mkdir -p "$XDG_CONFIG_HOME"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish

# The session bus starts the accessibility bus on demand; what it starts
# must see this display and these folders.
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'DISPLAY': '$DISPLAY', 'HOME': '$HOME', 'XDG_CONFIG_HOME': '$XDG_CONFIG_HOME'}" >/dev/null
address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress)
e2e_check "the session bus starts the accessibility bus" grep -q 'unix:' <<<"$address"
root_has_bus() { [[ "$(e2e_root_prop AT_SPI_BUS)" == *unix:* ]]; }
e2e_wait_for "the root window's AT_SPI_BUS" 10 root_has_bus || e2e_finish

# The reader turns accessibility on, as Orca does when it starts.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' >/dev/null
e2e_spawn_app probe "$PYTHON" "$PROBE_SCRIPT"
e2e_wait_line probe '^ready$' || e2e_finish

demo_start demo || e2e_finish
e2e_check "with a bus to find, the program loaded the bridge" grep -q nimbo-atspi "/proc/${E2E_PID_OF[demo]}/maps"
e2e_expect_line probe '^event\|window:activate\|Form1\|' "a reader there before the program hears its window become active" 15
e2e_expect_line probe '^event\|focus:\|NimboCheck1\|' "and hears its focused control take the focus"
e2e_send probe "find nimbo-demo"
e2e_expect_line probe '^app\|nimbo-demo\|1$' "the program is on the desktop, by its name, with its one frame" 15 ||
    e2e_finish

# ---- The objects ----------------------------------------------------------------

e2e_send probe "list"
e2e_wait_line probe '^listed\|' || e2e_finish
e2e_expect_eq "eleven objects: the frame, the group box, nine controls" \
    "$(grep -c '^object|' "$E2E_DIR/probe.out")" 11
declare -A SEEN_ROLE=() SEEN_NAME=() SEEN_STATES=() SEEN_SCREEN=() SEEN_WINDOW=() SEEN_ACTIONS=()
while IFS='|' read -r _ id role name states screen window actions; do
    SEEN_ROLE[$id]=$role SEEN_NAME[$id]=$name SEEN_STATES[$id]=$states
    SEEN_SCREEN[$id]=$screen SEEN_WINDOW[$id]=$window SEEN_ACTIONS[$id]=$actions
done < <(grep '^object|' "$E2E_DIR/probe.out")

width=$(e2e_geometry "$DEMO_WID" width)
height=$(e2e_geometry "$DEMO_WID" height)
e2e_expect_eq "Form1: a frame named by the window's title" "${SEEN_ROLE[Form1]:-}|${SEEN_NAME[Form1]:-}" \
    "frame|$DEMO_TITLE"
e2e_expect_eq "Form1: active, showing, visible" "${SEEN_STATES[Form1]:-}" active,enabled,sensitive,showing,visible
e2e_expect_eq "Form1: extents are the window's client area (xwininfo)" "${SEEN_SCREEN[Form1]:-}" \
    "$DEMO_X,$DEMO_Y,$width,$height"

for id in GroupBox1 "${DEMO_CONTROLS[@]}"; do
    IFS=, read -r x y w h <<<"${RECT[$id]}"
    e2e_expect_eq "$id: role and name" "${SEEN_ROLE[$id]:-}|${SEEN_NAME[$id]:-}" \
        "${ROLE[$id]:-check box}|${NAME[$id]:-NimboCheck}"
    e2e_expect_eq "$id: states" "${SEEN_STATES[$id]:-}" "${STATES[$id]}"
    e2e_expect_eq "$id: screen extents" "${SEEN_SCREEN[$id]:-}" "$((DEMO_X + x)),$((DEMO_Y + y)),$w,$h"
    e2e_expect_eq "$id: window extents" "${SEEN_WINDOW[$id]:-}" "$x,$y,$w,$h"
    [ "$id" == GroupBox1 ] || e2e_expect_eq "$id: one action, click" "${SEEN_ACTIONS[$id]:-}" click
done

# The glyphs are where the extents say: read the screenshot at the extents'
# places (the glyph is as high as a frame of the strip, 13 pixels, centred
# in the control), not at the places this script knows.
for id in "${DEMO_CONTROLS[@]}"; do
    IFS=, read -r x y w h <<<"${SEEN_SCREEN[$id]:-0,0,0,0}"
    DEMO_GLYPH_X[$id]=$((x - DEMO_X))
    DEMO_GLYPH_Y[$id]=$((y - DEMO_Y + (h - 13) / 2))
done
demo_expect_looks "every control's glyph lies at its extents on the screenshot"

place=1
for id in NimboCheck8 NimboCheck9 NimboCheck10; do
    e2e_send probe "group $id"
    e2e_expect_line probe "^group\\|$id\\|$place\\|3\$" "$id is $place of 3 in its group"
    place=$((place + 1))
done
e2e_send probe "group NimboCheck4"
e2e_expect_line probe '^group\|NimboCheck4\|0\|0$' "a check box belongs to no group"
e2e_send probe "binding NimboCheck5"
e2e_expect_line probe '^binding\|NimboCheck5\|$' "the click action of \"&Vista style\" claims no shortcut"

IFS=, read -r x y w h <<<"${SEEN_SCREEN[NimboCheck9]:-0,0,0,0}"
e2e_send probe "at $((x + 5)) $((y + 5))"
e2e_expect_line probe '^at\|NimboCheck9$' "the object at a point of NimboCheck9 is NimboCheck9"

# ---- Driving it -----------------------------------------------------------------

e2e_send probe "act NimboCheck9"
e2e_expect_line probe '^acted\|NimboCheck9\|True$' "the click action on NimboCheck9 is carried out"
e2e_expect_line probe '^event\|object:state-changed:checked\|NimboCheck9\|1$' "NimboCheck9 says it became checked"
e2e_expect_line probe '^event\|object:state-changed:checked\|NimboCheck8\|0$' "NimboCheck8 says it was cleared"
# probe_answer REGEX: waits quietly (a failure is the caller's to count)
# for the probe's answer to the command sent last.
probe_answer() {
    local end
    end=$(e2e_deadline 5)
    until e2e_has_line probe "$1"; do
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep "$E2E_POLL"
    done
}
# states_are ID STATES: asks for the object's states; true when they are those given.
states_are() {
    e2e_send probe "states $1"
    probe_answer "^states\\|$1\\|" && e2e_has_line probe "^states\\|$1\\|$2\$"
}
e2e_wait_for "NimboCheck9 to be checked and focused" 10 states_are NimboCheck9 checked,enabled,focusable,focused,sensitive,showing,visible &&
    e2e_pass "NimboCheck9 reads as checked"
e2e_wait_for "NimboCheck8 to be cleared" 10 states_are NimboCheck8 "$USABLE" &&
    e2e_pass "NimboCheck8 reads as cleared"
# As a press of Space on it: the focus went there, the mark moved.
demo_look NimboCheck1 0:0 NimboCheck9 4:1 NimboCheck8 0:0
demo_expect_looks "the screen shows NimboCheck9 checked and focused, NimboCheck8 cleared"

e2e_mark probe
xdotool key Tab
e2e_expect_line probe '^event\|object:state-changed:focused\|NimboCheck10\|1$' "Tab: NimboCheck10 says it has the focus"
e2e_expect_line probe '^event\|focus:\|NimboCheck10\|' "Tab: a focus event for NimboCheck10 follows"
demo_look NimboCheck9 0:1 NimboCheck10 4:0
demo_expect_looks "the screen shows the focus on NimboCheck10"

# ---- Keys go to the reader first -------------------------------------------

e2e_send probe "keys KP_Enter"
e2e_wait_line probe '^keys\|KP_Enter$' || e2e_finish
# The program hears of the new listener of keys by a signal of its own: a
# Shift, which does nothing in the program, reaches the reader once it has.
shift_heard() {
    xdotool key shift
    e2e_has_line probe '^key\|pressed\|Shift_L$'
}
e2e_wait_for "keys to reach the reader" 10 shift_heard && e2e_pass "keys reach the reader through the registry"
e2e_send probe "focus NimboCheck4"
e2e_expect_line probe '^event\|focus:\|NimboCheck4\|' "the reader moves the focus to NimboCheck4"
e2e_mark probe
xdotool key KP_Enter space
e2e_expect_line probe '^key\|pressed\|KP_Enter$' "the reader hears KP_Enter pressed"
e2e_expect_line probe '^key\|released\|KP_Enter$' "and released"
e2e_expect_line probe '^key\|pressed\|space$' "then Space"
e2e_expect_line probe '^event\|object:state-changed:checked\|NimboCheck4\|1$' "Space checks NimboCheck4"
# Space was handled after KP_Enter: had KP_Enter reached the control, it
# would have checked it, and Space cleared it again.
e2e_wait_for "NimboCheck4 to stay checked" 10 states_are NimboCheck4 checked,enabled,focusable,focused,sensitive,showing,visible &&
    e2e_pass "KP_Enter, taken by the reader, never reached the control"
if e2e_has_line probe '^event\|object:state-changed:checked\|NimboCheck4\|0$'; then
    e2e_fail "NimboCheck4 was cleared: KP_Enter reached it"
else
    e2e_pass "NimboCheck4 was never cleared"
fi

# ---- The session bus as the way to the accessibility bus --------------------

xprop -root -remove AT_SPI_BUS
e2e_check "the root window no longer names the bus" test -z "$(e2e_root_prop AT_SPI_BUS | grep unix)"
e2e_spawn demo2 "$DEMO_BIN/nimbo-demo"
found_two() {
    e2e_send probe "count nimbo-demo"
    probe_answer '^count\|nimbo-demo\|' && e2e_has_line probe '^count\|nimbo-demo\|2$'
}
e2e_wait_for "a second program on the desktop" 15 found_two &&
    e2e_pass "a program that finds no AT_SPI_BUS asks the session bus and is on the desktop too"

xdotool key alt+F4
e2e_expect_exit demo2 0 "the second program ends with 0 after Alt+F4" 10
demo_find_window --name "^$DEMO_TITLE\$" && xdotool windowactivate --sync "$DEMO_FOUND" 2>/dev/null
demo_end
e2e_finish
