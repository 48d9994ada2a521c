#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The faces a start found, kept for the next. The demo's first start, with
# an empty cache folder, asks fontconfig, shows the form and writes the
# store; the second start with the same fonts and font configuration takes
# its faces from that store without initialising fontconfig at all, draws
# exactly as the first did, and leaves the store as it found it. When a font
# is added or removed, the next start asks fontconfig again and draws with
# the new face; a damaged store, or a cache folder that cannot be written,
# changes nothing the user sees.
# Usage: demo-faces.sh BIN_DIR SKIN_DIR
source "$(dirname "$0")/demo-common.sh"

FONTS=/usr/share/fonts/truetype
DEJAVU=$FONTS/dejavu/DejaVuSans.ttf
LIBERATION=$FONTS/liberation2/LiberationSans-Regular.ttf

# A configuration of the test's own, whose one font folder holds the faces
# given. Only the program gets it; FC_DEBUG makes fontconfig say on standard
# output each configuration file it loads, so a start that initialised it
# shows.
fonts_are() {
    rm -rf "$E2E_DIR/fonts"
    mkdir -p "$E2E_DIR/fonts" "$E2E_DIR/font-cache"
    cp "$@" "$E2E_DIR/fonts/"
    cat >"$E2E_DIR/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$E2E_DIR/fonts</dir>
  <cachedir>$E2E_DIR/font-cache</cachedir>
</fontconfig>
CONF
}

# client_sum: a checksum of the demo's client area as the screen shows it.
client_sum() {
    local geometry
    geometry="$(e2e_geometry "$DEMO_WID" width)x$(e2e_geometry "$DEMO_WID" height)+$DEMO_X+$DEMO_Y"
    demo_shot client && convert "$E2E_DIR/client.ppm" -crop "$geometry" rgb:- | md5sum | cut -d' ' -f1
}

# run NAME: starts the demo, keeps a checksum of its client area (captions,
# glyphs, focus) in CAPTIONS[NAME] and closes it again. With a face whose
# metrics are not those of the dialog font the form is laid out larger, and
# the skin helper cannot read it: the picture is then taken once the window
# manager has made the window active and the program has painted all it was
# sent until then, and it must show something.
declare -A CAPTIONS=()
run() {
    if [ "${LOOKS:-yes}" == yes ]; then
        demo_start "$1" || e2e_finish
    else
        demo_park_pointer
        e2e_spawn "$1" "$DEMO_BIN/nimbo-demo"
        demo_find_window --name "^$DEMO_TITLE\$" || e2e_finish
        DEMO_WID=$DEMO_FOUND DEMO_NAME=$1
        DEMO_X=$(e2e_geometry "$DEMO_WID" x) DEMO_Y=$(e2e_geometry "$DEMO_WID" y)
        e2e_wm_round_trip "$DEMO_WID" || e2e_finish
        e2e_repaint_round_trip "$DEMO_WID" || e2e_finish
    fi
    CAPTIONS[$1]=$(client_sum)
    [ "${LOOKS:-yes}" == yes ] || e2e_check "$1: the form is drawn" drawn
    demo_end
}

# drawn: the last client_sum's screenshot shows more than one colour where
# the first captions are, so the form is not just its face colour.
drawn() {
    [ "$(convert "$E2E_DIR/client.ppm" -crop "40x10+$((DEMO_X + 40))+$((DEMO_Y + 10))" -format '%k' info:)" -gt 1 ]
}

fontconfig_loaded() { grep -q 'Loading config file' "$E2E_DIR/$1.out"; }
fontconfig_untouched() { ! fontconfig_loaded "$1"; }
store_names() { grep -qF "$(printf '\t%s\t' "$1")" "$STORE" && grep -q '^end$' "$STORE"; }
# The store file as it is: its inode, size, time of last change and contents.
# A file written anew, even with the same text, has another inode or time.
store_state() { stat -c '%i %s %.9Y' "$STORE" && md5sum <"$STORE"; }

