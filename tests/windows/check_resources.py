#!/usr/bin/python3
"""Checks the finished wortsuche.exe: PE header, resources and imports.

    tests/windows/check_resources.py PATH/TO/wortsuche.exe [--no-form] [--version X.Y.Z]
                               [--product-version FULL]
    tests/windows/check_resources.py --ico PATH/TO/wortsuche.ico
    tests/windows/check_resources.py --manifest-only PATH/TO/other.exe

Reads the PE file with its own parser (standard library only) and checks:
  - at most 512 KiB, machine x86-64, subsystem Windows GUI;
  - RT_GROUP_ICON "MAINICON": six 32-bit images of 256, 128, 64, 48, 32 and
    16 px, each backed by an RT_ICON that really is a 32-bit BITMAPINFOHEADER
    image or an 8-bit RGBA PNG, with a used alpha channel;
  - RT_MANIFEST 1: the application manifest with exactly the expected values;
  - RCDATA "TFORM1": present and valid JSON (absent with --no-form);
  - VERSIONINFO: product name, description, file names, German translation,
    and the versions: X.Y.Z.0 in the numbers and FileVersion, and ProductVersion
    X.Y.Z, or X.Y.Z+<build metadata> on a build that is not a tagged release
    (X.Y.Z is the project's version, 1.0.0 unless --version says otherwise;
    --product-version asks for exactly that ProductVersion);
  - imports (normal and delay-load) only from DLLs present on every Windows.
With --ico, only the icon checks run, on a .ico file; with --manifest-only, only the
manifest checks, on another program that must carry the same manifest (the baseline
window of the figures).

Prints one line per fact; exit status 0 only if every check passes, 1 if a
check fails, 2 on a usage error.
"""

import json
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

MAX_FILE_SIZE = 512 * 1024

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2

RT_ICON = 3
RT_RCDATA = 10
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

RESOURCE_TYPE_NAMES = {
    1: "RT_CURSOR", 2: "RT_BITMAP", 3: "RT_ICON", 4: "RT_MENU", 5: "RT_DIALOG",
    6: "RT_STRING", 7: "RT_FONTDIR", 8: "RT_FONT", 9: "RT_ACCELERATOR",
    10: "RT_RCDATA", 11: "RT_MESSAGETABLE", 12: "RT_GROUP_CURSOR",
    14: "RT_GROUP_ICON", 16: "RT_VERSION", 17: "RT_DLGINCLUDE",
    19: "RT_PLUGPLAY", 20: "RT_VXD", 21: "RT_ANICURSOR", 22: "RT_ANIICON",
    23: "RT_HTML", 24: "RT_MANIFEST",
}

ICON_SIZES = (256, 128, 64, 48, 32, 16)

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# DLLs every supported Windows ships; compared case-insensitively, without ".dll".
ALLOWED_DLLS = {
    "kernel32", "user32", "gdi32", "comctl32", "ole32", "oleaut32", "advapi32",
    "shell32", "uxtheme", "msvcrt", "comdlg32", "imm32", "version", "shlwapi", "oleacc",
}
ALLOWED_DLL_PATTERN = re.compile(r"api-ms-win-crt-[a-z0-9-]+-l\d+-\d+-\d+", re.IGNORECASE)
# Runtime DLLs of the MinGW toolchain that a static link must not leave behind.
TOOLCHAIN_DLL_PATTERN = re.compile(r"(libstdc\+\+|libgcc_s_|libwinpthread|libgomp|libssp)",
                                   re.IGNORECASE)

NS_ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
NS_ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
NS_ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
NS_COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
NS_WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
NS_WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

EXPECTED_IDENTITY = {
    "version": "1.0.0.0",
    "processorArchitecture": "*",
    "type": "win32",
    "name": "CompanyName.ProductName.AppName",
}
EXPECTED_DESCRIPTION = "Your application description."
EXPECTED_COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
EXPECTED_EXECUTION_LEVEL = {"level": "asInvoker", "uiAccess": "false"}
EXPECTED_SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10",
}

EXPECTED_VERSION_STRINGS = {
    "ProductName": "wortsuche",
    "FileDescription": "Wortsuche im String",
    "InternalName": "wortsuche.exe",
    "OriginalFilename": "wortsuche.exe",
}
# The project's version; main() replaces it with --version.
PROJECT_VERSION = (1, 0, 0)
# The exact ProductVersion wanted, from --product-version; None takes any build metadata.
PRODUCT_VERSION = None
# Semantic versioning's build metadata: dot-separated identifiers of [0-9A-Za-z-].
BUILD_METADATA = re.compile(r"\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*")
EXPECTED_TRANSLATION = (0x0407, 1200)


