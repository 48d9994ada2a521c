#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Input through the X11 backend, under openbox and without a window manager:
# buttons, keys with their virtual-key codes, auto-repeat, and the pointer
# leaving onto the window manager's frame, onto the desktop and in a drag.
# Usage: x11-input.sh PATH/TO/e2e-x11-probe
source "$(dirname "$0")/lib.sh"
probe=$1

e2e_begin "X11 input"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
e2e_spawn_app probe "$probe"
e2e_wait_line probe '^READY$' || e2e_finish
e2e_wait_line probe '^focus-in' || e2e_finish
e2e_find_window '^Probe' || e2e_finish
wid=$E2E_WID
x=$(e2e_geometry "$wid" x)
y=$(e2e_geometry "$wid" y)

# ---- Buttons ------------------------------------------------------------------
for button in 1 2 3; do
    xdotool mousemove --sync --window "$wid" $((20 + button)) 40 click "$button"
    e2e_expect_line probe "^button-down $button $((20 + button)) 40 mods=0 " "button $button goes down at the pointer"
    e2e_expect_line probe "^button-up $button $((20 + button)) 40 " "button $button comes up"
done

# ---- Keys -----------------------------------------------------------------------
# xdotool key name, then the virtual-key code and modifiers of its key-down.
keys=(
    "space 32 0" "Return 13 0" "KP_Enter 13 0" "Tab 9 0" "shift+Tab 9 1"
    "Left 37 0" "Up 38 0" "Right 39 0" "Down 40 0" "Escape 27 0"
    "F1 112 0" "F12 123 0" "a 65 0" "z 90 0" "shift+q 81 1" "0 48 0" "9 57 0" "ctrl+c 67 2"
)
names=()
expected=""
for entry in "${keys[@]}"; do
    read -r name code mods <<<"$entry"
    names+=("$name")
    expected+="$code mods=$mods;"
done
e2e_mark probe
start=$(wc -l <"$E2E_DIR/probe.out")
xdotool key "${names[@]}"
e2e_wait_line probe '^key-up 67 ' 5
# The key-downs in order, without those of Shift and Control themselves.
got=$(tail -n +"$((start + 1))" "$E2E_DIR/probe.out" | sed -n 's/^key-down \([0-9]*\) repeat=0 \(mods=[0-9]*\) .*/\1 \2/p' |
    grep -Ev '^(16|17) ' | tr '\n' ';')
e2e_expect_eq "keys give their virtual-key codes and modifiers, in order" "$got" "$expected"
e2e_expect_eq "every key comes up once" \
    "$(tail -n +"$((start + 1))" "$E2E_DIR/probe.out" | grep -c '^key-up ')" \
    "$(tail -n +"$((start + 1))" "$E2E_DIR/probe.out" | grep -c '^key-down ')"
e2e_expect_line probe '^key-down 16 repeat=0 mods=0 ' "Shift itself is virtual key 16"
e2e_expect_line probe '^key-down 17 repeat=0 mods=0 ' "Control itself is virtual key 17"
e2e_expect_line probe '^key-up 32 mods=0 ' "Space comes up as 32"

# ---- Auto-repeat: repeats are key-downs marked as such, and one key-up --------------
xdotool keydown b
e2e_expect_line probe '^key-down 66 repeat=1 ' "a held key repeats" 5
xdotool keyup b
e2e_wait_line probe '^key-up 66 ' 5
e2e_expect_eq "one first press" "$(e2e_count_lines probe '^key-down 66 repeat=0 ')" 1
e2e_expect_eq "one release" "$(e2e_count_lines probe '^key-up 66 ')" 1

# ---- Leaving ------------------------------------------------------------------------
leaves() { e2e_count_lines probe '^leave '; }
expect_leave() { # DESCRIPTION COUNT_BEFORE
    e2e_wait_for "$1" 5 bash -c '[ "$(grep -c "^leave " "$1")" -gt "$2" ]' _ "$E2E_DIR/probe.out" "$2" &&
        e2e_pass "$1"
}

xdotool mousemove --sync --window "$wid" 60 60
n=$(leaves)
xdotool mousemove --sync $((x + 150)) $((y - 10)) # openbox's title bar
expect_leave "the pointer moving onto the title bar leaves" "$n"

e2e_mark probe
xdotool mousemove --sync --window "$wid" 60 60
e2e_wait_line probe '^move 60 60 '
n=$(leaves)
xdotool mousemove --sync 3 3 # the desktop
expect_leave "the pointer moving onto the desktop leaves" "$n"

# A drag out of the window: leaving with the button held and the end of the
# button's grab are one leave.
xdotool mousemove --sync --window "$wid" 70 70
e2e_wait_line probe '^move 70 70 '
n=$(leaves)
xdotool mousedown 1
xdotool mousemove --sync 5 5
xdotool mouseup 1
e2e_wait_line probe "^button-up 1 $((5 - x)) $((5 - y)) " 5 && e2e_pass "the release outside reaches the window"
e2e_send probe sync
e2e_wait_line probe '^synced$'
e2e_expect_eq "a drag out gives one leave" "$(leaves)" $((n + 1))

e2e_send probe quit
e2e_expect_exit probe 0 "the probe quits with 0" 5

# ---- Without a window manager ---------------------------------------------------------
e2e_start_xvfb || e2e_finish
xdotool mousemove 3 3
e2e_spawn_app bare "$probe"
e2e_wait_line bare '^READY$' || e2e_finish
e2e_expect_line bare '^focus-in' "the backend gives its new window the focus itself" 5
e2e_find_window '^Probe' || e2e_finish
bwid=$E2E_WID
# With the focus set explicitly, keys arrive while the pointer is outside.
xdotool key space
e2e_expect_line bare '^key-down 32 repeat=0 mods=0 ' "keys arrive with the pointer outside" 5
xdotool mousemove --sync --window "$bwid" 50 50
e2e_wait_line bare '^move 50 50 ' 5
xdotool mousemove --sync 3 3
e2e_expect_line bare '^leave ' "the pointer leaving to the root window leaves" 5
e2e_send bare quit
e2e_expect_exit bare 0 "the bare probe quits with 0" 5

e2e_finish
