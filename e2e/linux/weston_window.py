#!/usr/bin/python3
"""Wayland windows under a weston compositor, for tests that need the window on Wayland:

    weston_window.py find --title TITLE [--pid PID] [--timeout S] [--screen]
    weston_window.py close --title TITLE [--pid PID] [--timeout S]

The command line of wortsuche_e2e/wayland/weston_window.py (its docstring tells the rest).
"""

import sys

from wortsuche_e2e.wayland import weston_window

if __name__ == "__main__":
    sys.exit(weston_window.main(sys.argv[1:]))