e2e_begin "the demo's stored faces"
STORE=$XDG_CACHE_HOME/nimbocheck/faces # the script's own cache folder
for face in "$DEJAVU" "$LIBERATION"; do
    [ -f "$face" ] || {
        e2e_fail "the test needs $face (Debian's fonts-dejavu-core and fonts-liberation2)"
        e2e_finish
    }
done
e2e_start_xvfb || e2e_finish
e2e_start_openbox || e2e_finish
export FONTCONFIG_FILE=$E2E_DIR/fonts.conf FC_DEBUG=1024
fonts_are "$LIBERATION"

# A cold start, then a warm one with what the cold one left.
[ ! -e "$XDG_CACHE_HOME/nimbocheck" ] || {
    e2e_fail "the cache folder holds the program's files before its first start"
    e2e_finish
}
run cold
e2e_check "the start with an empty cache initialises fontconfig" fontconfig_loaded cold
e2e_check "and stores the face it found" store_names "$E2E_DIR/fonts/LiberationSans-Regular.ttf"
COLD_STORE=$(store_state)

run warm
e2e_check "the start with that store does not initialise fontconfig" fontconfig_untouched warm
e2e_expect_eq "and draws exactly as the cold start" "${CAPTIONS[warm]}" "${CAPTIONS[cold]}"
e2e_expect_eq "and leaves the store as the cold start wrote it" "$(store_state)" "$COLD_STORE"

# Another font instead: the font folder changed, so the stored face is out of
# date although the configuration file is the same.
fonts_are "$DEJAVU"
LOOKS=no run other
e2e_check "with other fonts the next start asks fontconfig again" fontconfig_loaded other
e2e_check "and draws with the other face" test "${CAPTIONS[other]}" != "${CAPTIONS[cold]}"
e2e_check "which the store now names" store_names "$E2E_DIR/fonts/DejaVuSans.ttf"
LOOKS=no run again
e2e_check "the start after it does not initialise fontconfig" fontconfig_untouched again
e2e_expect_eq "and draws as fontconfig's face did" "${CAPTIONS[again]}" "${CAPTIONS[other]}"

printf 'nimbocheck-faces\t1\nface\t0\t0\t0\t0\t0\tMS Sans Serif\t/nonexistent.ttf\tX\n' >"$STORE"
LOOKS=no run damaged
e2e_expect_eq "a damaged store changes nothing the user sees" "${CAPTIONS[damaged]}" "${CAPTIONS[other]}"
e2e_check "and is replaced by a good one" store_names "$E2E_DIR/fonts/DejaVuSans.ttf"

# A stored face whose file cannot be loaded while the store's stamp still
# holds: the face records name a file that is no font (the stamp watches the
# paths it lists, and those are unchanged). The start finds that out, asks
# fontconfig again, draws as before and leaves a store that names the face it
# could load.
echo "not a font" >"$E2E_DIR/junk.ttf"
sed -i "/^face\t/s|\t$E2E_DIR/fonts/DejaVuSans.ttf\t|\t$E2E_DIR/junk.ttf\t|" "$STORE"
e2e_check "the store names the file that is no font" grep -qF "$E2E_DIR/junk.ttf" "$STORE"
LOOKS=no run unloadable
e2e_expect_eq "a stored face that cannot be loaded changes nothing the user sees" \
    "${CAPTIONS[unloadable]}" "${CAPTIONS[other]}"
e2e_check "the start asked fontconfig again" fontconfig_loaded unloadable
e2e_check "and replaced the store by one that names the face it loaded" store_names "$E2E_DIR/fonts/DejaVuSans.ttf"
e2e_check "and not the file that is no font" bash -c "! grep -qF '$E2E_DIR/junk.ttf' '$STORE'"

echo "not a folder" >"$E2E_DIR/plain"
XDG_CACHE_HOME=$E2E_DIR/plain/cache LOOKS=no run unwritable
e2e_expect_eq "a cache folder that cannot be written changes nothing the user sees" \
    "${CAPTIONS[unwritable]}" "${CAPTIONS[other]}"
e2e_expect_eq "and the program says nothing about it" "$(demo_terminal unwritable)" ""
e2e_finish
