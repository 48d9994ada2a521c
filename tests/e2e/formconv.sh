#!/usr/bin/env bash
# formconv on real forms: text -> binary -> text is stable, binary -> text ->
# binary gives the file back, damaged input fails with the offset and writes
# nothing, "-" reads standard input and writes standard output.
# Arguments: the converter, then the top of the source tree (for the corpus
# of real forms in tests/data/forms and the demo's own form).
set -uo pipefail
formconv=$1
source_dir=$2
corpus=$source_dir/tests/data/forms
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 1; }

for file in "$corpus"/text-* "$source_dir/demo/Unit1.dfm"; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    "$formconv" "$file" "$work/$name.bin" || { fail "$name: text to binary"; continue; }
    "$formconv" "$work/$name.bin" "$work/$name.1.txt" || { fail "$name: binary to text"; continue; }
    "$formconv" "$work/$name.1.txt" "$work/$name.2.bin" || { fail "$name: text to binary again"; continue; }
    "$formconv" "$work/$name.2.bin" "$work/$name.2.txt" || { fail "$name: binary to text again"; continue; }
    cmp -s "$work/$name.1.txt" "$work/$name.2.txt" || fail "$name: the text changed on the second trip"
    cmp -s "$work/$name.bin" "$work/$name.2.bin" || fail "$name: the binary changed on the second trip"
done

# These files hold nothing that text cannot spell, so they come back byte for
# byte, resource header included (the third has an empty wide string, which
# text gives back as an ordinary one).
for name in binary-dfm_res16_collection_extended_binary-blob_crlf-strings.dfm \
    binary-dfm_res16_inherited-children_tpicture-ticon_set.dfm; do
    resource=$(head -c 64 "$corpus/$name" | tail -c +4 | tr '\0' '\n' | head -n 1)
    "$formconv" "$corpus/$name" "$work/$name.txt" || { fail "$name: binary to text"; continue; }
    "$formconv" --resource "$resource" "$work/$name.txt" "$work/$name.bin" || { fail "$name: text to binary"; continue; }
    cmp -s "$corpus/$name" "$work/$name.bin" || fail "$name: not the same bytes after the trip through text"
done

damaged=$corpus/binary-dfm_res16_CORRUPT_cr-bytes-turned-lf.dfm
"$formconv" "$damaged" "$work/damaged.txt" 2>"$work/damaged.err"
status=$?
[ $status -eq 1 ] || fail "damaged form: exit status $status, not 1"
grep -q "byte offset" "$work/damaged.err" || fail "damaged form: the message names no offset: $(cat "$work/damaged.err")"
[ ! -e "$work/damaged.txt" ] || fail "damaged form: output was written"

"$formconv" - - <"$corpus/text-dfm_tbitmap-glyph-4bpp.dfm" >"$work/piped.bin" || fail "standard input to standard output"
head -c 4 "$work/piped.bin" | grep -q "TPF0" || fail "standard output holds no binary form"

"$formconv" only-one-argument >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "wrong usage: exit status $status, not 2"

[ $failures -eq 0 ] && echo "formconv: every check passed"
exit $((failures > 0))
