# SPDX-License-Identifier: MIT
# Shared harness for the end-to-end tests: real programs on a private Xvfb,
# driven with xdotool and inspected with xprop, xwininfo and screenshots.
#
# Source it from a bash test script, then:
#
#   e2e_begin "window tests"            # temp dir, traps, counters; HOME and the
#                                       # cache folder are private
#   e2e_start_xvfb                      # a free display (1024x768x24 unless given)
#   e2e_start_openbox                   # optional: the window manager
#   e2e_start_compositor                # optional: xcompmgr -n
#   e2e_spawn_app app ./prog --flag     # stdout/stderr in $E2E_DIR/app.out / app.err,
#                                       # stdin fed by e2e_send app "line"
#   e2e_wait_line app '^READY$'         # wait for a line of its output
#   e2e_expect_line app '^key-down 32 ' "Space arrives"   # the same as a check
#   e2e_expect_exit app 0 "it ends with 0"
#   e2e_find_window '^Title' || e2e_finish; wid=$E2E_WID   # wait until it is mapped
#   e2e_expect_eq "its width" "$(e2e_geometry "$wid" width)" 305
#   e2e_screenshot shot.png; e2e_expect_pixel shot.png 10 10 255 255 255 0 "corner"
#   e2e_expect_pixels shot.png 1 "left:5:5:32:64:128" "right:300:5:200:40:40"
#   e2e_finish                          # "N passed, N failed", exit status
#
# Every wait has a timeout (seconds, fractions allowed) and fails the test
# instead of hanging. On exit, only the processes this script started are
# stopped (newest first, SIGTERM, then SIGKILL after two seconds), and the
# temporary folder is removed unless something failed or E2E_KEEP is set.
# Functions print nothing on success except what they return on stdout.

set -uo pipefail

E2E_PASSED=0
E2E_FAILED=0
E2E_PIDS=()
E2E_NAMES=()
declare -A E2E_INPUT=()
declare -A E2E_PID_OF=()
declare -A E2E_MARK=()
E2E_DIR=""
E2E_POLL=0.05

# ---- Results -----------------------------------------------------------------

e2e_pass() { E2E_PASSED=$((E2E_PASSED + 1)); echo "ok:   $*"; }
e2e_fail() { E2E_FAILED=$((E2E_FAILED + 1)); echo "FAIL: $*"; }

# e2e_check DESCRIPTION COMMAND...: passes when the command succeeds.
e2e_check() {
    local desc=$1
    shift
    if "$@"; then e2e_pass "$desc"; else e2e_fail "$desc"; fi
}

# e2e_expect_eq DESCRIPTION ACTUAL EXPECTED
e2e_expect_eq() {
    if [ "$2" == "$3" ]; then
        e2e_pass "$1"
    else
        e2e_fail "$1: got '$2', expected '$3'"
    fi
}

# e2e_expect_near DESCRIPTION ACTUAL EXPECTED TOLERANCE (integers)
e2e_expect_near() {
    local diff=$(($2 - $3))
    if [ "${diff#-}" -le "$4" ]; then
        e2e_pass "$1"
    else
        e2e_fail "$1: got $2, expected $3 (±$4)"
    fi
}

# Prints the summary line and ends the script: 0 when nothing failed and
# something passed. Functions that change the counters or start processes
# must run in this shell, never inside $(...).
e2e_finish() {
    [ $((E2E_PASSED + E2E_FAILED)) -gt 0 ] || e2e_fail "the script checked nothing"
    echo "$E2E_PASSED passed, $E2E_FAILED failed"
    [ "$E2E_FAILED" -eq 0 ]
    exit $?
}

# ---- Set-up and clean-up -----------------------------------------------------

e2e_begin() {
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/nimbo-e2e.XXXXXX") || exit 1
    mkdir -p "$E2E_DIR/home" "$E2E_DIR/cache"
    # Window managers and tools read and write their settings under HOME.
    export HOME="$E2E_DIR/home"
    # Programs that draw text keep the faces they found in the cache folder
    # and take them from there on their next start. Every script starts
    # with an empty one of its own, whatever the caller's environment names,
    # so no test finds what another stored.
    export XDG_CACHE_HOME="$E2E_DIR/cache"
    unset XAUTHORITY
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # A write to a program that died must fail the test, not kill the script.
    trap '' PIPE
    echo "== ${1:-e2e} (files in $E2E_DIR)"
}

