#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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

# ---- Failures at the edges ---------------------------------------------------
# Each case runs formconv where reading or writing fails, and checks that it
# ends with 1, that its one line names the file and the system's reason, and
# that nothing was lost: the input and an existing output hold the same bytes
# as before, and no temporary file stays behind.

# A binary input that grows when written as text: the demo's form.
edge_input() { "$formconv" "$source_dir"/demo/Unit1.dfm "$1" || fail "edges: cannot make the binary input"; }

# The program's own builds under a sanitizer reserve more address space than
# any memory limit leaves, so the cases that set one need a plain build.
sanitized() { grep -qa __asan_init "$formconv"; }

# expect_refusal NAME STATUS MESSAGE_FILE REGEX...: the status is 1, the
# message one short line matching every REGEX.
expect_refusal() {
    local name=$1 status=$2 message=$3
    shift 3
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1 ($(head -c 300 "$message"))"
    [ "$(wc -l <"$message")" -eq 1 ] || fail "$name: not one line: $(head -c 300 "$message")"
    [ "$(wc -c <"$message")" -le 300 ] || fail "$name: a message of $(wc -c <"$message") bytes"
    local pattern
    for pattern in "$@"; do
        grep -Eq -- "$pattern" "$message" || fail "$name: the message '$(head -c 300 "$message")' does not match '$pattern'"
    done
}

