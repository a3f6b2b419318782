#!/usr/bin/python3
"""Tests of ui/web/make_page.py's page: the Content-Security-Policy it writes over the
finished text, and the templates it refuses.

    python3 tests/backend/make_page_test.py
"""

import base64
import hashlib
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui",
                                "web"))
import make_page  # noqa: E402

TEMPLATE = """<!DOCTYPE html>
<html lang="de">
<head>
@WORTSUCHE_PAGE_POLICY@
<meta charset="utf-8">
<title>@WORTSUCHE_PAGE_NAME@</title>
<style>
body { margin: 0; }
</style>
</head>
<body>
<noscript><p>Kein JavaScript.</p></noscript>
<script>
@WORTSUCHE_PAGE_WASM@
</script>
<script>
@WORTSUCHE_PAGE_SCRIPT@
</script>
</body>
</html>
"""
SCRIPT = "var x = 'ä€😀';\nconsole.log(x);"
# Every byte, so that each escape of the wasm string is in the hashed text.
WASM = b"\0asm\1\0\0\0" + bytes(range(256))


def sha256_source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def directives(page):
    found = re.search(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', page)
    policy = {}
    for directive in found.group(1).split("; "):
        name, *sources = directive.split(" ")
        policy[name] = sources
    return policy


class PolicyTest(unittest.TestCase):
    def test_policy_lists_the_hash_of_each_inline_script_and_style_as_written(self):
        page = make_page.page(TEMPLATE, SCRIPT, WASM, "wortsuche")
        # The scripts' text as the HTML parser ends it, at the first "</script".
        scripts = re.findall(r"<script>(.*?)</script", page, flags=re.S)
        self.assertEqual(len(scripts), 2)
        self.assertIn("wortsucheWasm", scripts[0])
        self.assertEqual(scripts[1], "\n" + SCRIPT + "\n")
        self.assertEqual(directives(page), {
            "default-src": ["'none'"],
            "script-src": [sha256_source(scripts[0]), sha256_source(scripts[1]),
                           "'wasm-unsafe-eval'"],
            "style-src": [sha256_source("\nbody { margin: 0; }\n")],
            "img-src": ["data:"],
            "base-uri": ["'none'"],
            "form-action": ["'none'"],
        })
        self.assertEqual(make_page.wasm_of_page(page), WASM)

    def test_policy_is_the_first_element_of_head(self):
        page = make_page.page(TEMPLATE, SCRIPT, WASM, "wortsuche")
        head = page[page.index("<head>") + len("<head>"):].lstrip()
        self.assertTrue(head.startswith('<meta http-equiv="Content-Security-Policy" '), head[:80])

    def test_two_scripts_alike_have_one_hash(self):
        template = TEMPLATE.replace("<script>\n@WORTSUCHE_PAGE_SCRIPT@\n</script>",
                                    "<script>x</script><script>x</script>")
        page = make_page.page(template, SCRIPT, WASM, "wortsuche")
        self.assertEqual(directives(page)["script-src"].count(sha256_source("x")), 1)

    def test_a_page_without_a_style_allows_none(self):
        template = re.sub(r"<style>.*?</style>\n", "", TEMPLATE, flags=re.S)
        page = make_page.page(template, SCRIPT, WASM, "wortsuche")
        self.assertEqual(directives(page)["style-src"], ["'none'"])

    def test_what_the_policy_would_refuse_is_refused_when_the_page_is_written(self):
        for markup in ['<script src="x.js"></script>', '<button onclick="go()">B</button>',
                       '<p style="color: red">P</p>']:
            with self.subTest(markup=markup):
                template = TEMPLATE.replace("</body>", markup + "\n</body>")
                with self.assertRaises(ValueError):
                    make_page.page(template, SCRIPT, WASM, "wortsuche")

    def test_a_script_that_would_end_its_element_is_refused(self):
        with self.assertRaises(ValueError):
            make_page.page(TEMPLATE, "x = '</script>';", WASM, "wortsuche")

    def test_the_template_takes_the_policy_once(self):
        for template in [TEMPLATE.replace("@WORTSUCHE_PAGE_POLICY@", ""),
                         TEMPLATE.replace("</body>", "@WORTSUCHE_PAGE_POLICY@</body>")]:
            with self.assertRaises(ValueError):
                make_page.page(template, SCRIPT, WASM, "wortsuche")

    def test_charset_past_the_first_1024_bytes_is_refused(self):
        template = TEMPLATE.replace('<meta charset="utf-8">',
                                    "<!-- " + "x" * 1024 + ' -->\n<meta charset="utf-8">')
        with self.assertRaises(ValueError):
            make_page.page(template, SCRIPT, WASM, "wortsuche")


if __name__ == "__main__":
    unittest.main()
