#!/usr/bin/env python3
"""Writes a program's page: the template with the program's script and its wasm inside.

    make_page.py TEMPLATE SCRIPT WASM NAME OUTPUT

One file that opens from the file system, offline. The wasm goes in deflated (raw
DEFLATE, as the browser's DecompressionStream('deflate-raw') reads it) and in base64: a
string of ASCII that the HTML parser, the script's parser and the page's own
Uint8Array.fromBase64 (or atob) read fast, where a string of one character per byte with
half its characters above U+007F costs the page's load more in decoding and parsing than
the whole form. Deflated and in base64 it is smaller under gzip than the raw wasm as well;
the page inflates it on the browser's side, streaming into WebAssembly.compileStreaming.
"""

import base64
import re
import sys
import zlib


def deflated(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return packer.compress(data) + packer.flush()


WASM_STRING = re.compile(r'var wortsucheWasm = "([A-Za-z0-9+/=]*)";')


def wasm_of_page(page):
    """The wasm a page written by page() carries, or None when it holds none."""
    found = WASM_STRING.search(page)
    if found is None:
        return None
    return zlib.decompress(base64.b64decode(found.group(1)), -15)


def page(template, script, wasm, name):
    if '</script' in script.lower():
        raise ValueError('the script holds "</script", which would end its element')
    loader = 'var wortsucheWasm = "' + base64.b64encode(deflated(wasm)).decode('ascii') + '";'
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
