#!/usr/bin/python3
"""Writes one image of the program's icon file as a PNG file.

    icon_png.py ICON.ico SIZE OUT.png

The Linux package's icons come from the same file as the Windows program's MAINICON,
image by image: an image stored as PNG inside the icon file is copied as it is, a
32-bit bitmap image is encoded as an RGBA PNG with its own alpha channel. The output
depends on the input alone (no time or text chunks).
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def images(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    for index in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data,
                                                                     6 + 16 * index)
        yield (width or 256, height or 256, data[offset:offset + size])


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def bitmap_to_png(image, size):
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", image, 0)
    if bits != 32 or width != size or height != 2 * size:
        raise ValueError(f"the {size} px image is not a 32-bit bitmap of {size} px")
    stride = 4 * size
    pixels = image[header_size:header_size + stride * size]
    rows = []
    for row in range(size - 1, -1, -1):  # bitmaps are stored bottom-up
        line = pixels[row * stride:(row + 1) * stride]
        rgba = bytearray(stride)
        # BGRA to RGBA.
        rgba[0::4], rgba[1::4] = line[2::4], line[1::4]
        rgba[2::4], rgba[3::4] = line[0::4], line[3::4]
        rows.append(b"\x00" + bytes(rgba))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (PNG_SIGNATURE + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 4 or not argv[2].isdigit():
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, size, target = argv[1], int(argv[2]), argv[3]
    with open(source, "rb") as file:
        data = file.read()
    found = [image for width, height, image in images(data) if width == height == size]
    if len(found) != 1:
        print(f"icon_png.py: {source} has {len(found)} images of {size} px, not one",
              file=sys.stderr)
        return 1
    image = found[0]
    png = image if image.startswith(PNG_SIGNATURE) else bitmap_to_png(image, size)
    with open(target, "wb") as file:
        file.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