class FormatError(Exception):
    """The file is not what it claims to be, or is truncated."""


class Report:
    def __init__(self):
        self.failures = 0

    def ok(self, message):
        print(f"ok:   {message}")

    def fail(self, message):
        self.failures += 1
        print(f"FAIL: {message}")

    def check(self, condition, message, reason):
        """Prints message as passed, or message and reason as failed."""
        if condition:
            self.ok(message)
        else:
            self.fail(f"{message}: {reason}")
        return condition


def unpack_from(fmt, data, offset, what):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise FormatError(f"{what} at offset {offset:#x} runs past the end of the data "
                          f"({len(data)} bytes)")
    return struct.unpack_from(fmt, data, offset)


# --------------------------------------------------------------------------
# PE file
# --------------------------------------------------------------------------

class Section:
    def __init__(self, name, virtual_address, virtual_size, raw_offset, raw_size):
        self.name = name
        self.virtual_address = virtual_address
        self.virtual_size = virtual_size
        self.raw_offset = raw_offset
        self.raw_size = raw_size


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise FormatError("no MZ signature: not a Windows executable")
        (pe_offset,) = unpack_from("<I", data, 0x3C, "e_lfanew")
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise FormatError(f"no PE signature at offset {pe_offset:#x}")
        coff = pe_offset + 4
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = unpack_from("<HHIIIHH", data, coff, "COFF header")
        optional = coff + 20
        (self.magic,) = unpack_from("<H", data, optional, "optional header")
        if self.magic == 0x20B:      # PE32+
            directories_at, count_at = 112, 108
        elif self.magic == 0x10B:    # PE32
            directories_at, count_at = 96, 92
        else:
            raise FormatError(f"unknown optional header magic {self.magic:#x}")
        if optional_size < directories_at:
            raise FormatError(f"optional header is only {optional_size} bytes")
        (self.subsystem,) = unpack_from("<H", data, optional + 68, "Subsystem")
        (directory_count,) = unpack_from("<I", data, optional + count_at,
                                         "NumberOfRvaAndSizes")
        directory_count = min(directory_count, (optional_size - directories_at) // 8, 16)
        self.directories = []
        for index in range(directory_count):
            self.directories.append(unpack_from("<II", data,
                                                optional + directories_at + 8 * index,
                                                "data directory"))
        self.sections = []
        table = optional + optional_size
        for index in range(section_count):
            (name, virtual_size, virtual_address, raw_size,
             raw_offset) = unpack_from("<8sIIII", data, table + 40 * index, "section header")
            self.sections.append(Section(name.rstrip(b"\0").decode("ascii", "replace"),
                                         virtual_address, virtual_size, raw_offset, raw_size))

    def directory(self, index):
        """(rva, size) of a data directory, or (0, 0) if it is absent."""
        if index < len(self.directories):
            return self.directories[index]
        return (0, 0)

    def offset_of(self, rva, length=1):
        """File offset of an RVA; the whole range must lie in one section's raw data."""
        for section in self.sections:
            extent = max(section.virtual_size, section.raw_size)
            if section.virtual_address <= rva < section.virtual_address + extent:
                delta = rva - section.virtual_address
                if delta + length > section.raw_size:
                    raise FormatError(f"RVA {rva:#x}+{length} lies beyond the raw data "
                                      f"of section {section.name}")
                return section.raw_offset + delta
        raise FormatError(f"RVA {rva:#x} is in no section")

    def read(self, rva, length):
        offset = self.offset_of(rva, max(length, 1))
        return self.data[offset:offset + length]

    def c_string(self, rva, limit=512):
        offset = self.offset_of(rva)
        end = self.data.find(b"\0", offset, offset + limit)
        if end < 0:
            raise FormatError(f"string at RVA {rva:#x} is not terminated")
        return self.data[offset:end].decode("ascii", "replace")


# --------------------------------------------------------------------------
# Resources
# --------------------------------------------------------------------------

def read_resources(pe):
    """Returns {type: {name: {language: bytes}}}; type and name are ints or str."""
    rva, size = pe.directory(2)
    if rva == 0 or size == 0:
        return {}
    base = pe.offset_of(rva, 16)
    data = pe.data
    visited = set()

    def name_of(field):
        if field & 0x80000000:
            offset = base + (field & 0x7FFFFFFF)
            (length,) = unpack_from("<H", data, offset, "resource name")
            raw = data[offset + 2:offset + 2 + 2 * length]
            if len(raw) != 2 * length:
                raise FormatError("resource name runs past the end of the file")
            return raw.decode("utf-16-le")
        return field & 0xFFFF

    def directory(offset, depth):
        if offset in visited:
            raise FormatError(f"resource directory at {offset:#x} is referenced twice")
        visited.add(offset)
        (_, _, _, _, named, ids) = unpack_from("<IIHHHH", data, offset, "resource directory")
        entries = {}
        for index in range(named + ids):
            name_field, target = unpack_from("<II", data, offset + 16 + 8 * index,
                                             "resource directory entry")
            name = name_of(name_field)
            if target & 0x80000000:
                if depth >= 2:
                    raise FormatError("resource directory nested deeper than three levels")
                entries[name] = directory(base + (target & 0x7FFFFFFF), depth + 1)
            else:
                if depth != 2:
                    raise FormatError(f"resource data entry at level {depth + 1} "
                                      "instead of 3")
                data_rva, data_size, _, _ = unpack_from("<IIII", data, base + target,
                                                        "resource data entry")
                entries[name] = pe.read(data_rva, data_size)
        return entries

    return directory(base, 0)


def type_label(resource_type):
    if isinstance(resource_type, int):
        return RESOURCE_TYPE_NAMES.get(resource_type, f"type {resource_type}")
    return f'type "{resource_type}"'


def find_named(entries, wanted):
    """Entry whose name matches wanted; string names compare like FindResource,
    without regard to case."""
    for name, value in entries.items():
        if isinstance(name, str) and isinstance(wanted, str):
            if name.upper() == wanted.upper():
                return name, value
        elif name == wanted:
            return name, value
    return None, None


def only_language(report, label, languages):
    """The data of a resource that must exist in exactly one language."""
    if len(languages) != 1:
        report.fail(f"{label} exists in {len(languages)} languages "
                    f"({', '.join(f'{lang:#06x}' for lang in languages)}); expected one")
        return None
    return next(iter(languages.values()))


# --------------------------------------------------------------------------
# Icons
# --------------------------------------------------------------------------

def png_chunks(blob):
    if not blob.startswith(PNG_SIGNATURE):
        raise FormatError("no PNG signature")
    offset = len(PNG_SIGNATURE)
    chunks = []
    while True:
        length, kind = unpack_from(">I4s", blob, offset, "PNG chunk header")
        body = blob[offset + 8:offset + 8 + length]
        crc_bytes = blob[offset + 8 + length:offset + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise FormatError(f"PNG chunk {kind!r} is truncated")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc_bytes)[0]:
            raise FormatError(f"PNG chunk {kind!r} has a wrong CRC")
        chunks.append((kind, body))
        offset += 12 + length
        if kind == b"IEND":
            return chunks


def png_rgba_alpha(width, height, idat):
    """Alpha bytes of a non-interlaced 8-bit RGBA PNG image."""
    raw = zlib.decompress(idat)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise FormatError(f"PNG image data holds {len(raw)} bytes, expected "
                          f"{height * (stride + 1)}")
    previous = bytearray(stride)
    alpha = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(4, stride):
                line[i] = (line[i] + line[i - 4]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - 4] if i >= 4 else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - 4] if i >= 4 else 0
                b = previous[i]
                c = previous[i - 4] if i >= 4 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                if pa <= pb and pa <= pc:
                    predictor = a
                elif pb <= pc:
                    predictor = b
                else:
                    predictor = c
                line[i] = (line[i] + predictor) & 0xFF
        elif kind != 0:
            raise FormatError(f"PNG row {y} has unknown filter type {kind}")
        alpha += line[3::4]
        previous = line
    return alpha


