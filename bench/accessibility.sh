#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up and memory figures of startup.sh and memory.sh once more with
# an accessibility bus to find: a session bus of its own (dbus-run-session)
# starts the bus of at-spi2-core, whose address the programs get in
# AT_SPI_BUS_ADDRESS. The demo then loads the D-Bus library and registers
# with the desktop's registry after its first frame; the floor program knows
# nothing of it. First, the same session bus without that address: the demo
# loads the D-Bus library to ask whether accessibility is on, hears that it
# is off, and connects nothing more. The figures without a bus are those of
# the two scripts run on their own.
# Usage: bench/accessibility.sh BUILD_DIR
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session gdbus; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "accessibility.sh: $tool is not installed; skipped"
        exit 0
    }
done

# shellcheck disable=SC2016
dbus-run-session -- bash -c '
    reply=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress 2>/dev/null)
    address=$(sed -n "s/^(.\(.*\).,)$/\1/p" <<<"$reply")
    if [ -z "$address" ]; then
        echo "accessibility.sh: the accessibility bus did not start; skipped"
        exit 0
    fi
    echo "with a session bus whose accessibility is off:"
    bash "$1/startup.sh" "$2"
    bash "$1/memory.sh" "$2"
    export AT_SPI_BUS_ADDRESS=$address
    echo "with an accessibility bus ($address):"
    bash "$1/startup.sh" "$2"
    bash "$1/memory.sh" "$2"
' _ "$here" "$build" 2> >(grep -v "fd limit" >&2)
