#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main window under openbox: fixed size, title, icon, class, hints,
# centred frame, the presented pixels (with and without shared memory, and on
# a 16-bit screen), moving, minimising and restoring, showing without
# activation.
# Usage: x11-window.sh PATH/TO/e2e-x11-probe
source "$(dirname "$0")/lib.sh"
probe=$1
export E2E_PROBE=$probe

e2e_begin "X11 main window"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish

e2e_spawn_app probe "$probe"
e2e_wait_line probe '^READY$' || e2e_finish
e2e_wait_line probe '^focus-in'
e2e_find_window '^Probe' || e2e_finish
wid=$E2E_WID
pid=${E2E_PID_OF[probe]}

# ---- Properties -----------------------------------------------------------
e2e_expect_eq "WM_CLASS: executable, then the window class" "$(e2e_prop "$wid" WM_CLASS)" '"e2e-x11-probe", "TProbeForm"'
# "Probe été ?" in ISO 8859-1: the euro sign has no Latin-1 code.
e2e_expect_eq "WM_NAME in Latin-1" "$(e2e_prop "$wid" WM_NAME 8x)" \
    "0x50, 0x72, 0x6f, 0x62, 0x65, 0x20, 0xe9, 0x74, 0xe9, 0x20, 0x3f"
# "Probe été €" in UTF-8.
e2e_expect_eq "_NET_WM_NAME in UTF-8" "$(e2e_prop "$wid" _NET_WM_NAME 8x)" \
    "0x50, 0x72, 0x6f, 0x62, 0x65, 0x20, 0xc3, 0xa9, 0x74, 0xc3, 0xa9, 0x20, 0xe2, 0x82, 0xac"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
e2e_check "minimum size 305 x 161" grep -q 'minimum size: 305 by 161' <<<"$hints"
e2e_check "maximum size 305 x 161" grep -q 'maximum size: 305 by 161' <<<"$hints"
e2e_expect_eq "Motif hints: move, minimise, close; no maximise" "$(e2e_prop "$wid" _MOTIF_WM_HINTS)" \
    "0x3, 0x2c, 0x3a, 0x0, 0x0"
e2e_expect_eq "_NET_WM_PID" "$(e2e_prop "$wid" _NET_WM_PID)" "$pid"
e2e_expect_eq "_NET_WM_WINDOW_TYPE" "$(e2e_prop "$wid" _NET_WM_WINDOW_TYPE)" "_NET_WM_WINDOW_TYPE_NORMAL"
e2e_check "WM_PROTOCOLS: delete and ping" grep -q 'WM_DELETE_WINDOW, _NET_WM_PING' <<<"$(e2e_prop "$wid" WM_PROTOCOLS)"
# The icon: 32 x 32, opaque red rows on top, half-transparent blue rows below.
icon=$(e2e_prop "$wid" _NET_WM_ICON 32x | tr -d ' ' | tr ',' '\n')
e2e_expect_eq "icon size" "$(sed -n '1,2p' <<<"$icon" | tr '\n' ' ')" "0x20 0x20 "
e2e_expect_eq "icon first pixel" "$(sed -n '3p' <<<"$icon")" "0xffff0000"
e2e_expect_eq "icon last pixel of the top half" "$(sed -n "$((2 + 16 * 32))p" <<<"$icon")" "0xffff0000"
e2e_expect_eq "icon first pixel of the bottom half" "$(sed -n "$((3 + 16 * 32))p" <<<"$icon")" "0x800000ff"
e2e_expect_eq "icon length" "$(wc -l <<<"$icon")" "$((2 + 32 * 32))"
actions=$(e2e_prop "$wid" _NET_WM_ALLOWED_ACTIONS)
e2e_check "the window manager offers no resizing" bash -c '! grep -q _NET_WM_ACTION_RESIZE <<<"$1"' _ "$actions"
e2e_check "the window manager offers no maximising" bash -c '! grep -q _NET_WM_ACTION_MAXIMIZE <<<"$1"' _ "$actions"
e2e_check "the window manager offers minimising" grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions"

