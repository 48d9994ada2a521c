#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A window manager that starts after the program and one that ends while it
# runs: the program's requests follow what is there now, not what was there
# when it started. Activating is where the two differ: through the manager
# when one runs (which also brings a minimised window back), by raising and
# focusing the window itself when none does.
# Usage: x11-manager.sh PATH/TO/e2e-x11-probe
source "$(dirname "$0")/lib.sh"
probe=$1

e2e_begin "X11 window manager coming and going"
e2e_start_xvfb || e2e_finish

e2e_spawn_app probe "$probe"
e2e_wait_line probe '^READY$' || e2e_finish
e2e_find_window '^Probe' || e2e_finish
wid=$E2E_WID

# ---- A manager starts: activating goes through it ---------------------------------
e2e_start_openbox || e2e_finish
e2e_check "openbox has adopted the window" e2e_wm_round_trip "$wid"
xdotool windowminimize "$wid"
e2e_expect_line probe '^minimized' "the window is minimised by the manager that started later" 5
# Only a manager brings a minimised window back; the program alone would
# wait for it to be mapped again.
e2e_send probe activate
e2e_expect_line probe '^restored' "activating asks the manager, which restores the window" 5
e2e_expect_line probe '^focus-in' "and gives it the focus" 5

# ---- The manager dies: activating raises and focuses the window itself -----------
# Killed, it leaves its check window's name on the root; only the end of that
# window tells that it is gone.
# A second window to hold the focus meanwhile.
e2e_spawn_app other "$probe" --no-activate
e2e_wait_line other '^READY$' || e2e_finish
kill -KILL "${E2E_PID_OF[openbox]}"
wait "${E2E_PID_OF[openbox]}" 2>/dev/null
manager_gone() { ! xwininfo -root -children | grep -q '"openbox"'; }
e2e_wm_named() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
e2e_wait_for "openbox to end" 10 manager_gone
e2e_check "its check window is still named on the root" e2e_wm_named
for candidate in $(xdotool search --onlyvisible --name '^Probe'); do
    [ "$candidate" != "$wid" ] && owid=$candidate
done
e2e_send probe sync
e2e_wait_line probe '^synced$'
xdotool windowfocus --sync "${owid:-0}"
e2e_expect_line other '^focus-in' "the other window has the focus" 5
e2e_send probe activate
e2e_expect_line probe '^focus-in' "with no manager left, activating focuses the window itself" 5
e2e_expect_eq "the focus is on the program's window" "$(xdotool getwindowfocus)" "$wid"

e2e_send other quit
e2e_expect_exit other 0 "the other probe quits with 0" 5
e2e_send probe quit
e2e_expect_exit probe 0 "the probe quits with 0" 5
e2e_finish