def describe_png_image(blob, width, height):
    """Checks an icon image stored as PNG; returns (description, alpha bytes)."""
    chunks = png_chunks(blob)
    if chunks[0][0] != b"IHDR" or len(chunks[0][1]) != 13:
        raise FormatError("PNG does not start with an IHDR chunk")
    (png_width, png_height, depth, colour_type, _, _,
     interlace) = struct.unpack(">IIBBBBB", chunks[0][1])
    if (png_width, png_height) != (width, height):
        raise FormatError(f"PNG is {png_width}x{png_height}, the icon group says "
                          f"{width}x{height}")
    if depth != 8 or colour_type != 6:
        raise FormatError(f"PNG has bit depth {depth} and colour type {colour_type}; "
                          "expected 8-bit RGBA (colour type 6)")
    if interlace != 0:
        raise FormatError("PNG is interlaced")
    idat = b"".join(body for kind, body in chunks if kind == b"IDAT")
    return "PNG, 8-bit RGBA", png_rgba_alpha(width, height, idat)


def describe_bmp_image(blob, width, height):
    """Checks an icon image stored as DIB; returns (description, alpha bytes)."""
    (header_size, bmp_width, bmp_height, planes, bit_count,
     compression) = unpack_from("<IiiHHI", blob, 0, "BITMAPINFOHEADER")
    if header_size < 40:
        raise FormatError(f"bitmap header is {header_size} bytes, not a BITMAPINFOHEADER")
    if (bmp_width, bmp_height) != (width, 2 * height):
        raise FormatError(f"bitmap is {bmp_width}x{bmp_height}, expected {width}x{2 * height} "
                          "(colour image and mask)")
    if planes != 1:
        raise FormatError(f"bitmap has {planes} planes")
    if bit_count != 32:
        raise FormatError(f"biBitCount is {bit_count}, expected 32")
    if compression != 0:
        raise FormatError(f"biCompression is {compression}, expected BI_RGB (0)")
    colour_bytes = width * height * 4
    mask_bytes = (width + 31) // 32 * 4 * height
    needed = header_size + colour_bytes + mask_bytes
    if len(blob) < needed:
        raise FormatError(f"bitmap has {len(blob)} bytes, needs {needed} "
                          "(header, 32-bit pixels and AND mask)")
    pixels = blob[header_size:header_size + colour_bytes]
    return "BITMAPINFOHEADER, 32 bpp", bytes(pixels[3::4])