e2e_cleanup() {
    local status=$?
    local i pid
    for fd in "${E2E_INPUT[@]}"; do
        exec {fd}>&- 2>/dev/null
    done
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill -0 "$pid" 2>/dev/null || continue
        kill -TERM "$pid" 2>/dev/null
        local t
        for t in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -n "$E2E_DIR" ]; then
        if [ "$E2E_FAILED" -gt 0 ] || [ "$status" -ne 0 ] || [ -n "${E2E_KEEP:-}" ]; then
            echo "kept $E2E_DIR"
        else
            rm -rf "$E2E_DIR"
        fi
    fi
}

# e2e_spawn NAME COMMAND...: starts a background process of our own, its
# stdout and stderr in $E2E_DIR/NAME.out and NAME.err; its pid in E2E_PID_OF[NAME].
e2e_spawn() {
    local name=$1
    shift
    "$@" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err" &
    local pid=$!
    E2E_PIDS+=("$pid")
    E2E_NAMES+=("$name")
    E2E_PID_OF[$name]=$pid
}

# e2e_spawn_app NAME COMMAND...: like e2e_spawn, with stdin fed line by line
# by e2e_send NAME LINE.
e2e_spawn_app() {
    local name=$1
    shift
    local fifo="$E2E_DIR/$name.in"
    rm -f "$fifo"
    mkfifo "$fifo"
    "$@" <"$fifo" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err" &
    local pid=$!
    E2E_PIDS+=("$pid")
    E2E_NAMES+=("$name")
    E2E_PID_OF[$name]=$pid
    # Opening the write end lets the program's open of the read end finish.
    local fd
    exec {fd}>"$fifo"
    E2E_INPUT[$name]=$fd
}

# e2e_send NAME LINE: one line to NAME's stdin. It also marks NAME's output
# (see e2e_mark), so the answer is looked for only after the command.
e2e_send() {
    local fd=${E2E_INPUT[$1]}
    e2e_mark "$1"
    printf '%s\n' "$2" >&"$fd"
}

# e2e_mark NAME: from now on e2e_wait_line, e2e_expect_line and e2e_has_line
# look only at lines NAME prints after this point. e2e_count_lines always
# counts the whole output.
e2e_mark() {
    E2E_MARK[$1]=$(wc -l <"$E2E_DIR/$1.out")
}

# e2e_deadline SECONDS: the clock reading (date +%s%N) that many seconds
# (fractions allowed) from now. NOTE: "%.0f", since mawk's "%d" stops at
# 2^31 - 1, which would cut every timeout down to 2.1 seconds.
e2e_deadline() {
    echo $(($(date +%s%N) + $(awk -v t="$1" 'BEGIN { printf "%.0f", t * 1e9 }')))
}

# e2e_wait_for DESCRIPTION TIMEOUT COMMAND...: polls until the command succeeds.
e2e_wait_for() {
    local desc=$1 timeout=$2
    shift 2
    local end_ns
    end_ns=$(e2e_deadline "$timeout")
    while ! "$@" >/dev/null 2>&1; do
        if [ "$(date +%s%N)" -ge "$end_ns" ]; then
            e2e_fail "timed out after ${timeout}s waiting for $desc"
            return 1
        fi
        sleep "$E2E_POLL"
    done
    return 0
}

e2e_has_line() { tail -n +"$((${E2E_MARK[$1]:-0} + 1))" "$E2E_DIR/$1.out" | grep -Eq -- "$2"; }

# e2e_wait_line NAME REGEX [TIMEOUT]: waits for a line of NAME's stdout.
e2e_wait_line() {
    e2e_wait_for "'$2' from $1" "${3:-10}" e2e_has_line "$1" "$2"
}

# e2e_count_lines NAME REGEX: how many lines of NAME's stdout match.
e2e_count_lines() { grep -Ec -- "$2" "$E2E_DIR/$1.out"; }

# e2e_expect_line NAME REGEX DESCRIPTION [TIMEOUT]: a check that waits for a
# line of NAME's stdout.
e2e_expect_line() {
    if e2e_wait_for "'$2' from $1" "${4:-10}" e2e_has_line "$1" "$2"; then
        e2e_pass "$3"
    fi
}