# expect_unchanged NAME FOLDER FILE COPY...: each FILE equals its COPY byte
# for byte, and FOLDER holds no file but those named.
expect_unchanged() {
    local name=$1 folder=$2
    shift 2
    local kept=()
    while [ $# -ge 2 ]; do
        cmp -s "$1" "$2" || fail "$name: $(basename "$1") changed"
        kept+=("$(basename "$1")")
        shift 2
    done
    local left
    left=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
    [ "$left" == "$(printf '%s\n' "${kept[@]}" | sort | tr '\n' ' ')" ] ||
        fail "$name: the folder holds '$left'"
}

# A full disk: a small file system of its own (in a mount namespace, so no
# privileges are needed where user namespaces are allowed). In it, the input
# is converted onto itself, and onto an existing output.
full_disk() {
    local disk=$work/disk
    mkdir -p "$disk"
    edge_input "$work/edge.bin"
    cp "$work/edge.bin" "$work/edge.copy"
    printf 'old output\n' >"$work/old.copy"
    # 96 KiB hold the 62 KB input but not the 139 KB text it becomes.
    unshare --map-root-user --mount bash -c '
        mount -t tmpfs -o size=96k tmpfs "$1" || exit 99
        cp "$2" "$1/form.dfm"
        cp "$3" "$1/old.txt"
        "$4" "$1/form.dfm" "$1/form.dfm" 2>"$5/same.err"; echo $? >"$5/same.status"
        "$4" "$1/form.dfm" "$1/old.txt" 2>"$5/other.err"; echo $? >"$5/other.status"
        cp "$1/form.dfm" "$5/form.after"; cp "$1/old.txt" "$5/old.after"
        ls -A "$1" >"$5/disk.list"' _ "$disk" "$work/edge.bin" "$work/old.copy" "$formconv" "$work"
    local status=$?
    if [ $status -eq 99 ] || [ $status -ne 0 ]; then
        fail "full disk: no small file system could be mounted (status $status)"
        return
    fi
    expect_refusal "full disk, input onto itself" "$(cat "$work/same.status")" "$work/same.err" \
        "^formconv: $disk/form.dfm: cannot write: No space left on device$"
    expect_refusal "full disk, onto another file" "$(cat "$work/other.status")" "$work/other.err" \
        "^formconv: $disk/old.txt: cannot write: No space left on device$"
    cmp -s "$work/form.after" "$work/edge.copy" || fail "full disk: the input changed"
    cmp -s "$work/old.after" "$work/old.copy" || fail "full disk: the old output changed"
    [ "$(tr '\n' ' ' <"$work/disk.list")" == "form.dfm old.txt " ] ||
        fail "full disk: the file system holds '$(tr '\n' ' ' <"$work/disk.list")'"
}

# A file-size limit of 32 KiB: the process must not die of SIGXFSZ, and the
# input converted onto itself must stay whole.
size_limit() {
    local folder=$work/limit
    mkdir -p "$folder"
    edge_input "$folder/form.dfm"
    cp "$folder/form.dfm" "$work/limit.copy"
    (
        ulimit -f 32
        "$formconv" "$folder/form.dfm" "$folder/form.dfm"
    ) 2>"$work/limit.err"
    expect_refusal "file-size limit" $? "$work/limit.err" \
        "^formconv: $folder/form.dfm: cannot write: File too large$"
    expect_unchanged "file-size limit" "$folder" "$folder/form.dfm" "$work/limit.copy"
}

# A folder that is missing or cannot be written to, an output that is a
# folder, and standard output on a device that is always full.
unwritable_places() {
    local folder=$work/places
    mkdir -p "$folder"
    edge_input "$folder/form.dfm"
    cp "$folder/form.dfm" "$work/places.copy"

    "$formconv" "$folder/form.dfm" "$folder/missing/out.txt" 2>"$work/missing.err"
    expect_refusal "missing folder" $? "$work/missing.err" \
        "^formconv: $folder/missing/out.txt: cannot write: No such file or directory$"

    mkdir "$folder/locked"
    chmod 555 "$folder/locked"
    # Permissions bind root only inside a user namespace of its own.
    local runner=()
    [ "$(id -u)" -ne 0 ] || runner=(unshare --user)
    "${runner[@]}" "$formconv" "$folder/form.dfm" "$folder/locked/out.txt" 2>"$work/locked.err"
    expect_refusal "read-only folder" $? "$work/locked.err" \
        "^formconv: $folder/locked/out.txt: cannot write: Permission denied$"
    [ -z "$(ls -A "$folder/locked")" ] || fail "read-only folder: something was written in it"
    chmod 755 "$folder/locked"

    mkdir "$folder/taken"
    "$formconv" "$folder/form.dfm" "$folder/taken" 2>"$work/taken.err"
    expect_refusal "output is a folder" $? "$work/taken.err" "^formconv: $folder/taken: cannot write: is a directory$"

    "$formconv" "$folder/form.dfm" - >/dev/full 2>"$work/full.err"
    expect_refusal "standard output full" $? "$work/full.err" \
        "^formconv: standard output: cannot write: No space left on device$"
    rmdir "$folder/locked" "$folder/taken"
    expect_unchanged "unwritable places" "$folder" "$folder/form.dfm" "$work/places.copy"
}

# Inputs that cannot be converted: each is named with the reason, and no
# output appears.
bad_inputs() {
    local folder=$work/inputs
    mkdir -p "$folder/adir"
    "$formconv" "$folder/adir" "$folder/out.txt" 2>"$work/dir.err"
    expect_refusal "input is a folder" $? "$work/dir.err" "^formconv: $folder/adir: is a directory$"

    "$formconv" "$folder/absent.dfm" "$folder/out.txt" 2>"$work/absent.err"
    expect_refusal "missing input" $? "$work/absent.err" \
        "^formconv: $folder/absent.dfm: cannot read: No such file or directory$"

    # A number of a million digits is quoted by its first digits only.
    {
        printf 'object Form1: TForm1\n  Left = '
        head -c 1000000 /dev/zero | tr '\0' '7'
        printf '\nend\n'
    } >"$folder/long.txt"
    "$formconv" "$folder/long.txt" "$folder/out.bin" 2>"$work/long.err"
    expect_refusal "a million digits" $? "$work/long.err" \
        "^formconv: $folder/long.txt: integer 7{32}\.\.\. out of range at line 2, column 10$"

    # 64 MiB and one byte more, from a file and from a stream. The stream is
    # the rest of a file, so what is left of it afterwards shows how much was
    # read: no more than the limit and one byte.
    local limit=$((64 * 1024 * 1024))
    head -c $((limit + 1000)) /dev/zero | tr '\0' ' ' >"$folder/big.txt"
    "$formconv" "$folder/big.txt" "$folder/out.bin" 2>"$work/big.err"
    expect_refusal "oversize file" $? "$work/big.err" \
        "^formconv: $folder/big.txt: input too large \(more than 64 MiB\)$"
    local rest
    rest=$({
        "$formconv" - "$folder/out.bin" 2>"$work/stream.err"
        echo $? >"$work/stream.status"
        wc -c
    } <"$folder/big.txt")
    expect_refusal "oversize stream" "$(cat "$work/stream.status")" "$work/stream.err" \
        "^formconv: standard input: input too large \(more than 64 MiB\)$"
    [ "$rest" -eq 999 ] || fail "oversize stream: $((limit + 1000 - rest)) bytes were read, not $((limit + 1))"
    rm -f "$folder/big.txt"

    # An endless input ends at the limit too (within a memory limit, so that
    # a program that reads on does not take the machine's memory first).
    if sanitized; then
        timeout 60 "$formconv" /dev/zero "$folder/out.bin" 2>"$work/zero.err"
    else
        (
            ulimit -v 400000
            timeout 60 "$formconv" /dev/zero "$folder/out.bin"
        ) 2>"$work/zero.err"
    fi
    expect_refusal "endless input" $? "$work/zero.err" "^formconv: /dev/zero: input too large \(more than 64 MiB\)$"

    # Memory that runs out while converting a form of 40 MB.
    if sanitized; then
        echo "(not under a sanitizer, which needs more address space than the limit: memory running out)"
    else
        {
            printf 'object Form1: TForm1\n  Data = {\n'
            head -c 40000000 /dev/zero | tr '\0' 'A'
            printf '}\nend\n'
        } >"$folder/huge.txt"
        (
            ulimit -v 60000
            "$formconv" "$folder/huge.txt" "$folder/out.bin"
        ) 2>"$work/memory.err"
        expect_refusal "memory runs out" $? "$work/memory.err" "^formconv: $folder/huge.txt: not enough memory$"
        rm -f "$folder/huge.txt"
    fi
    [ ! -e "$folder/out.txt" ] && [ ! -e "$folder/out.bin" ] || fail "bad inputs: an output was written"
}

# "--" ends the options: a file whose name starts with a dash.
option_end() {
    local folder=$work/dash program
    program=$(realpath "$formconv")
    mkdir -p "$folder"
    cp "$source_dir"/demo/Unit1.dfm "$folder/-form.dfm"
    (cd "$folder" && "$program" -- -form.dfm -form.bin) || fail "--: a file named -form.dfm was not converted"
    head -c 4 "$folder/-form.bin" 2>/dev/null | grep -q TPF0 || fail "--: no binary form written"
    (cd "$folder" && "$program" -form.dfm out.bin) 2>/dev/null
    local status=$?
    [ $status -eq 2 ] || fail "an unknown option: exit status $status, not 2"
}

full_disk
size_limit
unwritable_places
bad_inputs
option_end

[ $failures -eq 0 ] && echo "formconv: every check passed"
exit $((failures > 0))
