#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Extracts the C++ samples of a markdown page into source files.

    extract-samples.py PAGE.md OUTDIR

Every fenced block whose info string starts with "cpp" must name its sample
("```cpp sample:NAME"), so that no C++ sample on the page escapes the build.
Each one is written to OUTDIR/NAME.cpp behind a #line directive, so that the
compiler's messages point into the page. A file is rewritten only when its
text changes, so that an edit elsewhere on the page rebuilds nothing. The
names are printed one a line, in page order. A block without a name, a
repeated name, an unclosed block or a page without samples ends with 1.
"""

import pathlib
import re
import sys

FENCE = re.compile(r"^(`{3,})(.*)$")
NAME = re.compile(r"^[a-z][a-z0-9-]*$")


def fail(page, line, message):
    sys.exit(f"{page}:{line}: {message}")


def samples(page, lines):
    """Yields (name, first line number of the code, code) for each sample."""
    fence = None
    for number, line in enumerate(lines, start=1):
        if fence is None:
            match = FENCE.match(line)
            if not match:
                continue
            fence, info = match.group(1), match.group(2).split()
            start, code, name = number, [], None
            if info and info[0] in ("cpp", "c++"):
                tags = [word for word in info[1:] if word.startswith("sample:")]
                if len(tags) != 1 or not NAME.match(tags[0][len("sample:"):]):
                    fail(page, number, "a C++ block must name its sample once: ```cpp sample:NAME")
                name = tags[0][len("sample:"):]
        elif line.startswith(fence) and not line.strip("`").strip():
            if name:
                yield name, start + 1, "".join(code)
            fence = None
        else:
            code.append(line)
    if fence is not None:
        fail(page, start, "this block is never closed")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: extract-samples.py PAGE.md OUTDIR")
    page = pathlib.Path(sys.argv[1]).resolve()
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    lines = page.read_text(encoding="utf-8").splitlines(keepends=True)
    names = []
    for name, first, code in samples(page, lines):
        if name in names:
            fail(page, first - 1, f"the sample name '{name}' is used twice")
        names.append(name)
        text = f'#line {first} "{page}"\n{code}'
        target = out / f"{name}.cpp"
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            target.write_text(text, encoding="utf-8")
    if not names:
        fail(page, 1, "the page has no sample")
    print("\n".join(names))


main()