# e2e_wait_exit NAME [TIMEOUT]: waits for the process to end and sets
# E2E_STATUS to its exit status (or "running" after the timeout, returning 1).
# Call it directly, not in $(...): only this shell can collect the status.
e2e_wait_exit() {
    local pid=${E2E_PID_OF[$1]}
    local end_ns
    end_ns=$(e2e_deadline "${2:-10}")
    E2E_STATUS=running
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$(date +%s%N)" -ge "$end_ns" ]; then
            return 1
        fi
        sleep "$E2E_POLL"
    done
    wait "$pid"
    E2E_STATUS=$?
    return 0
}

# e2e_expect_exit NAME STATUS DESCRIPTION [TIMEOUT]
e2e_expect_exit() {
    e2e_wait_exit "$1" "${4:-10}"
    e2e_expect_eq "$3" "$E2E_STATUS" "$2"
}

# ---- The X server, the window manager, the compositor ------------------------

e2e_display_ready() { xdpyinfo >/dev/null 2>&1; }

# e2e_start_xvfb [WIDTHxHEIGHTxDEPTH [XVFB_OPTION...]]: a private server on a
# free display (Xvfb picks the number itself), exported as DISPLAY, listening
# on its local socket only unless the options say otherwise (-listen tcp).
e2e_start_xvfb() {
    local screen=${1:-1024x768x24}
    shift $(($# > 0 ? 1 : 0))
    local displayfile="$E2E_DIR/display"
    : >"$displayfile"
    local listen=(-nolisten tcp)
    [[ " $* " == *" -listen tcp "* ]] && listen=()
    e2e_spawn xvfb bash -c 'exec Xvfb -displayfd 3 -noreset "${@:3}" -screen 0 "$1" 3>"$2"' _ \
        "$screen" "$displayfile" "${listen[@]}" "$@"
    e2e_wait_for "Xvfb to choose a display" 10 test -s "$displayfile" || return 1
    E2E_DISPLAY_NUMBER=$(head -1 "$displayfile")
    export DISPLAY=":$E2E_DISPLAY_NUMBER"
    e2e_wait_for "Xvfb on $DISPLAY" 10 e2e_display_ready || return 1
}

# A window manager names its check window as it takes the screen, well
# before it answers requests: openbox then loads its theme and looks at the
# windows already there, and only then publishes the work area. A program
# started in between waits in vain for its frame's extents, and on a loaded
# machine places its window as if it had no frame.
e2e_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        && xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='
}

# e2e_start_openbox [RC_XML]: openbox without a session manager, with its
# default configuration unless a file is given.
e2e_start_openbox() {
    if [ $# -gt 0 ]; then
        e2e_spawn openbox openbox --sm-disable --config-file "$1"
    else
        e2e_spawn openbox openbox --sm-disable
    fi
    e2e_wait_for "openbox to manage the screen" 10 e2e_wm_ready
}

e2e_compositor_window() { xwininfo -root -children 2>/dev/null | grep -q '"xcompmgr"'; }

# e2e_start_compositor: xcompmgr without shadows. When E2E_PROBE names the
# X11 probe program, also waits until the compositor owns its selection,
# which is what programs look at.
e2e_start_compositor() {
    e2e_spawn xcompmgr xcompmgr -n
    e2e_wait_for "xcompmgr to start" 10 e2e_compositor_window || return 1
    if [ -n "${E2E_PROBE:-}" ]; then
        e2e_wait_for "the compositor selection" 10 "$E2E_PROBE" --compositor-running
    fi
}

# ---- Windows -----------------------------------------------------------------

# e2e_find_window NAME_REGEX [TIMEOUT]: sets E2E_WID to the first viewable
# window whose title matches; a failure after the timeout. Call it directly,
# not in $(...), so a failure is counted.
e2e_find_window() {
    E2E_WID=$(timeout "${2:-10}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)
    if [ -z "$E2E_WID" ]; then
        e2e_fail "no window named '$1' appeared"
        return 1
    fi
}

# e2e_geometry WID FIELD: x, y (client origin on the screen), width, height,
# override (yes/no) or state (IsViewable, IsUnMapped) from xwininfo.
e2e_geometry() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    case $2 in
    x) sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info" ;;
    y) sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info" ;;
    width) sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$info" ;;
    height) sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<<"$info" ;;
    override) sed -n 's/.*Override Redirect State: *\([a-z]*\).*/\1/p' <<<"$info" ;;
    state) sed -n 's/.*Map State: *\([A-Za-z]*\).*/\1/p' <<<"$info" ;;
    esac
}

