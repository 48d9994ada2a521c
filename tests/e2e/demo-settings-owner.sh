#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Any client of the display can name any window as the owner of the XSETTINGS
# selection and announce it as a settings manager. Neither the program's own
# window nor the root window is taken for one:
#  - its own window named: the window still takes clicks and paints again
#    what another window covered;
#  - the root named: a real manager (xsettingsd) that starts afterwards is
#    followed, to 192 dots per inch and back to 96, where the window is as
#    it was and still takes clicks.
# Usage: demo-settings-owner.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

OWNER=$DEMO_BIN/e2e-x11-settings-owner
# The colour the hostile client covers the screen with.
COVER="255 0 255"

# How many times the program has said which settings it uses (NIMBO_DEBUG):
# once at start and once for every announcement it has looked into.
settings_told() { grep -c 'desktop settings:' "$E2E_DIR/demo.err"; }

# claim WINDOW: the hostile client names WINDOW as the manager and announces
# it; waits until the program has looked into the announcement.
claim() {
    local before
    before=$(settings_told)
    e2e_send owner "own $1"
    e2e_wait_line owner '^owned ' || return 1
    told_more() { [ "$(settings_told)" -gt "$before" ]; }
    e2e_wait_for "the program to look into the announcement of $1" 10 told_more
}

xs_publishes() { dump_xsettings 2>/dev/null | grep -q "^${1%% *} *${1#* }\$"; }

width_is() { [ "$(e2e_geometry "$DEMO_WID" width)" == "$1" ]; }
wider_than() { [ "$(e2e_geometry "$DEMO_WID" width)" -gt "$1" ]; }

e2e_begin "demo and clients that name a settings manager that is none"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
e2e_spawn_app owner "$OWNER"
NIMBO_DEBUG=1 demo_start demo || e2e_finish

# ---- The program's own window named as the manager --------------------------
claim "$DEMO_WID" || e2e_finish
e2e_check "the program says it ignores its own window as the manager" \
    grep -q "owner $(e2e_hex_id "$DEMO_WID") is a window of this program, not a manager; ignored" "$E2E_DIR/demo.err"
demo_click NimboCheck4
demo_look NimboCheck1 0:0 NimboCheck4 1:1
demo_expect_looks "a click still checks NimboCheck4"
demo_park_pointer
demo_look NimboCheck4 4:1
demo_expect_looks "with the pointer gone it shows its focused frame"
e2e_send owner "cover $DEMO_X $DEMO_Y 305 161"
e2e_wait_line owner '^covered$' || e2e_finish
e2e_wait_pixel covered.png $((DEMO_X + 150)) $((DEMO_Y + 80)) $COVER 0 || e2e_finish
e2e_send owner uncover
e2e_wait_line owner '^uncovered$' || e2e_finish
demo_expect_looks "what was covered is painted again"

# ---- The root named as the manager, then a real one --------------------------
claim root || e2e_finish
e2e_check "the program says it ignores the root as the manager" \
    grep -q "is the root window, not a manager; ignored" "$E2E_DIR/demo.err"
# Its end frees the selection: xsettingsd, finding it held, waits for the
# holder's window to go before it announces itself, and the root never goes.
e2e_send owner quit
e2e_expect_exit owner 0 "the hostile client ends with 0"
XS_CONF=$E2E_DIR/xsettingsd.conf
echo "Xft/DPI 196608" >"$XS_CONF"
e2e_spawn xsettingsd xsettingsd -c "$XS_CONF"
e2e_wait_for "xsettingsd to publish" 10 xs_publishes "Xft/DPI 196608" || e2e_finish
e2e_wait_for "the window to follow the manager to 192 dpi" 10 wider_than 500
e2e_check "the program read the manager's density" \
    grep -q 'desktop settings: 192 dpi (XSETTINGS Xft/DPI)' "$E2E_DIR/demo.err"
echo "Xft/DPI 98304" >"$XS_CONF"
kill -HUP "${E2E_PID_OF[xsettingsd]}"
e2e_wait_for "the window to follow the manager back to 96 dpi" 10 width_is 305
e2e_wm_round_trip "$DEMO_WID"
e2e_expect_eq "back at 96: the window is where it was" \
    "$(e2e_geometry "$DEMO_WID" x),$(e2e_geometry "$DEMO_WID" y)" "$DEMO_X,$DEMO_Y"
demo_click NimboCheck5
demo_look NimboCheck4 0:1 NimboCheck5 1:1
demo_expect_looks "a click checks NimboCheck5, which takes the focus from NimboCheck4"
demo_end
e2e_finish
