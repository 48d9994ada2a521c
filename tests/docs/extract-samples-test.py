#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks extract-samples.py on small pages made here: what it writes for a
named block, and that it refuses the pages whose samples would escape the
build or be ambiguous.

    extract-samples-test.py EXTRACTOR
"""

import os
import pathlib
import subprocess
import sys
import tempfile

extractor = sys.argv[1]
failures = []


def extract(folder, page_text):
    page = folder / "page.md"
    page.write_text(page_text, encoding="utf-8")
    out = folder / "out"
    run = subprocess.run([sys.executable, extractor, str(page), str(out)], capture_output=True, text=True)
    return page.resolve(), out, run


def expect(condition, what):
    print(("ok:   " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


GOOD = """# A page

```sh
echo not C++
```

````markdown
```cpp
shown, not a sample: inside a longer fence
```
````

```cpp sample:first
int main()
{
    return 0;
}
```

```c++ sample:second
int main() { return 1; }
```
"""

REFUSED = {
    "a C++ block without a name": "```cpp\nint x;\n```\n",
    "a C++ block with two names": "```cpp sample:a sample:b\nint x;\n```\n",
    "a name that is no file name": "```cpp sample:../a\nint x;\n```\n",
    "a name used twice": "```cpp sample:a\nint x;\n```\n\n```cpp sample:a\nint y;\n```\n",
    "a block that is never closed": "```cpp sample:a\nint x;\n",
    "a page without samples": "# Nothing\n\n```sh\ntrue\n```\n",
}

with tempfile.TemporaryDirectory() as temporary:
    folder = pathlib.Path(temporary)
    page, out, run = extract(folder, GOOD)
    expect(run.returncode == 0, f"a good page is taken ({run.stderr.strip()})")
    expect(run.stdout.split() == ["first", "second"], f"the samples are named in page order ({run.stdout.split()})")
    first = (out / "first.cpp").read_text(encoding="utf-8")
    expect(
        first == f'#line 14 "{page}"\nint main()\n{{\n    return 0;\n}}\n',
        "a sample is its block's text behind a #line naming its first line on the page",
    )
    expect((out / "second.cpp").exists(), "a c++ block is a sample too")
    expect(sorted(p.name for p in out.iterdir()) == ["first.cpp", "second.cpp"], "nothing else is written")

    # An unchanged sample keeps its file, so that it is not built again.
    os.utime(out / "first.cpp", (0, 0))
    extract(folder, GOOD)
    expect((out / "first.cpp").stat().st_mtime == 0, "an unchanged sample's file is left alone")
    extract(folder, GOOD.replace("return 0;", "return 2;"))
    expect("return 2;" in (out / "first.cpp").read_text(encoding="utf-8"), "a changed sample's file is written anew")

    for what, text in REFUSED.items():
        _, _, run = extract(folder, text)
        expect(run.returncode != 0 and "page.md:" in run.stderr, f"refused, naming the place: {what}")

print("every check passed" if not failures else f"{len(failures)} checks failed")
sys.exit(1 if failures else 0)
