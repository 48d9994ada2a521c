#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a text form whose image data keeps only the picture: each
`Images.Data = { ... }` is cut after its byte count and the BMP file that
count states, as a reader that knows no density set takes it. The demo built
from the result has strips with their 96-dpi pictures alone, as a user's own
skins have.

Usage: plain-form.py INPUT.dfm OUTPUT.dfm
"""
import re
import sys


def plain(match: re.Match) -> str:
    indent, digits = match.group(1), re.sub(r"\s", "", match.group(2))
    data = bytes.fromhex(digits)
    if len(data) < 4:
        raise SystemExit("plain-form.py: image data shorter than its byte count")
    size = int.from_bytes(data[:4], "little")
    if size > len(data) - 4:
        raise SystemExit("plain-form.py: image data shorter than its stated size")
    kept = data[: 4 + size].hex().upper()
    lines = [kept[i : i + 64] for i in range(0, len(kept), 64)]
    return f"{indent}Images.Data = {{\r\n" + "\r\n".join(f"{indent}  {line}" for line in lines) + "}"


def main() -> None:
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="latin-1", newline="") as source:
        text = source.read()
    text, count = re.subn(r"([ \t]*)Images\.Data = \{([0-9A-Fa-f\s]*)\}", plain, text)
    if count == 0:
        raise SystemExit("plain-form.py: no image data in " + sys.argv[1])
    with open(sys.argv[2], "w", encoding="latin-1", newline="") as target:
        target.write(text)


main()