def check_icon_image(report, label, blob, width, height):
    try:
        if blob.startswith(PNG_SIGNATURE):
            kind, alpha = describe_png_image(blob, width, height)
        else:
            kind, alpha = describe_bmp_image(blob, width, height)
    except (FormatError, zlib.error) as error:
        report.fail(f"{label}: {error}")
        return
    transparent = alpha.count(0)
    opaque = alpha.count(255)
    if not any(alpha):
        report.fail(f"{label} ({kind}): the alpha channel is zero everywhere, so Windows "
                    "would ignore it")
    elif transparent == 0:
        report.fail(f"{label} ({kind}): no transparent pixel; the background must be "
                    "transparent")
    elif opaque == 0:
        report.fail(f"{label} ({kind}): no opaque pixel")
    else:
        total = width * height
        report.ok(f"{label}: {kind}, alpha used ({100 * transparent // total}% transparent, "
                  f"{100 * opaque // total}% opaque)")


def check_icon_entries(report, label, entries, image_of):
    """entries: (width, height, colours, planes, bit_count, bytes, key) from the
    directory; image_of(key) returns the image data or None."""
    sizes = []
    for width_byte, height_byte, colours, planes, bit_count, size, key in entries:
        width = width_byte or 256
        height = height_byte or 256
        sizes.append(width)
        entry = f"{label} {width}x{height}"
        report.check(width == height, f"{entry} is square", f"{width}x{height}")
        report.check(bit_count == 32 and colours == 0,
                     f"{entry} directory entry says 32 bpp",
                     f"wBitCount {bit_count}, bColorCount {colours}")
        report.check(planes in (0, 1), f"{entry} directory entry has one plane",
                     f"wPlanes {planes}")
        blob = image_of(key)
        if blob is None:
            report.fail(f"{entry}: image {key} is missing")
            continue
        report.check(len(blob) == size, f"{entry} image size matches the directory "
                     f"({size} bytes)", f"the image has {len(blob)} bytes")
        check_icon_image(report, entry, blob, width, height)
    report.check(len(entries) == len(ICON_SIZES),
                 f"{label} has {len(ICON_SIZES)} images",
                 f"it has {len(entries)}")
    report.check(sorted(sizes, reverse=True) == list(ICON_SIZES),
                 f"{label} sizes are {', '.join(map(str, ICON_SIZES))} px",
                 f"they are {', '.join(map(str, sizes)) or 'none'} px")


