#!/usr/bin/python3
"""Checks that a released page carries no path of the machine that built it.

    tests/release/check_page.py PAGE.html PATH...

The page is one file: its script, and the program as WebAssembly in a base64 data URI
inside it. Neither the page's text nor the decoded wasm may contain any of the PATHs
(the source tree, the build tree, Emscripten's folders) or a path under /home, /root
or /tmp. Prints what it found, and exits 0 when the page is clean, 1 otherwise.
"""

import base64
import re
import sys

WASM_URI = re.compile(r"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)")
HOME_PATH = re.compile(rb"/(home|root|tmp)/[A-Za-z0-9._-]+")


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        page = f.read()
    paths = [p.rstrip("/").encode() for p in argv[2:]]
    uris = WASM_URI.findall(page.decode("utf-8"))
    errors = []
    if len(uris) != 1:
        errors.append(f"the page should hold one wasm data URI, not {len(uris)}")
    parts = [("the page's text", page)]
    for uri in uris:
        wasm = base64.b64decode(uri)
        if not wasm.startswith(b"\0asm"):
            errors.append("the data URI does not hold a WebAssembly module")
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
