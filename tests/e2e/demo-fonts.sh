#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo where fontconfig knows no font: the program comes up and works
# without its captions, and says once on standard error which font it could
# not find and why.
# Usage: demo-fonts.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

# A configuration whose only font folder is empty. Only the program gets it:
# the window manager keeps the fonts it draws its titles with.
no_fonts() {
    mkdir -p "$E2E_DIR/no-fonts" "$E2E_DIR/font-cache"
    cat >"$E2E_DIR/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$E2E_DIR/no-fonts</dir>
  <cachedir>$E2E_DIR/font-cache</cachedir>
</fontconfig>
CONF
    export FONTCONFIG_FILE=$E2E_DIR/fonts.conf
}

font_lines() { grep -c 'font' "$E2E_DIR/demo.err"; }

e2e_begin "demo without fonts"
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
no_fonts
demo_start demo || e2e_finish
e2e_check "standard error names the font and the reason" \
    grep -q 'no scalable font found for face "MS Sans Serif" (is fontconfig set up?)' "$E2E_DIR/demo.err"
# Without captions the controls still work; every repaint asks for the font
# again, and none of them repeats the message.
demo_click NimboCheck1
demo_look NimboCheck1 1:1
demo_expect_looks "a click still checks NimboCheck1"
xdotool key Tab
demo_look NimboCheck2 4:1
demo_expect_looks "Tab still moves the focus on"
e2e_expect_eq "the message comes once" "$(font_lines)" 1
demo_end
e2e_finish