def check_group_icon(report, resources):
    groups = resources.get(RT_GROUP_ICON, {})
    name, languages = find_named(groups, "MAINICON")
    if languages is None:
        report.fail("RT_GROUP_ICON MAINICON is missing (icon groups: "
                    f"{', '.join(map(str, groups)) or 'none'})")
        return
    report.ok(f"RT_GROUP_ICON {name} present")
    first = next(iter(groups))
    report.check(first == name, f"{name} is the first icon group, so Explorer shows it",
                 f"the first group is {first}")
    group = only_language(report, f"RT_GROUP_ICON {name}", languages)
    if group is None:
        return
    try:
        reserved, kind, count = unpack_from("<HHH", group, 0, "GRPICONDIR")
        if reserved != 0 or kind != 1:
            raise FormatError(f"GRPICONDIR has reserved={reserved}, type={kind}; "
                              "expected 0 and 1")
        entries = [unpack_from("<BBBBHHIH", group, 6 + 14 * index, "GRPICONDIRENTRY")
                   for index in range(count)]
    except FormatError as error:
        report.fail(f"RT_GROUP_ICON {name}: {error}")
        return
    icons = resources.get(RT_ICON, {})

    def image_of(icon_id):
        images = icons.get(icon_id)
        if not images:
            return None
        return next(iter(images.values()))

    check_icon_entries(report, name,
                       [(w, h, c, p, b, size, icon_id)
                        for w, h, c, _, p, b, size, icon_id in entries],
                       image_of)


def check_ico_file(report, data):
    try:
        reserved, kind, count = unpack_from("<HHH", data, 0, "ICONDIR")
        if reserved != 0 or kind != 1:
            raise FormatError(f"ICONDIR has reserved={reserved}, type={kind}; "
                              "expected 0 and 1")
        entries = [unpack_from("<BBBBHHII", data, 6 + 16 * index, "ICONDIRENTRY")
                   for index in range(count)]
    except FormatError as error:
        report.fail(f"icon file: {error}")
        return
    sizes = {offset: size for _, _, _, _, _, _, size, offset in entries}

    def image_of(offset):
        blob = data[offset:offset + sizes[offset]]
        return blob if len(blob) == sizes[offset] else None

    check_icon_entries(report, "icon",
                       [(w, h, c, p, b, size, offset)
                        for w, h, c, _, p, b, size, offset in entries],
                       image_of)


# --------------------------------------------------------------------------
# Manifest
# --------------------------------------------------------------------------

def q(namespace, tag):
    return f"{{{namespace}}}{tag}"


def check_attributes(report, what, element, expected):
    """The element has exactly the expected attributes, no more and no fewer."""
    attributes = dict(element.attrib)
    return report.check(attributes == expected, f"{what} is {format_attributes(expected)}",
                        f"found {format_attributes(attributes)}")


def format_attributes(attributes):
    return " ".join(f'{key}="{value}"' for key, value in sorted(attributes.items()))


def single_child(report, parent, path, what):
    found = parent.findall(path)
    if len(found) != 1:
        report.fail(f"manifest: expected one {what}, found {len(found)}")
        return None
    return found[0]


