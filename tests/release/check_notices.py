#!/usr/bin/python3
"""Checks THIRD_PARTY_NOTICES.txt against what really is inside a shipped program.

    tests/release/check_notices.py --platform windows|linux --map PROGRAM.map
        --build BUILD_DIR --source SOURCE_DIR --notices THIRD_PARTY_NOTICES.txt
        [--link-dir DIR]
    tests/release/check_notices.py --platform web --trace PROGRAM.trace
        --script PROGRAM.js --build BUILD_DIR --source SOURCE_DIR
        --notices THIRD_PARTY_NOTICES.txt [--link-dir DIR]

What is inside the program, from the GNU ld map (-Map) of its link:
  - every archive member that the link pulled in ("Archive member included to
    satisfy reference by file"): static libraries' objects, and on Windows the
    members of import libraries (mingw-w64-crt code);
  - every plain object (.o, .obj) that a LOAD line names (start-up files, ...);
    shared libraries, DLLs and whole archives on LOAD lines are not inside;
  - the header code compiled into our own objects: for each of our objects
    that the map shows linked, the compiler's dependency file next to it
    (BUILD_DIR/<dir>/CMakeFiles/<target>.dir/<file>.o.d, found by searching
    BUILD_DIR) names the headers it read; those outside our own code count.
Paths in the map are relative to the folder the program was linked in,
BUILD_DIR/app unless --link-dir says otherwise.

The page's program (web) has no map: Emscripten's linker driver drops -Map.
Instead, --trace is wasm-ld's --trace list of its link (tests/release/
web_link_trace.py writes it): one input a line, an object or ARCHIVE(MEMBER),
and each archive member there is one the link took. What the script around
the wasm holds besides our own --js-library comes from Emscripten's runtime;
--script is that script, and the table SCRIPT_COMPONENTS names the code in it
by what it defines.

Each input is mapped to a component by the table COMPONENTS below (first match
wins). Our own code is whatever lies in SOURCE_DIR or BUILD_DIR, except
third_party/ and _deps/ folders. Errors:
  - an input that matches no pattern and is not our own code;
  - a component found that has no section in the notices whose "In:" line
    names the platform;
  - a section whose "In:" line names the platform but whose component was not
    found (a stale notice);
  - a malformed notices file, or one of our objects without a dependency file.

Prints the components found, each with one input that showed it, and exits 0
when there is no error, 1 otherwise (2 on a usage error).
"""

import argparse
import os
import re
import sys

PLATFORMS = ("windows", "linux", "web")

# The GNU C Library's own headers at the top of /usr/include (libc6-dev 2.36).
GLIBC_TOP_HEADERS = (
    "aio aliases alloca ar argp argz assert byteswap complex cpio ctype dirent "
    "dlfcn elf endian envz err errno error execinfo fcntl features "
    "features-time64 fenv fmtmsg fnmatch fstab fts ftw gconv getopt glob "
    "gnu-versions grp gshadow iconv ifaddrs inttypes langinfo lastlog libgen "
    "libintl limits link locale malloc math mcheck memory mntent monetary "
    "mqueue netdb nl_types nss obstack paths poll printf proc_service pthread "
    "pty pwd re_comp regex regexp resolv sched search semaphore setjmp sgtty "
    "shadow signal spawn stab stdc-predef stdint stdio stdio_ext stdlib string "
    "strings syscall sysexits syslog tar termio termios tgmath thread_db "
    "threads time ttyent uchar ucontext ulimit unistd utime utmp utmpx values "
    "wait wchar wctype wordexp"
).split()

MINGW_LIB = r"/usr/x86_64-w64-mingw32/lib"
MINGW_GCC = r"/usr/lib/gcc/x86_64-w64-mingw32/[^/]+"
LINUX_LIB = r"/usr/lib/x86_64-linux-gnu"
LINUX_GCC = r"/usr/lib/gcc/x86_64-linux-gnu/[^/]+"
# Emscripten's sysroot (Debian's emscripten builds its libraries into this cache) and
# clang's own headers, which emcc compiles with.
EM_SYSROOT = r"/usr/share/emscripten/cache/sysroot"
# The system libraries; an LTO build links their bitcode builds under lto/.
EM_LIB = rf"{EM_SYSROOT}/lib/wasm32-emscripten(/lto)?"
CLANG_HEADERS = r"/usr/lib/llvm-[0-9]+/lib/clang/[^/]+/include/"
# Emscripten's own headers at the top of its sysroot's include folder; the other top-level
# headers there are musl's.
EM_TOP_HEADERS = "emscripten webgl wasi_api".split()

