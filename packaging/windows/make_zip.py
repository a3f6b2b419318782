#!/usr/bin/python3
"""Writes the Windows release's zip file, the same bytes from the same inputs.

    make_zip.py OUT.zip EPOCH NAME=FILE...

Each NAME=FILE puts FILE into the zip as NAME, in the order given. Every entry carries
the time EPOCH (seconds since 1970, in UTC; the zip format cannot go before 1980), the
same permissions and no extra fields, so neither the build's time, its folder nor the
file system's order shows in the zip. Text files (NAME ending in .txt) get Windows line
ends.
"""

import sys
import time
import zipfile


def main(argv):
    if len(argv) < 4 or not argv[2].isdigit() or any("=" not in pair for pair in argv[3:]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, epoch = argv[1], int(argv[2])
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(out, "w") as archive:
        for pair in argv[3:]:
            name, path = pair.split("=", 1)
            with open(path, "rb") as file:
                data = file.read()
            if name.endswith(".txt"):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.create_system = 0  # MS-DOS attributes: Windows' own
            entry.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data, compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