def check_manifest(report, resources):
    manifests = resources.get(RT_MANIFEST, {})
    if 1 not in manifests:
        report.fail("RT_MANIFEST 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID) is missing")
        return
    report.ok("RT_MANIFEST 1 present")
    others = [name for name in manifests if name != 1]
    report.check(not others, "no other RT_MANIFEST resources",
                 f"also found {', '.join(map(str, others))}")
    data = only_language(report, "RT_MANIFEST 1", manifests[1])
    if data is None:
        return
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        report.fail(f"manifest is not UTF-8: {error}")
        return
    declaration = re.match(r"\ufeff?<\?xml[^>]*\?>", text)
    if declaration:
        encoding = re.search(r"encoding\s*=\s*[\"']([^\"']+)[\"']", declaration.group(0))
        report.check(encoding is None or encoding.group(1).upper() in ("UTF-8", "UTF8"),
                     "manifest declares UTF-8", f"it declares {encoding and encoding.group(1)}")
    try:
        root = ET.fromstring(data)
    except ET.ParseError as error:
        report.fail(f"manifest is not well-formed XML: {error}")
        return
    report.ok("manifest is well-formed UTF-8 XML")
    if not report.check(root.tag == q(NS_ASM_V1, "assembly"), "manifest root is asm.v1 assembly",
                        f"root is {root.tag}"):
        return
    report.check(root.get("manifestVersion") == "1.0", 'manifestVersion="1.0"',
                 f"found {root.get('manifestVersion')!r}")

    identity = single_child(report, root, q(NS_ASM_V1, "assemblyIdentity"),
                            "assemblyIdentity of the program")
    if identity is not None:
        check_attributes(report, "assemblyIdentity", identity, EXPECTED_IDENTITY)

    description = single_child(report, root, q(NS_ASM_V1, "description"), "description")
    if description is not None:
        report.check((description.text or "").strip() == EXPECTED_DESCRIPTION,
                     f'description is "{EXPECTED_DESCRIPTION}"',
                     f"found {description.text!r}")

    dependencies = root.findall(
        f"{q(NS_ASM_V1, 'dependency')}/{q(NS_ASM_V1, 'dependentAssembly')}/"
        f"{q(NS_ASM_V1, 'assemblyIdentity')}")
    if report.check(len(dependencies) == 1, "manifest has one dependency",
                    f"it has {len(dependencies)}"):
        check_attributes(report, "dependency", dependencies[0], EXPECTED_COMMON_CONTROLS)

    # Windows reads trustInfo in the asm.v2 or the asm.v3 namespace.
    levels = []
    for namespace in (NS_ASM_V2, NS_ASM_V3):
        levels += root.findall(
            f"{q(namespace, 'trustInfo')}/{q(namespace, 'security')}/"
            f"{q(namespace, 'requestedPrivileges')}/{q(namespace, 'requestedExecutionLevel')}")
    if report.check(len(levels) == 1, "manifest has one requestedExecutionLevel",
                    f"it has {len(levels)}"):
        check_attributes(report, "requestedExecutionLevel", levels[0],
                         EXPECTED_EXECUTION_LEVEL)

    systems = root.findall(f"{q(NS_COMPAT, 'compatibility')}/{q(NS_COMPAT, 'application')}/"
                           f"{q(NS_COMPAT, 'supportedOS')}")
    ids = [(element.get("Id") or "").lower() for element in systems]
    unknown = [value for value in ids if value not in EXPECTED_SUPPORTED_OS]
    missing = [name for guid, name in EXPECTED_SUPPORTED_OS.items() if guid not in ids]
    duplicated = sorted({value for value in ids if ids.count(value) > 1})
    problems = []
    if missing:
        problems.append("missing " + ", ".join(missing))
    if unknown:
        problems.append("unexpected " + ", ".join(unknown))
    if duplicated:
        problems.append("repeated " + ", ".join(duplicated))
    report.check(not problems,
                 "supportedOS: " + ", ".join(EXPECTED_SUPPORTED_OS.values()),
                 "; ".join(problems))

    settings = root.findall(f"{q(NS_ASM_V3, 'application')}/{q(NS_ASM_V3, 'windowsSettings')}")
    dpi_aware = [element for setting in settings
                 for element in setting.findall(q(NS_WS_2005, "dpiAware"))]
    if report.check(len(dpi_aware) == 1, "manifest has one dpiAware (SMI/2005 namespace)",
                    f"it has {len(dpi_aware)}"):
        value = (dpi_aware[0].text or "").strip()
        report.check(value == "false", "dpiAware is false", f"it is {value!r}")
    # dpiAwareness takes precedence over dpiAware from Windows 10 1607 on.
    awareness = [element for setting in settings for element in setting.iter()
                 if element.tag.endswith("}dpiAwareness")]
    report.check(not awareness, "no dpiAwareness setting that would override dpiAware",
                 f"found {len(awareness)}")


# --------------------------------------------------------------------------
# Form description
# --------------------------------------------------------------------------

def check_form(report, resources, want_form):
    _, languages = find_named(resources.get(RT_RCDATA, {}), "TFORM1")
    if not want_form:
        report.check(languages is None, "RCDATA TFORM1 absent (--no-form)",
                     "the resource is present")
        return
    if languages is None:
        names = ", ".join(map(str, resources.get(RT_RCDATA, {}))) or "none"
        report.fail(f"RCDATA TFORM1 is missing (RCDATA resources: {names})")
        return
    data = only_language(report, "RCDATA TFORM1", languages)
    if data is None:
        return
    report.ok(f"RCDATA TFORM1 present ({len(data)} bytes)")
    # Resource data is padded by some tools; trailing NULs are not part of it.
    text = data.rstrip(b"\0")
    try:
        value = json.loads(text.decode("utf-8-sig"))
    except (UnicodeDecodeError, ValueError) as error:
        report.fail(f"RCDATA TFORM1 is not valid UTF-8 JSON: {error}")
        return
    report.ok(f"RCDATA TFORM1 is valid JSON (top level: {type(value).__name__})")


# --------------------------------------------------------------------------
# Version information
# --------------------------------------------------------------------------

