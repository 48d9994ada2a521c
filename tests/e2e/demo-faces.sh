#!/usr/bin/env bash
# The faces a start found, kept for the next: the demo's second start with
# the same fonts and font configuration draws its captions exactly as the
# first did without initialising fontconfig at all. When a font is added or
# removed, the next start asks fontconfig again and draws with the new face;
# a damaged store, or a cache folder that cannot be written, changes nothing
# the user sees.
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

# drawn_and_still: the client area shows the same picture twice, a moment
# apart, and the picture is not the empty face colour.
drawn_and_still() {
    local before
    before=$(client_sum)
    sleep 0.2
    DEMO_SUM=$(client_sum)
    [ "$DEMO_SUM" == "$before" ] && [ "$(convert "$E2E_DIR/client.ppm" -crop \
        "40x10+$((DEMO_X + 40))+$((DEMO_Y + 10))" -format '%k' info:)" -gt 1 ]
}

# run NAME: starts the demo, keeps a checksum of its client area (captions,
# glyphs, focus) in CAPTIONS[NAME] and closes it again. With a face whose
# metrics are not those of the dialog font the form is laid out larger, and
# the skin helper cannot read it: the picture is then taken once it is drawn
# and holds still.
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
        e2e_wait_for "$1: the form drawn" 10 drawn_and_still || e2e_finish
    fi
    CAPTIONS[$1]=$(client_sum)
    demo_end
}

fontconfig_loaded() { grep -q 'Loading config file' "$E2E_DIR/$1.out"; }
fontconfig_untouched() { ! fontconfig_loaded "$1"; }
store_names() { grep -qF "$(printf '\t%s\t' "$1")" "$STORE" && grep -q '^end$' "$STORE"; }

e2e_begin "the demo's stored faces"
STORE=$HOME/.cache/nimbocheck/faces # HOME is the test's own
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

run first
e2e_check "the first start initialises fontconfig" fontconfig_loaded first
e2e_check "and stores the face it found" store_names "$E2E_DIR/fonts/LiberationSans-Regular.ttf"

run second
e2e_check "the second start does not initialise fontconfig" fontconfig_untouched second
e2e_expect_eq "and draws exactly as the first" "${CAPTIONS[second]}" "${CAPTIONS[first]}"

# Another font instead: the font folder changed, so the stored face is out of
# date although the configuration file is the same.
fonts_are "$DEJAVU"
LOOKS=no run other
e2e_check "with other fonts the next start asks fontconfig again" fontconfig_loaded other
e2e_check "and draws with the other face" test "${CAPTIONS[other]}" != "${CAPTIONS[first]}"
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