# ---- Size and place ---------------------------------------------------------
e2e_expect_eq "client width" "$(e2e_geometry "$wid" width)" 305
e2e_expect_eq "client height" "$(e2e_geometry "$wid" height)" 161
x=$(e2e_geometry "$wid" x)
y=$(e2e_geometry "$wid" y)
read -r left right top bottom < <(e2e_prop "$wid" _NET_FRAME_EXTENTS | tr -d ',')
e2e_expect_near "frame centred horizontally" $((x - left)) $(((1024 - (305 + left + right)) / 2)) 1
e2e_expect_near "frame centred vertically" $((y - top)) $(((768 - (161 + top + bottom)) / 2)) 1
e2e_check "the backend's bounds are the client area" e2e_has_line probe "^bounds $x $y 305 161$"

# A resize request is refused: the window manager knows the size is fixed.
xdotool windowsize "$wid" 600 400
e2e_check "the window manager has handled the resize request" e2e_wm_round_trip "$wid"
e2e_send probe sync
e2e_wait_line probe '^synced$'
e2e_expect_eq "still 305 wide after a resize request" "$(e2e_geometry "$wid" width)" 305
e2e_expect_eq "still 161 high after a resize request" "$(e2e_geometry "$wid" height)" 161

# ---- Pixels -------------------------------------------------------------------
# The probe's image: white 10 x 10 corner, left half (32,64,128), right half (200,40,40).
check_image() {
    local shot=$1 wx=$2 wy=$3 tolerance=$4 what=$5
    e2e_screenshot "$shot"
    e2e_expect_pixels "$shot" "$tolerance" \
        "$what, top-left corner pixel:$wx:$wy:255:255:255" \
        "$what, last corner pixel:$((wx + 9)):$((wy + 9)):255:255:255" \
        "$what, left half next to the corner:$((wx + 10)):$((wy + 10)):32:64:128" \
        "$what, last column of the left half:$((wx + 151)):$((wy + 80)):32:64:128" \
        "$what, first column of the right half:$((wx + 152)):$((wy + 80)):200:40:40" \
        "$what, bottom-right pixel:$((wx + 304)):$((wy + 160)):200:40:40" \
        "$what, bottom-left pixel:$wx:$((wy + 160)):32:64:128"
}
# check_fill NAME SHOT X Y WHAT: a later present of part of the window (the
# first frame goes out in plain requests, later ones in shared memory where
# the server takes it), then the filled square and the pixels around it.
check_fill() {
    local name=$1 shot=$2 wx=$3 wy=$4 what=$5
    e2e_send "$name" "fill 40 50 30 20 10a0f0"
    e2e_wait_line "$name" '^filled$' || return
    e2e_screenshot "$shot"
    e2e_expect_pixels "$shot" 0 \
        "$what, a later present, first pixel:$((wx + 40)):$((wy + 50)):16:160:240" \
        "$what, a later present, last pixel:$((wx + 69)):$((wy + 69)):16:160:240" \
        "$what, a later present leaves the left of it:$((wx + 39)):$((wy + 60)):32:64:128" \
        "$what, a later present leaves what is below it:$((wx + 50)):$((wy + 70)):32:64:128" \
        "$what, a later present leaves the right half:$((wx + 200)):$((wy + 60)):200:40:40"
}
# probe_pictures NAME WHAT SHOT [ARGUMENTS...]: another probe (given the
# arguments) on the current display, its first frame and a later present
# checked in SHOT.png and SHOT-fill.png, then ended.
probe_pictures() {
    local name=$1 what=$2 shot=$3 wx wy
    shift 3
    e2e_spawn_app "$name" "$probe" "$@"
    e2e_wait_line "$name" '^READY$' || e2e_finish
    e2e_find_window '^Probe' || e2e_finish
    wx=$(e2e_geometry "$E2E_WID" x)
    wy=$(e2e_geometry "$E2E_WID" y)
    check_image "$shot.png" "$wx" "$wy" 0 "$what"
    check_fill "$name" "$shot-fill.png" "$wx" "$wy" "$what"
    e2e_send "$name" quit
    e2e_wait_exit "$name" 5
}
check_image shm.png "$x" "$y" 0 "shared memory"
check_fill probe shm-fill.png "$x" "$y" "shared memory"

