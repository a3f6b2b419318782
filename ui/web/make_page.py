#!/usr/bin/env python3
"""Writes a program's page: the template with the program's script and its wasm inside.

    make_page.py TEMPLATE SCRIPT WASM NAME OUTPUT

One file that opens from the file system, offline. The wasm goes in as a string of one
character per byte: gzip compresses that almost as well as the binary itself (base64 would
cost a third more), and the page turns it back into bytes before the runtime starts.
"""

import re
import sys

# What a character of the string may not be as it stands: the string's own quote and
# escape, line breaks (the HTML parser would change a CR), NUL (it would become U+FFFD),
# and the "<" that could start "</script>".
ESCAPES = {0: '\\x00', 0x0A: '\\n', 0x0D: '\\r', 0x22: '\\"', 0x3C: '\\x3c', 0x5C: '\\\\'}


def js_byte_string(data):
    return '"' + ''.join(ESCAPES.get(byte, chr(byte)) for byte in data) + '"'


WASM_STRING = re.compile(r'var wortsucheWasm = "((?:[^"\\]|\\x[0-9a-f]{2}|\\.)*)";')
UNESCAPES = {escape: chr(byte) for byte, escape in ESCAPES.items()}


def wasm_of_page(page):
    """The wasm a page written by page() carries, or None when it holds none."""
    found = WASM_STRING.search(page)
    if found is None:
        return None
    text = re.sub(r'\\(x[0-9a-f]{2}|.)', lambda m: UNESCAPES[m.group(0)], found.group(1))
    return text.encode('latin-1')


def page(template, script, wasm, name):
    if '</script' in script.lower():
        raise ValueError('the script holds "</script", which would end its element')
    loader = 'var wortsucheWasm = ' + js_byte_string(wasm) + ';'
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
