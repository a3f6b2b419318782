#!/usr/bin/env python3
"""Writes an icon file with the images of another that are at most a given size.

    small_icon.py INPUT.ico OUTPUT.ico MAX_PIXELS

The page's favicon is the program's icon at the sizes a browser draws it; the larger
images would only make the page heavier.
"""

import struct
import sys

HEADER = struct.Struct('<HHH')
ENTRY = struct.Struct('<BBBBHHII')


def small_icon(data, largest):
    reserved, kind, count = HEADER.unpack_from(data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError('not an icon file')
    images = []
    for i in range(count):
        fields = ENTRY.unpack_from(data, HEADER.size + i * ENTRY.size)
        width = fields[0] or 256
        size, offset = fields[6], fields[7]
        if width <= largest:
            images.append((fields[:6], data[offset:offset + size]))
    if not images:
        raise ValueError(f'no image of at most {largest} pixels')
    out = bytearray(HEADER.pack(0, 1, len(images)))
    offset = HEADER.size + len(images) * ENTRY.size
    for head, image in images:
        out += ENTRY.pack(*head, len(image), offset)
        offset += len(image)
    for _, image in images:
        out += image
    return bytes(out)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], 'rb') as source:
        data = source.read()
    with open(sys.argv[2], 'wb') as target:
        target.write(small_icon(data, int(sys.argv[3])))


if __name__ == '__main__':
    main()
