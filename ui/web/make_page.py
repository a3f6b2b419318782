#!/usr/bin/env python3
"""Writes a program's page: the template with the program's script and its wasm inside.

    make_page.py TEMPLATE SCRIPT WASM NAME OUTPUT

One file that opens from the file system, offline. The wasm goes in as base64: a string of
ASCII, which the HTML parser and the script's parser read fast (a string of one character
per byte, half of its characters above U+007F, kept the HTML decoder, the parsers and the
loop that turned it back into bytes busy for some 175 ms of a 408 ms load in Chromium on a
busy machine), and which the page
turns into bytes with Uint8Array.fromBase64 (atob where that is missing) and hands to
WebAssembly.compile at once, before the runtime's script is read. The wasm is not deflated
on top: DecompressionStream's inflating runs on the main thread, between the page's scripts,
and cost more there than the larger string.
"""

import base64
import re
import sys

WASM_STRING = re.compile(r'var wortsucheWasm = "([A-Za-z0-9+/=]*)";')


def wasm_of_page(page):
    """The wasm a page written by page() carries, or None when it holds none."""
    found = WASM_STRING.search(page)
    if found is None:
        return None
    return base64.b64decode(found.group(1))


def page(template, script, wasm, name):
    if '</script' in script.lower():
        raise ValueError('the script holds "</script", which would end its element')
    loader = 'var wortsucheWasm = "' + base64.b64encode(wasm).decode('ascii') + '";'
    return (template.replace('@WORTSUCHE_PAGE_NAME@', name)
            .replace('@WORTSUCHE_PAGE_WASM@', loader)
            .replace('@WORTSUCHE_PAGE_SCRIPT@', script))


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    template_path, script_path, wasm_path, name, output = sys.argv[1:]
    with open(template_path, encoding='utf-8') as f:
        template = f.read()
    with open(script_path, encoding='utf-8') as f:
        script = f.read()
    with open(wasm_path, 'rb') as f:
        wasm = f.read()
    with open(output, 'w', encoding='utf-8', newline='\n') as f:
        f.write(page(template, script, wasm, name))


if __name__ == '__main__':
    main()