# Component id and a regular expression over an input's absolute, resolved path.
# An archive member is written ARCHIVE(MEMBER); {build} stands for BUILD_DIR.
# The first pattern that matches decides.
COMPONENTS = [
    # mingw-w64 (Windows)
    ("winpthreads", rf"^{MINGW_LIB}/lib(win)?pthread(\.dll)?\.a\("),
    # winpthreads' own headers; pthread_time.h, which <time.h> includes for every
    # program, holds only constants and counts with the mingw-w64 headers
    ("winpthreads",
     r"^/usr/(share/mingw-w64|x86_64-w64-mingw32)/include/(pthread|pthread_compat|pthread_signal"
     r"|pthread_unistd|sched|semaphore)\.h$"),
    ("mingw-w64-crt", rf"^{MINGW_LIB}/[A-Za-z0-9_]+\.o$"),  # crt2.o, CRT_fp10.o, ...
    ("mingw-w64-crt",
     rf"^{MINGW_LIB}/lib(mingw32|mingwex|mingwthrd|moldname|msvcr[a-z0-9]*|ucrt[a-z0-9]*)\.a\("),
    # import libraries: dlltool's head, tail and stub members lib<dll>h.o, lib<dll>t.o,
    # lib<dll>s<N>.o
    ("mingw-w64-crt",
     rf"^{MINGW_LIB}/lib(?P<dll>[A-Za-z0-9_.-]+)\.a\(lib(?P=dll)(h|t|s[0-9]+)\.o\)$"),
    ("mingw-w64-headers", r"^/usr/share/mingw-w64/include/"),
    ("mingw-w64-headers", r"^/usr/x86_64-w64-mingw32/include/"),
    # GCC's runtime and headers, cross (Windows)
    ("pstl", rf"^{MINGW_GCC}/include/c\+\+/pstl/"),
    ("libstdc++", rf"^{MINGW_GCC}/include/c\+\+/"),
    ("libstdc++", rf"^{MINGW_GCC}/lib(std|sup)c\+\+\.a\("),
    ("libgcc", rf"^{MINGW_GCC}/libgcc(_eh)?\.a\("),
    ("libgcc", rf"^{MINGW_GCC}/crt(begin|end|fastmath)\.o$"),
    ("libgcc", rf"^{MINGW_GCC}/include(-fixed)?/"),
    # GCC's runtime and headers, native (Linux)
    ("pstl", r"^/usr/include/c\+\+/[0-9]+/pstl/"),
    ("libstdc++", r"^/usr/include/c\+\+/[0-9]+/"),
    ("libstdc++", r"^/usr/include/x86_64-linux-gnu/c\+\+/[0-9]+/"),
    ("libstdc++", rf"^{LINUX_GCC}/lib(std|sup)c\+\+\.a\("),
    ("libgcc", rf"^{LINUX_GCC}/libgcc(_eh)?\.a\("),
    ("libgcc", rf"^{LINUX_GCC}/crt(begin|end)[ST]?\.o$"),
    ("libgcc", rf"^{LINUX_GCC}/include(-fixed)?/"),
    # the GNU C Library (Linux)
    ("glibc", rf"^{LINUX_LIB}/([SgrM]|gr)?crt1\.o$"),
    ("glibc", rf"^{LINUX_LIB}/crt[in]\.o$"),
    ("glibc", rf"^{LINUX_LIB}/lib(c|c_nonshared|m|mvec|pthread|dl|rt|util)\.a\("),
    ("glibc", r"^/usr/include/(" + "|".join(re.escape(h) for h in GLIBC_TOP_HEADERS) + r")\.h$"),
    ("glibc", r"^/usr/include/x86_64-linux-gnu/(bits|gnu|sys)/"),
    ("glibc", r"^/usr/include/x86_64-linux-gnu/(a\.out|fpu_control|ieee754)\.h$"),
    # the Linux kernel's user-space API headers (Linux)
    ("linux-uapi-headers", r"^/usr/include/(linux|asm-generic|x86_64-linux-gnu/asm)/"),
    # libraries the Linux program links dynamically; their headers are compiled in
    ("qt6-base", r"^/usr/include/x86_64-linux-gnu/qt6/"),
    ("libxcb", r"^/usr/include/xcb/"),
    # Emscripten (web): libc++ and libc++abi, its musl-based libc, compiler-rt, and its own
    # code: system libraries (the allocator emmalloc among them), the sysroot's own headers
    ("libc++", rf"^{EM_LIB}/libc\+\+(-mt)?(-(no)?except)?\.a\("),
    ("libc++", rf"^{EM_SYSROOT}/include/c\+\+/"),
    ("libc++abi", rf"^{EM_LIB}/libc\+\+abi(-mt)?(-(no)?except)?\.a\("),
    ("musl", rf"^{EM_LIB}/libc(-mt)?(-debug)?\.a\("),
    ("compiler-rt", rf"^{EM_LIB}/libcompiler_rt(-mt)?(-wasm-sjlj)?\.a\("),
    ("emscripten", rf"^{EM_LIB}/lib(stubs|noexit|html5|sockets|GL|al|emmalloc)(-[a-z0-9_]+)*\.a\("),
    ("emscripten", rf"^{EM_LIB}/crt1(_reactor)?\.o$"),
    ("emscripten", rf"^{EM_SYSROOT}/include/(emscripten|compat|wasi)/"),
    ("emscripten", rf"^{EM_SYSROOT}/include/(" + "|".join(EM_TOP_HEADERS) + r")\.h$"),
    ("musl", rf"^{EM_SYSROOT}/include/(bits|sys|arpa|net|netinet|netpacket|scsi)/"),
    ("musl", rf"^{EM_SYSROOT}/include/[a-z0-9_]+\.h$"),
    ("clang-headers", rf"^{CLANG_HEADERS}"),
    # header-only libraries
    ("nlohmann-json", r"^{build}/third_party/nlohmann/"),
    ("nlohmann-json", r"^/usr/include/nlohmann/"),
]