# ---- Moving, minimising, restoring ----------------------------------------------
xdotool windowmove "$wid" 100 120
e2e_wait_for "the window to move" 5 bash -c '[ "$(xwininfo -id "$1" | sed -n "s/.*Absolute upper-left X: *//p")" != "$2" ]' _ "$wid" "$x"
nx=$(e2e_geometry "$wid" x)
ny=$(e2e_geometry "$wid" y)
e2e_expect_line probe "^moved $nx $ny 305 161 " "a move is reported with the new client origin" 5

xdotool windowminimize "$wid"
e2e_expect_line probe '^minimized' "minimising is reported" 5
e2e_expect_eq "minimised window is unmapped" "$(e2e_geometry "$wid" state)" IsUnMapped
xdotool windowactivate "$wid"
e2e_expect_line probe '^restored' "restoring is reported" 5
e2e_wait_for "the window to be mapped again" 5 bash -c '[ "$(xwininfo -id "$1" | sed -n "s/.*Map State: *//p")" == IsViewable ]' _ "$wid"

# ---- Showing without activation ------------------------------------------------
e2e_spawn_app quiet "$probe" --no-activate
e2e_wait_line quiet '^READY$' || e2e_finish
qwid=""
for candidate in $(xdotool search --onlyvisible --name '^Probe'); do
    [ "$candidate" != "$wid" ] && qwid=$candidate
done
[ -n "$qwid" ] || { e2e_fail "the second window is not shown"; e2e_finish; }
# Once the window manager answers a request made after it showed the window,
# it has done all it does for a new window, focus included; once each probe
# answers a sync, it has logged every event that this brought it.
e2e_wm_round_trip "$qwid" || e2e_finish
e2e_send quiet sync
e2e_wait_line quiet '^synced$'
e2e_send probe sync
e2e_wait_line probe '^synced$'
e2e_expect_eq "a window shown without activation leaves the active one active" \
    "$(e2e_root_prop _NET_ACTIVE_WINDOW)" "window id # $(e2e_hex_id "$wid")"
e2e_check "it gets no focus" bash -c '! grep -q "^focus-in" "$1"' _ "$E2E_DIR/quiet.out"
e2e_send quiet activate
e2e_expect_line quiet '^focus-in' "activating it gives it the focus" 5
e2e_expect_eq "and makes it the active window" "$(e2e_root_prop _NET_ACTIVE_WINDOW)" "window id # $(e2e_hex_id "$qwid")"
e2e_expect_line probe '^focus-out' "the other window loses the focus" 5
e2e_send quiet quit
e2e_expect_exit quiet 0 "it quits with 0" 5
e2e_send probe quit
e2e_expect_exit probe 0 "the probe quits with 0" 5

# ---- Without shared memory -----------------------------------------------------
probe_pictures plain "plain requests" plain --plain

# ---- Over TCP the server cannot attach our shared memory: the refusal is
# caught and the pixels go in plain requests, with no error shown ---------------
e2e_start_xvfb 1024x768x24 -listen tcp || e2e_finish
export DISPLAY="127.0.0.1:$E2E_DISPLAY_NUMBER"
probe_pictures remote "over TCP" tcp
e2e_check "the refused attach is not reported as an error" bash -c '! grep -q "X error" "$1"' _ "$E2E_DIR/remote.err"

# ---- A server without the shared-memory extension ------------------------------
e2e_start_xvfb 1024x768x24 -extension MIT-SHM || e2e_finish
probe_pictures noshm "no shared memory" noshm
e2e_check "the missing extension is not reported as an error" bash -c '! grep -q "X error" "$1"' _ "$E2E_DIR/noshm.err"

# ---- A 16-bit screen: pixels are converted (5/6/5 bits, so within one step) ------
e2e_start_xvfb 1024x768x16 || e2e_finish
e2e_spawn_app deep16 "$probe"
e2e_wait_line deep16 '^READY$' || e2e_finish
e2e_find_window '^Probe' || e2e_finish
dwid=$E2E_WID
check_image depth16.png "$(e2e_geometry "$dwid" x)" "$(e2e_geometry "$dwid" y)" 8 "16-bit screen"
e2e_send deep16 quit
e2e_wait_exit deep16 5

e2e_finish
