#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# skingen --icon where an input is no image of a sane size: an endless input
# (/dev/zero) and a file past the limit each end with one clear message and
# status 1, read no further than the limit and write no icon file. The demo's
# own images still make one, so the command lines here are right.
# Arguments: skingen, then the top of the source tree.
set -uo pipefail
skingen=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

limit=$((16 * 1024 * 1024))
icons=$source_dir/demo/icons

# expect_refusal NAME STATUS MESSAGE_FILE REGEX: the status is 1 and the
# message one line matching REGEX.
expect_refusal() {
    local name=$1 status=$2 message=$3 pattern=$4
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1 ($(head -c 300 "$message"))"
    [ "$(wc -l <"$message")" -eq 1 ] || fail "$name: not one line: $(head -c 300 "$message")"
    grep -Eq -- "$pattern" "$message" || fail "$name: the message '$(head -c 300 "$message")' does not match '$pattern'"
}

"$skingen" --icon "$work/demo.ico" --largest 64 "$icons/16x16.png" "$icons/32x32.png" "$icons/64x64.png" ||
    fail "the demo's images made no icon file"
[ "$(head -c 4 "$work/demo.ico" | od -An -tx1 | tr -d ' ')" == "00000100" ] || fail "the demo's icon file is no icon"

# An endless input, within a memory limit, so that a program that reads on
# runs out of memory instead of taking the machine's. A sanitizer's build
# reserves more address space than any such limit leaves; its allocator is
# limited instead.
if grep -qa __asan_init "$skingen"; then
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=400:allocator_may_return_null=1 \
        timeout 60 "$skingen" --icon "$work/zero.ico" "$icons/16x16.png" /dev/zero 2>"$work/zero.err"
else
    (
        ulimit -v 400000
        timeout 60 "$skingen" --icon "$work/zero.ico" "$icons/16x16.png" /dev/zero
    ) 2>"$work/zero.err"
fi
expect_refusal "endless input" $? "$work/zero.err" '^skingen: /dev/zero: input too large \(more than 16 MiB\)$'

# One byte past the limit, as a file and from a pipe: what is left in the
# pipe afterwards shows how much was read.
head -c $((limit + 1000)) /dev/zero >"$work/big.png"
"$skingen" --icon "$work/big.ico" "$work/big.png" 2>"$work/big.err"
expect_refusal "oversize file" $? "$work/big.err" "^skingen: $work/big.png: input too large \(more than 16 MiB\)$"
rest=$({
    "$skingen" --icon "$work/stream.ico" /dev/stdin 2>"$work/stream.err"
    echo $? >"$work/stream.status"
    wc -c
} < <(cat "$work/big.png"))
expect_refusal "oversize stream" "$(cat "$work/stream.status")" "$work/stream.err" \
    '^skingen: /dev/stdin: input too large \(more than 16 MiB\)$'
[ "$rest" -eq 999 ] || fail "oversize stream: $((limit + 1000 - rest)) bytes were read, not $((limit + 1))"

# At the limit the size is no reason to refuse: the content is.
head -c $limit /dev/zero >"$work/full.png"
"$skingen" --icon "$work/full.ico" "$work/full.png" 2>"$work/full.err"
expect_refusal "file at the limit" $? "$work/full.err" "^skingen: $work/full.png: PNG"

for icon in zero big stream full; do
    [ ! -e "$work/$icon.ico" ] || fail "$icon: an icon file was written"
done

[ $failures -eq 0 ] && echo "skingen: every check passed"
exit $((failures > 0))