def parse_version_block(data, offset, end):
    """Parses one VS_VERSIONINFO-style block; returns (key, value, children, next)."""
    length, value_length, kind = unpack_from("<HHH", data, offset, "version block")
    if length < 6 or offset + length > end:
        raise FormatError(f"version block at {offset:#x} has a bad length {length}")
    block_end = offset + length
    position = offset + 6
    key_end = position
    while True:
        (char,) = unpack_from("<H", data, key_end, "version block key")
        if char == 0:
            break
        key_end += 2
        if key_end >= block_end:
            raise FormatError(f"version block key at {offset:#x} is not terminated")
    key = data[position:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    if kind == 1:           # text: value_length counts UTF-16 units, with the NUL
        raw = data[position:position + 2 * value_length]
        value = raw.decode("utf-16-le").split("\0", 1)[0]
        position += 2 * value_length
    else:
        value = data[position:position + value_length]
        position += value_length
    position = (position + 3) & ~3
    children = []
    while position + 6 <= block_end:
        child = parse_version_block(data, position, block_end)
        children.append(child[:3])
        position = (child[3] + 3) & ~3
    return key, value, children, block_end


def check_version(report, resources):
    versions = resources.get(RT_VERSION, {})
    if 1 not in versions:
        report.fail("VERSIONINFO (RT_VERSION 1) is missing")
        return
    data = only_language(report, "VERSIONINFO", versions[1])
    if data is None:
        return
    try:
        key, fixed, children, _ = parse_version_block(data, 0, len(data))
        if key != "VS_VERSION_INFO" or len(fixed) < 52:
            raise FormatError(f"root block is {key!r} with {len(fixed)} bytes of fixed info")
        fields = struct.unpack_from("<13I", fixed)
        if fields[0] != 0xFEEF04BD:
            raise FormatError(f"VS_FIXEDFILEINFO signature is {fields[0]:#x}")
    except (FormatError, UnicodeDecodeError) as error:
        report.fail(f"VERSIONINFO cannot be read: {error}")
        return
    report.ok("VERSIONINFO present")

    def quad(high, low):
        return (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)

    expected_quad = PROJECT_VERSION + (0,)
    for label, value in (("FILEVERSION", quad(fields[2], fields[3])),
                         ("PRODUCTVERSION", quad(fields[4], fields[5]))):
        report.check(value == expected_quad,
                     f"{label} {'.'.join(map(str, expected_quad))}",
                     f"it is {'.'.join(map(str, value))}")

    tables = {}
    translations = []
    for child_key, _, grandchildren in children:
        if child_key == "StringFileInfo":
            for table_key, _, strings in grandchildren:
                tables[table_key.upper()] = {name: text for name, text, _ in strings}
        elif child_key == "VarFileInfo":
            for var_key, var_value, _ in grandchildren:
                if var_key == "Translation" and isinstance(var_value, bytes):
                    translations += [struct.unpack_from("<HH", var_value, i)
                                     for i in range(0, len(var_value) - 3, 4)]
    wanted_table = f"{EXPECTED_TRANSLATION[0]:04X}{EXPECTED_TRANSLATION[1]:04X}"
    report.check(translations == [EXPECTED_TRANSLATION],
                 "Translation is German (0x0407), Unicode (1200)",
                 "found " + (", ".join(f"{lang:#06x}/{cp}" for lang, cp in translations)
                             or "none"))
    strings = tables.get(wanted_table)
    if not report.check(strings is not None, f"StringFileInfo block {wanted_table}",
                        f"blocks are {', '.join(tables) or 'none'}"):
        return
    for name, expected in EXPECTED_VERSION_STRINGS.items():
        actual = strings.get(name)
        report.check(actual == expected, f'{name} "{expected}"',
                     "missing" if actual is None else f"it is {actual!r}")
    release = ".".join(map(str, PROJECT_VERSION))
    file_version = strings.get("FileVersion")
    report.check(file_version == release + ".0", f'FileVersion "{release}.0"',
                 "missing" if file_version is None else f"it is {file_version!r}")
    product_version = strings.get("ProductVersion")
    if PRODUCT_VERSION is not None:
        report.check(product_version == PRODUCT_VERSION, f'ProductVersion "{PRODUCT_VERSION}"',
                     "missing" if product_version is None else f"it is {product_version!r}")
    report.check(product_version is not None and product_version.startswith(release)
                 and (product_version == release
                      or BUILD_METADATA.fullmatch(product_version[len(release):]) is not None),
                 f'ProductVersion "{product_version}" is {release}[+build metadata]',
                 "missing" if product_version is None else f"it is {product_version!r}")
    company = strings.get("CompanyName", "")
    report.check(company in ("", "wortsuche"), f'CompanyName "{company}"',
                 'expected empty or "wortsuche"')
    copyright_text = strings.get("LegalCopyright", "")
    report.check(copyright_text.strip() != "", f'LegalCopyright "{copyright_text}"',
                 "missing or empty")


# --------------------------------------------------------------------------
# Imports
# --------------------------------------------------------------------------

def imported_dlls(pe):
    """Names of the DLLs in the import and delay-load import tables."""
    names = []
    rva, size = pe.directory(1)
    if rva and size:
        position = rva
        while True:
            descriptor = struct.unpack("<IIIII", pe.read(position, 20))
            if not any(descriptor):
                break
            names.append(pe.c_string(descriptor[3]))
            position += 20
    rva, size = pe.directory(13)
    if rva and size:
        position = rva
        while True:
            descriptor = struct.unpack("<8I", pe.read(position, 32))
            if not any(descriptor):
                break
            attributes, name_rva = descriptor[0], descriptor[1]
            if not attributes & 1:
                raise FormatError("old-style (VA based) delay-load descriptor")
            names.append(pe.c_string(name_rva) + " (delay-loaded)")
            position += 32
    return names


def check_imports(report, pe):
    try:
        names = imported_dlls(pe)
    except FormatError as error:
        report.fail(f"import table cannot be read: {error}")
        return
    report.check(bool(names), "import table present", "no imported DLLs at all")
    for shown in names:
        dll = shown.split(" ")[0]
        base = dll[:-4] if dll.lower().endswith(".dll") else dll
        if base.lower() in ALLOWED_DLLS or ALLOWED_DLL_PATTERN.fullmatch(base):
            report.ok(f"imports {shown}")
        elif TOOLCHAIN_DLL_PATTERN.match(base):
            report.fail(f"imports {shown}: MinGW runtime DLL, link it statically "
                        "(-static -static-libgcc -static-libstdc++)")
        else:
            report.fail(f"imports {shown}: not a DLL that every Windows has")


# --------------------------------------------------------------------------

def check_exe(report, data, want_form):
    report.check(len(data) <= MAX_FILE_SIZE,
                 f"file size {len(data)} bytes (at most {MAX_FILE_SIZE})",
                 f"{len(data) - MAX_FILE_SIZE} bytes too large")
    try:
        pe = PeFile(data)
    except FormatError as error:
        report.fail(f"not a readable PE file: {error}")
        return
    report.check(pe.machine == IMAGE_FILE_MACHINE_AMD64, "machine x86-64 (0x8664)",
                 f"machine is {pe.machine:#06x}")
    report.check(pe.magic == 0x20B, "PE32+ optional header", f"magic is {pe.magic:#x}")
    report.check(pe.subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, "subsystem Windows GUI (2)",
                 f"subsystem is {pe.subsystem}")
    try:
        resources = read_resources(pe)
    except (FormatError, UnicodeDecodeError) as error:
        report.fail(f"resource directory cannot be read: {error}")
        resources = {}
    if resources:
        summary = ", ".join(f"{type_label(kind)} x{len(names)}"
                            for kind, names in resources.items())
        report.ok(f"resource directory: {summary}")
    else:
        report.fail("no resources")
    check_group_icon(report, resources)
    check_manifest(report, resources)
    check_form(report, resources, want_form)
    check_version(report, resources)
    check_imports(report, pe)


def main(argv):
    arguments = argv[1:]
    want_form = True
    ico = False
    if "--no-form" in arguments:
        arguments.remove("--no-form")
        want_form = False
    if "--ico" in arguments:
        arguments.remove("--ico")
        ico = True
    manifest_only = "--manifest-only" in arguments
    if manifest_only:
        arguments.remove("--manifest-only")
    if "--version" in arguments:
        at = arguments.index("--version")
        match = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", "".join(arguments[at + 1:at + 2]))
        if match is None:
            print(__doc__.strip(), file=sys.stderr)
            return 2
        global PROJECT_VERSION
        PROJECT_VERSION = tuple(int(number) for number in match.groups())
        del arguments[at:at + 2]
    if "--product-version" in arguments:
        at = arguments.index("--product-version")
        if at + 1 >= len(arguments):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        global PRODUCT_VERSION
        PRODUCT_VERSION = arguments[at + 1]
        del arguments[at:at + 2]
    if len(arguments) != 1 or arguments[0].startswith("-") or (ico and not want_form):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path = arguments[0]
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError as error:
        print(f"FAIL: cannot read {path}: {error}")
        return 1
    print(f"checking {path}")
    report = Report()
    if ico:
        check_ico_file(report, data)
    elif manifest_only:
        try:
            check_manifest(report, read_resources(PeFile(data)))
        except (FormatError, UnicodeDecodeError) as error:
            report.fail(f"not a readable PE file with resources: {error}")
    else:
        check_exe(report, data, want_form)
    if report.failures:
        print(f"{path}: {report.failures} check(s) failed")
        return 1
    print(f"{path}: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
