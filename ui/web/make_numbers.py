#!/usr/bin/env python3
"""Writes the numbers that the page's script shares with C++ as a library of Emscripten's.

    make_numbers.py OUTPUT HEADER:ENUM...

Each ENUM is an `enum class` of the C++ header HEADER, its members plain names or names with
a decimal value. The library defines `wortsucheNumbers`, one object per enum by its name,
each member's number by its name: {"Key": {"Tab": 0, ...}, ...}. Anything else in an enum
(an expression, a macro) is an error, so that no number is guessed.
"""

import json
import re
import sys

MEMBER = re.compile(r'^([A-Za-z_][A-Za-z0-9_]*)(?:\s*=\s*(-?[0-9]+))?$')


def enum_members(source, name):
    """The members of `enum class name` in the C++ source, in order, with their numbers."""
    source = re.sub(r'//[^\n]*', '', source)
    source = re.sub(r'/\*.*?\*/', '', source, flags=re.S)
    found = re.search(r'\benum\s+class\s+' + re.escape(name) + r'\b[^{;]*\{([^}]*)\}', source)
    if found is None:
        raise ValueError('no enum class ' + name)
    members = {}
    number = 0
    for item in found.group(1).split(','):
        item = item.strip()
        if not item:
            continue
        member = MEMBER.match(item)
        if member is None:
            raise ValueError('enum class %s: cannot read "%s"' % (name, item))
        if member.group(2) is not None:
            number = int(member.group(2))
        members[member.group(1)] = number
        number += 1
    return members


def library(numbers, sources):
    return ('// Written by ui/web/make_numbers.py from ' + ', '.join(sources) + '.\n'
            'mergeInto(LibraryManager.library, {\n'
            '  $wortsucheNumbers: ' + json.dumps(numbers, sort_keys=False) + ',\n'
            '});\n')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    output = sys.argv[1]
    numbers = {}
    sources = []
    for spec in sys.argv[2:]:
        header, _, name = spec.rpartition(':')
        with open(header, encoding='utf-8') as f:
            numbers[name] = enum_members(f.read(), name)
        sources.append('ui/' + header.rsplit('/ui/', 1)[-1] if '/ui/' in header else header)
    with open(output, 'w', encoding='utf-8', newline='\n') as f:
        f.write(library(numbers, sorted(set(sources))))


if __name__ == '__main__':
    main()
