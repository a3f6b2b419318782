#!/usr/bin/python3
"""End-to-end driver for the Linux build: starts the real program for each case, works
its real window with real input through XTest (keys, Unicode characters, mouse clicks,
clipboard pastes) and reads back what the widgets show through AT-SPI (texts, focus,
selection, states, names) and X11 or weston (window placement and title).

    driver.py --app PATH [--session x11|wayland] [--noform PATH] [--filter TEXT]...
              [--cases FILE] [--log FILE] [--seed N] [--expect-font FAMILY:POINTS]
              [--caption-metrics PATH] [--layout-screenshot PNG]
    driver.py --list [--session wayland]
    driver.py --app PATH --screenshot FILE
    driver.py --app PATH [--session wayland] --closes N
    driver.py --prepare-keymap DIR

The cases come from the shared table e2e/cases.json: its row groups give one case per
row, its scenarios one case each (or one per edit). Run it under an X server of its own
with no window manager, inside a D-Bus session with the accessibility bus up, and with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; with --session wayland the program is a Wayland client
of the weston in WAYLAND_DISPLAY, which runs on that X server (scripts/e2e-linux.sh does
all that). It prints one line per case and `N passed, M failed` last; the exit code is 0
only if every case ran and passed.

The driver is the package wortsuche_e2e beside this file, in modules after its concerns:
checks, utf, x11 (the display, XTest input, the CLIPBOARD selection; the figures share it),
atspi, wayland (weston's windows, our Wayland client, the Wayland session), app (the
program, its window and widgets), layout, steps, cases and cases_<group> (the scenarios of
each group), soak, and suite (the table's cases, the command line).
"""

import sys

from wortsuche_e2e import suite

if __name__ == "__main__":
    sys.exit(suite.main(sys.argv[1:]))