# Folders inside our trees that hold other people's code.
FOREIGN_DIRS = ("third_party", "_deps")

# Our own objects that carry data, not compiled code, and so have no dependency file.
DATA_OBJECT = re.compile(r"\.res$")
COMPILED_OBJECT = re.compile(r"\.(o|obj)$")

# The code of Emscripten's runtime in a page's script, by a definition that only it makes.
# Component id and a regular expression over the script.
SCRIPT_COMPONENTS = [
    ("emscripten", r'var Module=typeof Module!="undefined"\?Module:\{\}'),
]

ARCHIVE_HEADER = "Archive member included to satisfy reference by file (symbol)"
MEMBER_LINE = re.compile(r"^(?P<archive>[^\s(][^(]*)\((?P<member>[^()]+)\)(\s.*)?$")
LOAD_LINE = re.compile(r"^LOAD (?P<path>.+?)\s*$")


class Input:
    """One thing that went into the program, and how we know it."""

    def __init__(self, kind, path, archive=None, member=None, via=None):
        self.kind = kind  # "archive member", "object" or "header"
        self.path = path  # resolved path; for a member ARCHIVE(MEMBER)
        self.archive = archive
        self.member = member
        self.via = via  # for a header: the dependency file that named it

    def describe(self):
        if self.kind == "header":
            return f"header {self.path} (read for {self.via})"
        return f"{self.kind} {self.path}"


def resolve(path, base):
    return os.path.realpath(os.path.join(base, path))


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def parse_map(map_path, link_dir):
    """The archive members and plain objects that the link put into the program."""
    members, objects = [], []
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    in_archive_section = False
    for line in lines:
        if line.rstrip() == ARCHIVE_HEADER:
            in_archive_section = True
            continue
        if in_archive_section:
            if not line.strip() or line[0].isspace():
                continue  # the referencing file and symbol
            m = MEMBER_LINE.match(line)
            if m:
                archive = resolve(m.group("archive"), link_dir)
                member = m.group("member")
                members.append(Input("archive member", f"{archive}({member})", archive, member))
                continue
            in_archive_section = False  # the next section has begun
        m = LOAD_LINE.match(line)
        if m and COMPILED_OBJECT.search(m.group("path")):
            objects.append(Input("object", resolve(m.group("path"), link_dir)))
    return members, objects


def parse_trace(trace_path, link_dir):
    """The archive members and objects that wasm-ld's --trace list names."""
    members, objects = [], []
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines():
            m = MEMBER_LINE.match(line.strip())
            if m and line.strip().endswith(")"):
                archive = resolve(m.group("archive"), link_dir)
                member = m.group("member")
                members.append(Input("archive member", f"{archive}({member})", archive, member))
            elif COMPILED_OBJECT.search(line.strip()):
                objects.append(Input("object", resolve(line.strip(), link_dir)))
    return members, objects


