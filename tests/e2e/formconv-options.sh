#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# formconv's options as users and git meet them: --help and --version on
# standard output, the exit statuses of bad usage, --text on binary, text and
# damaged forms, and formconv as git's text converter in a throw-away
# repository, where a changed binary form shows as a text difference.
# Arguments: the converter, the top of the source tree, the project's version.
set -uo pipefail
formconv=$(realpath "$1")
source_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() {
    checks=$((checks + 1))
    local what=$1
    shift
    "$@" || fail "$what"
}

# ---- --help, --version, bad usage ----

"$formconv" --help >"$work/help.out" 2>"$work/help.err"
check "--help ends with 0" [ $? -eq 0 ]
check "--help prints the usage on standard output" grep -q "^usage: formconv" "$work/help.out"
check "--help names --text" grep -q -- "--text" "$work/help.out"
check "--help names the exit statuses" grep -q "0 done, 1 bad input, 2 bad usage" "$work/help.out"
check "--help prints nothing on standard error" [ ! -s "$work/help.err" ]

check "--version prints the version" [ "$("$formconv" --version)" == "formconv $version" ]

for usage in "--text" "--text a b" "--text --resource NAME a" "--no-such-option a b" "a"; do
    # shellcheck disable=SC2086 # the words are the arguments
    "$formconv" $usage >"$work/usage.out" 2>"$work/usage.err"
    status=$?
    check "'formconv $usage' ends with 2, not $status" [ $status -eq 2 ]
    check "'formconv $usage' prints the usage on standard error" grep -q "^usage: formconv" "$work/usage.err"
    check "'formconv $usage' prints nothing on standard output" [ ! -s "$work/usage.out" ]
done

# ---- --text ----

text_form=$source_dir/demo/Unit1.dfm
"$formconv" "$text_form" "$work/Unit1.bin" || fail "the demo's form to binary"

"$formconv" --text "$work/Unit1.bin" >"$work/Unit1.txt"
check "--text on a binary form ends with 0" [ $? -eq 0 ]
check "--text on a binary form writes text" grep -q "^object Form1: TForm1$" "$work/Unit1.txt"
check "--text writes LF line ends" bash -c "! grep -q $'\r' '$work/Unit1.txt'"
"$formconv" --lf "$work/Unit1.bin" "$work/Unit1.lf.txt"
check "--text writes what converting with --lf writes" cmp -s "$work/Unit1.txt" "$work/Unit1.lf.txt"

"$formconv" --text "$text_form" >"$work/copied.txt"
check "--text copies a text form byte for byte, CR LF and all" cmp -s "$text_form" "$work/copied.txt"

"$formconv" --text - <"$work/Unit1.bin" >"$work/piped.txt"
check "--text reads standard input for -" cmp -s "$work/Unit1.txt" "$work/piped.txt"

