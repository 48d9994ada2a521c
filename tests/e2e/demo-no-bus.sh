#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo where no accessibility bus can be found (no AT_SPI_BUS_ADDRESS, no
# AT_SPI_BUS on the root window, no session bus): it loads neither the bridge
# nor a D-Bus library, opens no connection besides the one to the X server,
# and works as ever. The same when the root window names a "bus" that would
# run a command: it is refused with one message, and nothing runs.
# Usage: demo-no-bus.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

e2e_begin "the demo with no bus at all"
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
e2e_check "the root window names no accessibility bus" test -z "$(e2e_root_prop AT_SPI_BUS | grep unix)"

demo_start demo || e2e_finish
pid=${E2E_PID_OF[demo]}
# Once shown, the program has had every chance to look for a bus.
demo_click NimboCheck4
demo_look NimboCheck1 0:0 NimboCheck4 1:1
demo_expect_looks "a click toggles NimboCheck4 as ever"
e2e_check "neither the bridge nor a D-Bus library is loaded" bash -c "! grep -q -e nimbo-atspi -e libsystemd /proc/$pid/maps"
sockets=$(find "/proc/$pid/fd" -lname 'socket:*' 2>/dev/null | wc -l)
e2e_expect_eq "one socket only, the X connection" "$sockets" 1
demo_end

# A root window property that any client can set, naming a "bus" that would
# run a command: the program refuses it with one message, runs nothing, and
# works as ever without accessibility.
marker="$E2E_DIR/ran"
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20$marker"
demo_start hostile || e2e_finish
pid=${E2E_PID_OF[hostile]}
demo_click NimboCheck4
demo_look NimboCheck1 0:0 NimboCheck4 1:1
demo_expect_looks "with a hostile AT_SPI_BUS, a click toggles NimboCheck4 as ever"
e2e_check "the command named by the root window did not run" test ! -e "$marker"
e2e_expect_eq "one message says the address is refused" \
    "$(grep -c "AT_SPI_BUS is no plain unix socket address" "$E2E_DIR/hostile.err")" 1
e2e_check "neither the bridge nor a D-Bus library is loaded" bash -c "! grep -q -e nimbo-atspi -e libsystemd /proc/$pid/maps"
demo_end
e2e_finish
