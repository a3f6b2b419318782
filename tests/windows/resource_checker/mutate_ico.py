#!/usr/bin/python3
"""Writes a damaged copy of an .ico file, for testing the resource checker.

    mutate_ico.py KIND IN.ico OUT.ico

KIND is one of:
  drop16       remove the 16 px image (five sizes left)
  bits24       the 32 px bitmap says biBitCount 24
  group24      the 64 px directory entry says wBitCount 8
  noalpha      the 48 px bitmap has alpha 0 everywhere
  opaque       the 128 px bitmap has alpha 255 everywhere
  pngrgb       the 256 px PNG says colour type 2 (RGB, no alpha); CRC fixed up
  pngcrc       the 256 px PNG has a corrupt IHDR CRC
  dup32        the 16 px image is replaced by a second 32 px image
"""

import struct
import sys
import zlib


def read_ico(data):
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for index in range(count):
        w, h, colours, reserved, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * index)
        images.append([[w, h, colours, reserved, planes, bits],
                       bytearray(data[offset:offset + size])])
    return images


def write_ico(images):
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for entry, blob in images:
        out += struct.pack("<BBBBHHII", *entry, len(blob), offset)
        offset += len(blob)
    for _, blob in images:
        out += blob
    return bytes(out)


def image(images, size):
    for item in images:
        if (item[0][0] or 256) == size:
            return item
    raise SystemExit(f"no {size} px image")


def set_alpha(blob, value):
    width, height = struct.unpack_from("<ii", blob, 4)
    pixels = width * (height // 2)
    for i in range(pixels):
        blob[40 + 4 * i + 3] = value


def main(kind, source, target):
    with open(source, "rb") as file:
        images = read_ico(file.read())
    if kind == "drop16":
        images.remove(image(images, 16))
    elif kind == "bits24":
        struct.pack_into("<H", image(images, 32)[1], 14, 24)
    elif kind == "group24":
        image(images, 64)[0][5] = 8
    elif kind == "noalpha":
        set_alpha(image(images, 48)[1], 0)
    elif kind == "opaque":
        set_alpha(image(images, 128)[1], 255)
    elif kind in ("pngrgb", "pngcrc"):
        blob = image(images, 256)[1]
        assert blob[12:16] == b"IHDR"
        if kind == "pngrgb":
            blob[8 + 8 + 9] = 2
            struct.pack_into(">I", blob, 8 + 8 + 13, zlib.crc32(bytes(blob[12:29])))
        else:
            blob[29] ^= 0xFF
    elif kind == "dup32":
        small = image(images, 16)
        big = image(images, 32)
        small[0] = list(big[0])
        small[1] = bytearray(big[1])
    else:
        raise SystemExit(f"unknown kind {kind}")
    with open(target, "wb") as file:
        file.write(write_ico(images))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
