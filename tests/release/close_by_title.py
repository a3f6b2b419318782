#!/usr/bin/python3
"""Starts a program, finds its top-level window by its title, closes it politely.

    close_by_title.py TITLE TIMEOUT_S PROGRAM [ARGS...]

Waits until a window on $DISPLAY carries TITLE as _NET_WM_NAME (or WM_NAME), sends it
WM_DELETE_WINDOW, the way a window manager's close button does, and waits for the
program to end. The exit status is the program's own; 3 when no such window appeared,
4 when the program did not end after the close.
"""

import subprocess
import sys
import time

from Xlib import X, display, protocol


def title_of(dpy, window, atoms):
    for name, kind in (("_NET_WM_NAME", atoms["UTF8_STRING"]), ("WM_NAME", X.AnyPropertyType)):
        prop = window.get_full_property(atoms[name], kind)
        if prop is not None:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
    return None


def find(dpy, title, atoms):
    pending = [dpy.screen().root]
    while pending:
        window = pending.pop()
        try:
            if title_of(dpy, window, atoms) == title:
                return window
            pending.extend(window.query_tree().children)
        except Exception:  # a window that went away while we looked
            continue
    return None


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    title, timeout = argv[1], float(argv[2])
    program = subprocess.Popen(argv[3:])
    dpy = display.Display()
    atoms = {name: dpy.intern_atom(name)
             for name in ("_NET_WM_NAME", "WM_NAME", "UTF8_STRING", "WM_PROTOCOLS",
                          "WM_DELETE_WINDOW")}
    deadline = time.monotonic() + timeout
    window = None
    while window is None and time.monotonic() < deadline and program.poll() is None:
        window = find(dpy, title, atoms)
        if window is None:
            time.sleep(0.1)
    if window is None:
        state = ("ended with " + str(program.returncode) if program.poll() is not None
                 else "still running")
        print(f"no window titled {title!r} within {timeout} s (program {state})",
              file=sys.stderr)
        program.kill()
        program.wait()
        return 3
    print(f"found window {window.id:#x} titled {title!r}")
    event = protocol.event.ClientMessage(
        window=window, client_type=atoms["WM_PROTOCOLS"],
        data=(32, [atoms["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    dpy.flush()
    try:
        code = program.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        print("the program did not end after WM_DELETE_WINDOW", file=sys.stderr)
        program.kill()
        program.wait()
        return 4
    print(f"exit code after WM_DELETE_WINDOW: {code}")
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
