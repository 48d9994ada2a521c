#!/usr/bin/env bash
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

damaged=$source_dir/tests/data/forms/binary-dfm_res16_CORRUPT_cr-bytes-turned-lf.dfm
"$formconv" --text "$damaged" >"$work/damaged.out" 2>"$work/damaged.err"
status=$?
check "--text on a damaged form ends with 1, not $status" [ $status -eq 1 ]
check "--text on a damaged form writes nothing" [ ! -s "$work/damaged.out" ]
check "--text on a damaged form names the offset" grep -q "byte offset" "$work/damaged.err"

head -c 100 /dev/urandom >"$work/noise.dfm"
"$formconv" --text "$work/noise.dfm" >"$work/noise.out" 2>/dev/null
status=$?
check "--text on something that is no form ends with 1, not $status" [ $status -eq 1 ]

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

# Without the converter the same change is an opaque binary difference: the
# check above proves the converter, not git's own view of the file.
git -C "$repo" config --unset diff.dfm.textconv
git -C "$repo" diff HEAD~1 HEAD -- Unit1.dfm >"$work/raw.diff"
check "without the converter git sees a binary file" grep -q "^Binary files" "$work/raw.diff"

[ $checks -gt 0 ] || fail "nothing was checked"
[ $failures -eq 0 ] && echo "formconv options: all $checks checks passed"
exit $((failures > 0))