# A form that cannot be shown as text is no error for --text: git, which
# runs it for every version of every form in a log, would stop the whole log
# at it. It gets one line on standard output instead, with the reason and
# the input's first bytes in hex, which also tells two damaged versions
# apart.
first_bytes() { head -c 16 "$1" | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
damaged=$source_dir/tests/data/forms/binary-dfm_res16_CORRUPT_cr-bytes-turned-lf.dfm
printf 'PK\003\004 a zip archive, no form\n' >"$work/noise.dfm"
head -c $((64 * 1024 * 1024 + 1)) /dev/zero | tr '\0' ' ' >"$work/huge.dfm"
for case in "damaged form|$damaged|at byte offset [0-9]+ \(0x[0-9A-F]+\)" \
    "file that is no form|$work/noise.dfm|not a stored form" \
    "form past the size limit|$work/huge.dfm|input too large \(more than 64 MiB\)"; do
    IFS='|' read -r what file reason <<<"$case"
    "$formconv" --text "$file" >"$work/notice.out" 2>"$work/notice.err"
    status=$?
    check "--text on a $what ends with 0, not $status" [ $status -eq 0 ]
    check "--text on a $what writes one line, not $(wc -l <"$work/notice.out")" [ "$(wc -l <"$work/notice.out")" -eq 1 ]
    check "--text on a $what says why and how the input starts: $(head -c 300 "$work/notice.out")" \
        grep -Eq "^formconv: cannot show as text: .*$reason.*; first bytes: $(first_bytes "$file")\$" "$work/notice.out"
    check "--text on a $what writes nothing on standard error" [ ! -s "$work/notice.err" ]
done
rm -f "$work/huge.dfm"

# What is not about the form stays an error.
"$formconv" --text "$work/absent.dfm" >"$work/absent.out" 2>"$work/absent.err"
status=$?
check "--text on a missing file ends with 1, not $status" [ $status -eq 1 ]
check "--text on a missing file writes nothing on standard output" [ ! -s "$work/absent.out" ]
check "--text on a missing file says so on standard error" grep -q "absent.dfm: cannot read" "$work/absent.err"

# ---- git's text converter, in a throw-away repository ----

repo=$work/repo
export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
mkdir -p "$HOME" "$repo"
git -C "$repo" init -q
# The lines the README gives.
git -C "$repo" config diff.dfm.textconv "$formconv --text"
echo '*.dfm diff=dfm' >"$repo/.gitattributes"

cp "$work/Unit1.bin" "$repo/Unit1.dfm"
cp "$text_form" "$repo/Text.dfm"
git -C "$repo" add . && git -C "$repo" commit -q -m "forms as they were" || fail "first commit"

sed "s/Caption = 'TNimboCheck Example'/Caption = 'Changed by the test'/" "$text_form" >"$work/changed.txt"
"$formconv" "$work/changed.txt" "$repo/Unit1.dfm" || fail "the changed form to binary"
printf '%s\r\n' "object Extra: TForm" "end" >>"$repo/Text.dfm"
git -C "$repo" commit -q -a -m "forms changed" || fail "second commit"

git -C "$repo" diff HEAD~1 HEAD -- Unit1.dfm >"$work/binary.diff"
check "git shows no 'Binary files differ' for the binary form" bash -c "! grep -q '^Binary files' '$work/binary.diff'"
check "git shows the old caption removed" grep -q "^-  Caption = 'TNimboCheck Example'$" "$work/binary.diff"
check "git shows the new caption added" grep -q "^+  Caption = 'Changed by the test'$" "$work/binary.diff"
check "git shows only the caption changed" [ "$(grep -c '^[-+] ' "$work/binary.diff")" -eq 2 ]

git -C "$repo" diff HEAD~1 HEAD -- Text.dfm >"$work/text.diff"
check "git shows the lines added to the text form" grep -q "^+object Extra: TForm" "$work/text.diff"

# A damaged form in the history: git log -p goes through every commit and
# shows the notice for it, instead of stopping at it with "unable to read
# files to diff".
cp "$damaged" "$repo/Damaged.dfm"
git -C "$repo" add Damaged.dfm && git -C "$repo" commit -q -m "a damaged form" || fail "third commit"
git -C "$repo" log -p >"$work/log.out" 2>"$work/log.err"
status=$?
check "git log -p over a damaged form ends with 0, not $status: $(head -c 300 "$work/log.err")" [ $status -eq 0 ]
check "git log -p shows the notice for the damaged form" \
    grep -Eq "^\+formconv: cannot show as text: .*byte offset.*; first bytes: $(first_bytes "$damaged")\$" "$work/log.out"
check "git log -p goes on to the commits before it" grep -q "^+  Caption = 'Changed by the test'$" "$work/log.out"

# Without the converter the same change is an opaque binary difference: the
# check above proves the converter, not git's own view of the file.
git -C "$repo" config --unset diff.dfm.textconv
git -C "$repo" diff HEAD~2 HEAD~1 -- Unit1.dfm >"$work/raw.diff"
check "without the converter git sees a binary file" grep -q "^Binary files" "$work/raw.diff"

[ $checks -gt 0 ] || fail "nothing was checked"
[ $failures -eq 0 ] && echo "formconv options: all $checks checks passed"
exit $((failures > 0))