# e2e_wm_round_trip WID: returns once the window manager has handled every
# request made for the window before the call. The window manager handles
# its events in the order the server made them, and it answers a new title
# by setting _NET_WM_VISIBLE_NAME; so the title is changed to a marker, the
# answer awaited, and the title put back (and that answer awaited too).
e2e_wm_round_trip() {
    local wid=$1 title
    title=$(xprop -id "$wid" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
    [ -n "$title" ] || return 1
    xprop -id "$wid" -f _NET_WM_NAME 8u -set _NET_WM_NAME "e2e round trip $$"
    e2e_wait_for "the window manager to see the marker title" 5 _e2e_visible_name_is "$wid" "e2e round trip $$" || return 1
    xprop -id "$wid" -f _NET_WM_NAME 8u -set _NET_WM_NAME "$title"
    e2e_wait_for "the window manager to see the title again" 5 _e2e_visible_name_is "$wid" "$title"
}
_e2e_visible_name_is() { [ "$(xprop -id "$1" -notype _NET_WM_VISIBLE_NAME 2>/dev/null)" == "_NET_WM_VISIBLE_NAME = \"$2\"" ]; }

# e2e_repaint_round_trip WID [X Y WIDTH HEIGHT]: returns once the program
# that owns the window has handled every event the server sent it before the
# call and has put what it painted meanwhile on the screen. xrefresh lays a
# magenta window over the window's client area (or the part of it given, in
# client coordinates) and takes it away at once; the window, which has no
# background, keeps the magenta until its program repaints what was exposed,
# and the exposure reaches the program after all earlier events. A part
# away from the pointer keeps the program from seeing the pointer leave and
# come back. Only without a compositor: a compositor keeps every window's
# pixels and puts them back itself.
e2e_repaint_round_trip() {
    if e2e_compositor_window; then
        e2e_fail "a repaint round trip needs a screen without a compositor"
        return 1
    fi
    local x y
    x=$(e2e_geometry "$1" x) y=$(e2e_geometry "$1" y)
    local geometry
    if [ $# -ge 5 ]; then
        geometry="$4x$5+$((x + $2))+$((y + $3))"
    else
        geometry="$(e2e_geometry "$1" width)x$(e2e_geometry "$1" height)+$x+$y"
    fi
    xrefresh -solid magenta -geometry "$geometry" || return 1
    e2e_wait_for "the window to be repainted where it was exposed" 10 _e2e_repainted "$geometry"
}
_e2e_repainted() {
    local colours
    e2e_screenshot repaint.png || return 1
    colours=$(convert "$E2E_DIR/repaint.png" -crop "$1" +repage -format %c histogram:info:-) || return 1
    ! grep -qi '#FF00FF' <<<"$colours"
}

# e2e_prop WID PROPERTY [FORMAT]: the value part of `xprop -id WID PROPERTY`
# (after " = " or ":"), optionally with an xprop format such as 8x or 32c.
e2e_prop() {
    local out
    if [ $# -gt 2 ]; then
        out=$(xprop -id "$1" -notype -f "$2" "$3" "$2" 2>/dev/null) || return 1
    else
        out=$(xprop -id "$1" -notype "$2" 2>/dev/null) || return 1
    fi
    sed -e "s/^$2 *[=:] *//" <<<"$out"
}

# e2e_root_prop PROPERTY: the same for the root window.
e2e_root_prop() { xprop -root -notype "$1" 2>/dev/null | sed -e "s/^$1 *[=:] *//"; }

# e2e_viewable_count: how many children of the root are viewable: frames,
# menus, override-redirect windows. A menu popping up raises it by one.
e2e_viewable_count() {
    local w n=0
    for w in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && n=$((n + 1))
    done
    echo "$n"
}

# The window id in the form xprop prints (0x plus lowercase hex, no zeros in front).
e2e_hex_id() { printf '0x%x' "$1"; }

# ---- Pixels ------------------------------------------------------------------

# e2e_screenshot FILE: the whole screen as PNG, relative names in $E2E_DIR.
e2e_screenshot() {
    local file=$1
    [[ "$file" == /* ]] || file="$E2E_DIR/$file"
    import -window root "$file"
}

# e2e_pixels FILE X Y [X Y ...]: "R G B" per point, one line each.
e2e_pixels() {
    local file=$1
    [[ "$file" == /* ]] || file="$E2E_DIR/$file"
    shift
    local format=""
    while [ $# -ge 2 ]; do
        format+="%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]\n"
        shift 2
    done
    convert "$file" -format "$format" info:
}

# e2e_blend ALPHA SR SG SB BR BG BB: "R G B" of the colour S laid at ALPHA
# over the colour B, rounded as the program's constant-alpha blend rounds.
e2e_blend() {
    local alpha=$1 out=() i
    local src=("$2" "$3" "$4") bg=("$5" "$6" "$7")
    for i in 0 1 2; do
        out+=($(((bg[i] * (255 - alpha) + src[i] * alpha + 127) / 255)))
    done
    echo "${out[*]}"
}

# e2e_expect_pixels FILE TOLERANCE "DESCRIPTION:X:Y:R:G:B" ...: one check per
# point, all read from the file in one go. The description may hold colons.
e2e_expect_pixels() {
    local file=$1 tolerance=$2
    shift 2
    local pattern='^(.*):(-?[0-9]+):(-?[0-9]+):([0-9]+):([0-9]+):([0-9]+)$'
    local specs=("$@") points=() spec
    for spec in "${specs[@]}"; do
        if ! [[ "$spec" =~ $pattern ]]; then
            e2e_fail "malformed pixel check '$spec'"
            return 1
        fi
        points+=("${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}")
    done
    local got=()
    mapfile -t got < <(e2e_pixels "$file" "${points[@]}")
    local i r g b
    for i in "${!specs[@]}"; do
        [[ "${specs[i]}" =~ $pattern ]]
        local desc=${BASH_REMATCH[1]} px=${BASH_REMATCH[2]} py=${BASH_REMATCH[3]}
        local er=${BASH_REMATCH[4]} eg=${BASH_REMATCH[5]} eb=${BASH_REMATCH[6]}
        read -r r g b <<<"${got[i]:-}"
        if [ -z "${b:-}" ]; then
            e2e_fail "$desc: no pixel read at ($px,$py)"
            continue
        fi
        local dr=$((r - er)) dg=$((g - eg)) db=$((b - eb))
        if [ "${dr#-}" -le "$tolerance" ] && [ "${dg#-}" -le "$tolerance" ] && [ "${db#-}" -le "$tolerance" ]; then
            e2e_pass "$desc"
        else
            e2e_fail "$desc: pixel ($px,$py) is ($r,$g,$b), expected ($er,$eg,$eb) ±$tolerance"
        fi
    done
}

# e2e_pixel_is FILE X Y R G B TOLERANCE: whether a fresh screenshot (left in
# FILE) shows that colour at (X,Y).
e2e_pixel_is() {
    e2e_screenshot "$1" || return 1
    local r g b
    read -r r g b <<<"$(e2e_pixels "$1" "$2" "$3")"
    [ -n "${b:-}" ] || return 1
    local dr=$((r - $4)) dg=$((g - $5)) db=$((b - $6))
    [ "${dr#-}" -le "$7" ] && [ "${dg#-}" -le "$7" ] && [ "${db#-}" -le "$7" ]
}

# e2e_wait_pixel FILE X Y R G B TOLERANCE [TIMEOUT]: takes screenshots until
# one shows the colour, for things that reach the screen late (a compositor
# repaints when it gets to it). The last screenshot stays in FILE.
e2e_wait_pixel() {
    e2e_wait_for "($4,$5,$6) at ($2,$3)" "${8:-5}" e2e_pixel_is "$@"
}

# e2e_expect_pixel FILE X Y R G B TOLERANCE DESCRIPTION
e2e_expect_pixel() {
    e2e_expect_pixels "$1" "$7" "$8:$2:$3:$4:$5:$6"
}
