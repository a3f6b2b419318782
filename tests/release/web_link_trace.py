#!/usr/bin/python3
"""Writes which objects and archive members the link of a page's program pulled in.

    tests/release/web_link_trace.py BUILD_DIR TARGET OUT

Emscripten's linker driver drops -Map, so there is no linker map beside the page's
script. This runs the target's link again, exactly as CMake wrote it
(BUILD_DIR/app/CMakeFiles/TARGET.dir/link.txt) but into a folder of its own and with
wasm-ld's --trace, which names every input file the link loaded: our objects and, as
ARCHIVE(MEMBER), each archive member it took. The script that this second link writes
must be byte for byte BUILD_DIR/app/TARGET.js, so the list describes the shipped
program; then the list goes to OUT, one input a line, paths relative to BUILD_DIR/app.
Exits 0 when written, 1 when the link fails or its output differs, 2 on a usage error.
"""

import filecmp
import os
import re
import shlex
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, target, out = os.path.realpath(argv[1]), argv[2], argv[3]
    link_dir = os.path.join(build, "app")
    link_txt = os.path.join(link_dir, "CMakeFiles", f"{target}.dir", "link.txt")
    shipped = os.path.join(link_dir, f"{target}.js")
    for path in (link_txt, shipped):
        if not os.path.isfile(path):
            print(f"error: no {path}: build {target} in {build} first")
            return 1
    with open(link_txt, encoding="utf-8") as f:
        command = shlex.split(f.read().strip().splitlines()[0])
    if "-o" not in command:
        print(f"error: {link_txt} has no -o")
        return 1
    with tempfile.TemporaryDirectory() as work:
        relinked = os.path.join(work, os.path.basename(shipped))
        command[command.index("-o") + 1] = relinked
        env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
        run = subprocess.run(command + ["-Wl,--trace"], cwd=link_dir, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             check=False)
        if run.returncode != 0:
            print(run.stderr)
            print(f"error: the link of {target} with --trace failed ({run.returncode})")
            return 1
        if not filecmp.cmp(relinked, shipped, shallow=False):
            print(f"error: the link with --trace wrote another {os.path.basename(shipped)} "
                  f"than {shipped}: the build tree is stale, so its list would not describe it")
            return 1
    inputs = [line.strip() for line in run.stdout.splitlines()
              if re.search(r"\.(o|a\([^()]+\))$", line.strip())]
    if not inputs:
        print(f"error: the link of {target} named no inputs:\n{run.stdout}")
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in inputs))
    members = sum(1 for line in inputs if line.endswith(")"))
    print(f"{target}: {len(inputs) - members} objects and {members} archive members, "
          f"the relinked script is the shipped one; written to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
