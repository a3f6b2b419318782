#!/usr/bin/python3
"""Checks that a released page carries no path of the machine that built it.

    tests/release/check_page.py PAGE.html PATH...

The page is one file: its script, and the program as WebAssembly in a string inside it
(ui/web/make_page.py writes it and reads it back). Neither the page's text nor the wasm
may contain any of the PATHs (the source tree, the build tree, Emscripten's folders) or a
path under /home, /root or /tmp. Prints what it found, and exits 0 when the page is clean,
1 otherwise.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui",
                                "web"))
from make_page import wasm_of_page  # noqa: E402

HOME_PATH = re.compile(rb"/(home|root|tmp)/[A-Za-z0-9._-]+")


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        page = f.read()
    paths = [p.rstrip("/").encode() for p in argv[2:]]
    wasm = wasm_of_page(page.decode("utf-8"))
    errors = []
    parts = [("the page's text", page)]
    if wasm is None:
        errors.append("the page holds no wasm")
    elif not wasm.startswith(b"\0asm"):
        errors.append("the page's wasm string does not hold a WebAssembly module")
    else:
        parts.append(("the wasm", wasm))
    for what, data in parts:
        for path in paths:
            if path in data:
                errors.append(f"{what} contains {path.decode()}")
        for m in sorted(set(HOME_PATH.findall(data))):
            errors.append(f"{what} contains a path under /{m.decode()}")
    for what, data in parts:
        print(f"{what}: {len(data)} bytes")
    for error in errors:
        print(f"error: {error}")
    if errors:
        return 1
    print(f"OK: no build path in the page or its wasm ({len(paths)} paths looked for)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
