"""The program under test: the case table, the run's configuration, one run of the program
(its process, its window and widgets), and a case's frame around it (with_app)."""

import json
import os
import subprocess

from .atspi import (Atspi, ROLES, WINDOW_ROLES, a11y_app, children, descendants, extents,
                    has_state, name, role, safe, selection, text)
from .checks import (START_WAIT_S, WAIT_S, CaseAbort, check_eq, describe, fail, out,
                     poll_until, require, require_eventually)
from .layout import expected_place
from .wayland import wayland_clipboard
from .x11 import Clipboard


class Table:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.data = json.load(f)
        self.window = self.data["window"]
        self.caption = self.window["caption"]
        self.controls = self.data["controls"]
        self.by_name = {c["name"]: c for c in self.controls}
        self.edits = [c["name"] for c in self.controls if c["kind"] == "edit"]
        self.labels = [c["name"] for c in self.controls if c["kind"] == "label"]
        self.tab_order = [c["name"] for c in sorted(
            (c for c in self.controls if c.get("tab_order") is not None),
            key=lambda c: c["tab_order"])]

    def next_in_tab_order(self, ctl, step):
        i = self.tab_order.index(ctl)
        return self.tab_order[(i + step) % len(self.tab_order)]


class Config:
    # The session the program runs in: X11Session or WaylandSession.
    session = None
    # The platform name of the table's "not_on": "linux" (X11) or "wayland".
    platform = "linux"
    # A window manager runs on the display: windows have frames.
    window_manager = False
    # The layout case: the helper that measures the captions in the program's font, the
    # font it must find ("Family", point size) and where it writes the window's picture.
    caption_metrics = None
    expect_font = None
    layout_shot = None
    # The soak's seed (--seed or WORTSUCHE_E2E_SEED); None: a new one for each run.
    seed = None
    app = None
    noform = None
    log = None
    table = None
    screen = None


def program_env():
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    Config.session.program_env(env)
    return env


class App:
    """One run of a program: its process, its window and its widgets."""

    def __init__(self, path, env=None):
        self.path = path
        self.proc = None
        self.start_error = None
        self.win = None
        self.frame = None
        self.ctl = {}
        self.a11y = None
        log = Config.log if Config.log is not None else subprocess.DEVNULL
        try:
            self.proc = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=log, env={**program_env(), **(env or {})})
        except OSError as e:
            self.start_error = str(e)

    @property
    def started(self):
        return self.proc is not None

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def find_main_window(self):
        """True once the window with the caption is mapped and all controls are in its
        accessible tree, each at its place in the client area (expected_place)."""
        table = Config.table
        session = Config.session
        wins = [w for w in session.windows_of(self.pid)
                if session.title(w) == table.caption and session.viewable(w)]
        if not wins:
            return False
        geo = session.client_area(wins[0])
        if geo is None:
            return False
        app = self.a11y or a11y_app(self.pid)
        if app is None:
            return False
        self.a11y = app
        # The fields last: where one moves depends on its label.
        controls = sorted(table.controls, key=lambda c: c["kind"] == "edit")
        for frame in children(app):
            if role(frame) not in WINDOW_ROLES or name(frame) != table.caption:
                continue
            shown = []
            for acc in descendants(frame):
                e = extents(acc)
                if e is not None:
                    shown.append((acc, role(acc), (e[0] - geo[0], e[1] - geo[1], e[2], e[3])))
            found, placed = {}, {}
            for c in controls:
                want = expected_place(c, placed)
                for acc, r, rect in shown:
                    if r in ROLES[c["kind"]] and rect[:2] == want and \
                            all(acc is not other for other in found.values()):
                        found[c["name"]], placed[c["name"]] = acc, rect
                        break
            if len(found) == len(table.controls):
                self.win, self.frame, self.ctl = wins[0], frame, found
                return True
        return False

    def wait_main_window(self, timeout=START_WAIT_S):
        return poll_until(lambda: self.find_main_window() or not self.running(), timeout) \
            and self.win is not None

    def geometry(self):
        """(left, top, width, height) of the client area, in AT-SPI coordinates."""
        return Config.session.client_area(self.win)

    def click_at(self, x, y, win=None):
        """A click at a point in AT-SPI coordinates of the window `win` (the main
        window by default)."""
        return scr().click_at(*Config.session.to_screen(win or self.win, x, y))

    def text(self, c):
        return text(self.ctl[c])

    def selection(self, c):
        return selection(self.ctl[c])

    def focus_name(self):
        focused = [n for n, acc in self.ctl.items() if has_state(acc, Atspi.StateType.FOCUSED)]
        if len(focused) == 1:
            return focused[0]
        return "<none>" if not focused else "<several: %s>" % ", ".join(sorted(focused))

    def is_default(self, c):
        return has_state(self.ctl[c], Atspi.StateType.IS_DEFAULT)

    def active(self):
        return has_state(self.frame, Atspi.StateType.ACTIVE)

    def bring_to_front(self, timeout=WAIT_S):
        def front():
            if self.active() and Config.session.has_keyboard(self.win):
                return True
            Config.session.activate(self.win)
            return False
        return poll_until(front, timeout)

    def wait_exit(self, timeout=WAIT_S):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self, timeout=WAIT_S):
        """A polite close of the main window (X11: WM_DELETE_WINDOW, Wayland: a click on
        the close button of its title bar); the exit code."""
        if self.win is not None:
            Config.session.request_close(self.win)
        return self.wait_exit(timeout)

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait(WAIT_S)

    def end(self):
        """Closes the program if it still runs, kills it if it does not end in time."""
        if self.proc is None:
            return
        if self.running():
            if self.win is None or self.close() is None:
                self.kill()
        self.proc.wait()


def require_started(app):
    if not app.started:
        fail("cannot start %s: %s" % (describe(app.path), app.start_error))
        raise CaseAbort()


def dump_windows(app):
    for w in Config.session.windows_of(app.pid):
        out("      " + Config.session.describe(w))
    acc = app.a11y or a11y_app(app.pid)
    if acc is None:
        out("      no accessible application with pid %d" % app.pid)
        return
    for top in children(acc):
        out("      accessible %s %s %s" % (safe(top.get_role_name), describe(name(top)),
                                           extents(top)))
        for c in descendants(top):
            out("        %s %s %s" % (safe(c.get_role_name), describe(name(c)), extents(c)))


def with_app(body, env=None):
    app = App(Config.app, env)
    try:
        require_started(app)
        if not app.wait_main_window():
            fail("no window %s with all %d controls within %d ms%s"
                 % (describe(Config.table.caption), len(Config.table.controls),
                    int(START_WAIT_S * 1000),
                    "" if app.running() else " (exited with %s)" % app.proc.returncode))
            if app.running():
                dump_windows(app)
            raise CaseAbort()
        require(app.bring_to_front(), "the window takes the keyboard focus")
        require_eventually(app.focus_name, "EdtStringEingabe", "focus")
        body(app)
        code = app.close() if app.running() else app.wait_exit(0)
        check_eq(code, 0, "exit code")
    finally:
        app.end()


def scr():
    return Config.screen


def clipboard_with(content):
    """The clipboard with the given text, for as long as the object returned lives (until
    its close()): on X11 xclip owns the CLIPBOARD selection, on Wayland wayland_clipboard.py
    offers the seat's selection; `owned` tells whether it took it."""
    if Config.platform == "wayland":
        return wayland_clipboard.Offer(content, program_env(), Config.log)
    return Clipboard(scr(), content)
