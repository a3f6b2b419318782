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

The page is closed to the network: its Content-Security-Policy, written last over the
finished text, lets it run its own inline scripts and styles (by their SHA-256 hashes) and
compile WebAssembly, show images given as data: URLs (the program's icon), and load,
connect, frame, embed or submit nothing else, not even from its own origin.
"""

import base64
import hashlib
import html.parser
import re
import sys

WASM_STRING = re.compile(r'var wortsucheWasm = "([A-Za-z0-9+/=]*)";')


def wasm_of_page(page):
    """The wasm a page written by page() carries, or None when it holds none."""
    found = WASM_STRING.search(page)
    if found is None:
        return None
    return base64.b64decode(found.group(1))


# Where the template takes the policy: first in <head>, before anything that could load.
POLICY_PLACE = '@WORTSUCHE_PAGE_POLICY@'
# What the page may do besides its own inline scripts and styles: compile its module,
# show a data: image (the tab's icon, set by the program), and nothing else. Neither
# default-src nor anything else covers <base> and form targets: they are closed here.
POLICY_REST = {'script-src': ["'wasm-unsafe-eval'"], 'img-src': ['data:'],
               'base-uri': ["'none'"], 'form-action': ["'none'"]}
# The HTML parser takes the encoding from a <meta charset> only within the first 1024 bytes.
CHARSET_WITHIN = 1024


class InlineCode(html.parser.HTMLParser):
    """The text of every <script> and <style> of a page, as the browser hashes it (the
    parser hands their content over unchanged), and what the policy would refuse."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.scripts = []
        self.styles = []
        self.refused = []
        self.open = None

    def handle_starttag(self, tag, attrs):
        for attribute, _ in attrs:
            if attribute.startswith('on') or attribute == 'style':
                self.refused.append(f'<{tag} {attribute}=...>: the policy allows no inline '
                                    'event handler or style attribute')
        if tag == 'script' and any(attribute == 'src' for attribute, _ in attrs):
            self.refused.append('<script src>: the policy loads no script')
        if tag in ('script', 'style'):
            self.open = []
            (self.scripts if tag == 'script' else self.styles).append(self.open)

    def handle_endtag(self, tag):
        if tag in ('script', 'style'):
            self.open = None

    def handle_data(self, data):
        if self.open is not None:
            self.open.append(data)


def sha256_source(text):
    digest = hashlib.sha256(text.encode('utf-8')).digest()
    return "'sha256-" + base64.b64encode(digest).decode('ascii') + "'"


def policy(text):
    """The Content-Security-Policy of a page's text: its inline scripts and styles by hash."""
    code = InlineCode()
    code.feed(text)
    code.close()
    if code.refused:
        raise ValueError('; '.join(code.refused))
    hashes = {'script-src': [sha256_source(''.join(s)) for s in code.scripts],
              'style-src': [sha256_source(''.join(s)) for s in code.styles]}
    directives = {'default-src': ["'none'"]}
    for directive in ('script-src', 'style-src', 'img-src', 'base-uri', 'form-action'):
        sources = list(dict.fromkeys(hashes.get(directive, []))) + POLICY_REST.get(directive, [])
        directives[directive] = sources or ["'none'"]
    return '; '.join(name + ' ' + ' '.join(sources) for name, sources in directives.items())


def page(template, script, wasm, name):
    if '</script' in script.lower():
        raise ValueError('the script holds "</script", which would end its element')
    if template.count(POLICY_PLACE) != 1:
        raise ValueError('the template takes the policy once, at ' + POLICY_PLACE)
    loader = 'var wortsucheWasm = "' + base64.b64encode(wasm).decode('ascii') + '";'
    text = (template.replace('@WORTSUCHE_PAGE_NAME@', name)
            .replace('@WORTSUCHE_PAGE_WASM@', loader)
            .replace('@WORTSUCHE_PAGE_SCRIPT@', script))
    # The policy holds no script or style: hashing the text without it gives its hashes.
    meta = ('<meta http-equiv="Content-Security-Policy" content="' +
            policy(text.replace(POLICY_PLACE, '')) + '">')
    text = text.replace(POLICY_PLACE, meta)
    charset = text.find('<meta charset="utf-8">')
    if charset < 0 or len(text[:charset + len('<meta charset="utf-8">')].encode()) > CHARSET_WITHIN:
        raise ValueError('<meta charset="utf-8"> must end within the first ' +
                         str(CHARSET_WITHIN) + ' bytes of the page, past the policy')
    return text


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