def script_components(script_path):
    """{component: Input} for the runtime code that the page's script holds."""
    with open(script_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return {cid: Input("script code", f"{script_path} (/{pattern}/)")
            for cid, pattern in SCRIPT_COMPONENTS if re.search(pattern, text)}


class DepFiles:
    """The compiler's dependency files (*.d) in the build tree, by name."""

    def __init__(self, build):
        self.by_name = {}
        for folder, _dirs, files in os.walk(build):
            for name in files:
                if name.endswith(".d"):
                    self.by_name.setdefault(name, []).append(os.path.join(folder, name))

    def for_object(self, path):
        direct = path + ".d"
        if os.path.isfile(direct):
            return [direct]
        scope = os.path.dirname(path)
        return [c for c in self.by_name.get(os.path.basename(direct), []) if inside(c, scope)]

    def for_member(self, archive, member, link_dir):
        candidates = self.by_name.get(member + ".d", [])
        folder, name = os.path.split(archive)
        if name == "objects.a":
            # CMake's archive of an executable's objects, inside CMakeFiles/<target>.dir
            scope = folder
        else:
            stem = re.sub(r"\.a$", "", re.sub(r"^lib", "", name))
            scope = os.path.join(folder, "CMakeFiles", stem + ".dir")
        found = [c for c in candidates if inside(c, scope)]
        if found:
            return found
        # objects of object libraries, named in the list that the archive was made from
        for listing in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if not re.fullmatch(r"objects[0-9]*(\.rsp)?", listing):
                continue
            with open(os.path.join(folder, listing), encoding="utf-8", errors="replace") as f:
                for word in f.read().split():
                    obj = resolve(word, link_dir)
                    if os.path.basename(obj) == member and os.path.isfile(obj + ".d"):
                        found.append(obj + ".d")
        if found:
            return found
        return candidates if len(candidates) == 1 else []


def dependencies(dep_file):
    """The prerequisites that a make-style dependency file lists."""
    with open(dep_file, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("\\\n", " ")
    # the compiler ran in the folder that holds CMakeFiles/
    parts = dep_file.split(os.sep + "CMakeFiles" + os.sep)
    cwd = parts[0] if len(parts) > 1 else os.path.dirname(dep_file)
    deps = []
    for line in text.splitlines():
        m = re.match(r"^(?:[^:\\]|\\.)+:(?!\S)(.*)$", line)
        if not m:
            continue
        for word in re.findall(r"(?:[^\s\\]|\\.)+", m.group(1)):
            word = re.sub(r"\\(.)", r"\1", word).replace("$$", "$")
            deps.append(resolve(word, cwd))
    return deps


class Classifier:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.table = [(cid, re.compile(pattern.replace("{build}", re.escape(build))))
                      for cid, pattern in COMPONENTS]
        self.foreign = [os.path.join(root, d) for root in (build, source) for d in FOREIGN_DIRS]

    def component(self, path):
        for cid, pattern in self.table:
            if pattern.search(path):
                return cid
        return None

    def is_own(self, path):
        file_path = path.split("(", 1)[0] if path.endswith(")") else path
        if any(inside(file_path, d) for d in self.foreign):
            return False
        return inside(file_path, self.build) or inside(file_path, self.source)


def parse_notices(path):
    """{component: set of platforms}, and the errors found in the file."""
    sections, errors = {}, []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"^Component:\s*(.*?)\s*$", line)
        if not m:
            continue
        cid = m.group(1)
        rest = [entry for entry in lines[i + 1:i + 3] if entry.strip()]
        n = re.match(r"^In:\s*(.*?)\s*$", rest[0]) if rest else None
        if not cid or " " in cid:
            errors.append(f"{path}:{i + 1}: a Component: line needs one id, not '{cid}'")
            continue
        if not n:
            errors.append(f"{path}:{i + 1}: the section of {cid} has no In: line after its "
                          "Component: line")
            continue
        platforms = [p.strip() for p in n.group(1).split(",") if p.strip()]
        unknown = [p for p in platforms if p not in PLATFORMS]
        if unknown or not platforms:
            errors.append(f"{path}:{i + 2}: the section of {cid} names unknown platforms "
                          f"'{n.group(1)}' (known: {', '.join(PLATFORMS)})")
            continue
        if cid in sections:
            errors.append(f"{path}:{i + 1}: {cid} has a second section")
            continue
        sections[cid] = set(platforms)
    return sections, errors


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--platform", required=True, choices=PLATFORMS)
    source_of_inputs = parser.add_mutually_exclusive_group(required=True)
    source_of_inputs.add_argument("--map", help="the linker map of the shipped program")
    source_of_inputs.add_argument("--trace", help="wasm-ld's --trace list of the link of the "
                                  "page's program (web)")
    parser.add_argument("--script", help="the page's script (web): the runtime code in it")
    parser.add_argument("--build", required=True, help="the build tree the program was built in")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--notices", required=True, help="THIRD_PARTY_NOTICES.txt")
    parser.add_argument("--link-dir", help="the folder the map's relative paths start from "
                        "(default: BUILD/app)")
    args = parser.parse_args(argv)
    if (args.platform == "web") != (args.trace is not None) or \
            (args.script is not None) != (args.trace is not None):
        parser.error("--platform web goes with --trace and --script, the others with --map")
    inputs_file = args.map or args.trace

    build = os.path.realpath(args.build)
    source = os.path.realpath(args.source)
    link_dir = os.path.realpath(args.link_dir or os.path.join(build, "app"))
    notices_name = os.path.basename(args.notices)
    errors = []
    for what, path in (("map" if args.map else "trace", inputs_file),
                       ("notices file", args.notices), ("script", args.script)):
        if path is not None and not os.path.isfile(path):
            print(f"error: no {what} at {path}")
            return 1
    if not os.path.isdir(build):
        print(f"error: no build tree at {args.build}")
        return 1

    classifier = Classifier(build, source)
    if args.map:
        members, objects = parse_map(args.map, link_dir)
        if not members and not objects:
            errors.append(f"{args.map} names no archive member and no object: not a GNU ld map?")
    else:
        members, objects = parse_trace(args.trace, link_dir)
        if not members and not objects:
            errors.append(f"{args.trace} names no archive member and no object: "
                          "not a --trace list?")

    found = {}  # component -> an input that showed it, a linked file rather than a header
    rank = {"object": 0, "archive member": 1, "script code": 2, "header": 3}
    if args.script:
        found.update(script_components(args.script))

    def take(item):
        cid = classifier.component(item.path)
        if cid:
            if cid not in found or rank[item.kind] < rank[found[cid].kind]:
                found[cid] = item
            return False
        if classifier.is_own(item.path):
            return True
        errors.append(f"no component known for {item.path} ({item.kind}"
                      + (f", read for {item.via}" if item.via else "") + ")")
        return False

    dep_files = DepFiles(build)
    own_compiled, dep_count, headers = 0, 0, set()
    for item in objects + members:
        if not take(item):
            continue
        name = item.member if item.member else item.path
        if DATA_OBJECT.search(name):
            continue
        if not COMPILED_OBJECT.search(name):
            errors.append(f"our {item.describe()} is neither a compiled object nor a resource")
            continue
        own_compiled += 1
        if item.member:
            deps = dep_files.for_member(item.archive, item.member, link_dir)
        else:
            deps = dep_files.for_object(item.path)
        if not deps:
            errors.append(f"no dependency file found for our {item.describe()}: "
                          "the headers compiled into it are unknown")
            continue
        for dep_file in deps:
            dep_count += 1
            shown = os.path.relpath(dep_file, build)
            for header in dependencies(dep_file):
                if header not in headers:
                    headers.add(header)
                    take(Input("header", header, via=shown))

    sections, notice_errors = parse_notices(args.notices)
    errors.extend(notice_errors)
    claimed = {cid for cid, platforms in sections.items() if args.platform in platforms}

    print(f"{args.platform} program, {'map' if args.map else 'trace'} {inputs_file}:")
    print(f"  {len(members)} archive members and {len(objects)} objects linked in, "
          f"{own_compiled} of them our compiled objects, whose {dep_count} dependency files "
          f"name {len(headers)} files")
    print(f"components inside the {args.platform} program ({len(found)}):")
    width = max((len(cid) for cid in found), default=0)
    for cid in sorted(found):
        mark = "" if cid in claimed else "   <- no notice"
        print(f"  {cid.ljust(width)}  {found[cid].describe()}{mark}")

    for cid in sorted(found):
        if cid not in claimed:
            errors.append(f"{cid} is linked into the {args.platform} program but "
                          f"{notices_name} has no notice for it")
    for cid in sorted(claimed - set(found)):
        errors.append(f"{cid}: {notices_name} has a notice for the {args.platform} program "
                      f"but {cid} is not inside it (a stale notice)")

    for error in errors:
        print(f"error: {error}")
    if errors:
        print(f"FAILED: {len(errors)} errors")
        return 1
    print(f"OK: every component inside the {args.platform} program has a notice in "
          f"{notices_name}, and every {args.platform} notice there has its component")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
