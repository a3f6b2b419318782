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
"""

import argparse
import json
import os
import select
import signal
import subprocess
import sys
import time
import traceback

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from Xlib import X, XK, Xatom  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib import error as xerror  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

import wayland_clipboard  # noqa: E402
import weston_window  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CASES = os.path.join(os.path.dirname(HERE), "cases.json")

WAIT_S = 5.0          # an expected state must show within this
START_WAIT_S = 15.0   # the main window (and its accessible tree) must be there within this
CASE_LIMIT_S = 90     # a case that takes longer is stopped and fails
PASTE_16MIB_WAIT_S = 180.0  # the length of a 16 MiB paste must show within this
# Cases allowed longer than CASE_LIMIT_S.
CASE_LIMITS_S = {"soak/random_actions": 180, "soak/paste_16mib_then_close": 400}
POLL_S = 0.01

NO_ANSWER = "<no answer>"

# --- checks ------------------------------------------------------------------------


class CaseAbort(Exception):
    """Abandons the current case after its failure was recorded."""


class CaseTimeout(Exception):
    """Raised by the alarm when a case runs over its time limit."""


class Running:
    name = "<no case>"
    failures = 0


def describe(v, limit=200):
    if isinstance(v, str):
        shown = v if len(v) <= limit else v[:limit]
        out = ['"']
        for ch in shown:
            c = ord(ch)
            if ch in '\\"':
                out.append("\\" + ch)
            elif c < 0x20 or c == 0x7F:
                out.append("\\x%02X" % c)
            else:
                out.append(ch)
        out.append('"')
        text = "".join(out)
        if len(v) > limit:
            text += "... (%d characters)" % len(v)
        return text
    if isinstance(v, tuple):
        return "(" + ", ".join(describe(x) for x in v) + ")"
    if isinstance(v, bool):
        return "true" if v else "false"
    if v is None:
        return "<none>"
    return str(v)


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def fail(what):
    # The line of the case code that checked (the first frame outside this section).
    frame = sys._getframe(1)
    while frame is not None and frame.f_code.co_name in (
            "fail", "check", "check_eq", "check_eventually", "require", "require_eq",
            "require_eventually"):
        frame = frame.f_back
    where = "driver.py:%d" % frame.f_lineno if frame is not None else "driver.py"
    out("    FAIL %s: %s: %s" % (Running.name, where, what))
    Running.failures += 1


def poll_until(f, timeout=WAIT_S):
    end = time.monotonic() + timeout
    while True:
        if f():
            return True
        if time.monotonic() >= end:
            return False
        time.sleep(POLL_S)


def check(cond, what):
    if not cond:
        fail("CHECK(%s)" % what)
    return bool(cond)


def require(cond, what):
    if not check(cond, what):
        raise CaseAbort()


def check_eq(actual, expected, what):
    if actual == expected:
        return True
    fail("%s: expected %s, actual %s" % (what, describe(expected), describe(actual)))
    return False


def require_eq(actual, expected, what):
    if not check_eq(actual, expected, what):
        raise CaseAbort()


def check_eventually(get, expected, what, timeout=WAIT_S):
    last = [None]

    def seen():
        last[0] = get()
        return last[0] == expected

    if poll_until(seen, timeout):
        return True
    fail("%s: expected %s within %d ms, actual %s"
         % (what, describe(expected), int(timeout * 1000), describe(last[0])))
    return False


def require_eventually(get, expected, what, timeout=WAIT_S):
    if not check_eventually(get, expected, what, timeout):
        raise CaseAbort()


# --- UTF-8 by hand, for the expected values ----------------------------------------


def utf8_length(s):
    n = 0
    for ch in s:
        c = ord(ch)
        if 0xD800 <= c <= 0xDFFF:
            c = 0xFFFD
        n += 1 if c < 0x80 else 2 if c < 0x800 else 3 if c < 0x10000 else 4
    return n


def utf8_find(text, word):
    """1-based UTF-8 byte position of word in text; 0 if absent or word is empty."""
    if not word:
        return 0
    for i in range(len(text) - len(word) + 1):
        if text[i:i + len(word)] == word:
            return utf8_length(text[:i]) + 1
    return 0


def mixed_text_of_utf8_size(size):
    """A string of `size` UTF-8 bytes made of 1-, 2-, 3- and 4-byte characters."""
    by_length = ["a", "\u00E4", "\u20AC", "\U0001F600"]
    whole, left = divmod(size, 10)
    parts = ["".join(by_length) * whole]
    while left > 0:
        n = min(left, 4)
        parts.append(by_length[n - 1])
        left -= n
    return "".join(parts)


# --- X11: the display, windows, XTest input ------------------------------------------


class Screen:
    """The X display: its windows, and XTest input."""

    def __init__(self):
        self.d = xdisplay.Display()
        # Requests without a reply on a window that has just gone (the program ended)
        # fail later and harmlessly; the reads that matter come with replies and raise.
        self.d.set_error_handler(lambda err, request: None)
        if not self.d.has_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST extension")
        self.root = self.d.screen().root
        self.width = self.d.screen().width_in_pixels
        self.height = self.d.screen().height_in_pixels
        self.atom = {name: self.d.intern_atom(name) for name in (
            "_NET_WM_NAME", "_NET_WM_PID", "UTF8_STRING", "WM_PROTOCOLS", "WM_DELETE_WINDOW",
            "CLIPBOARD", "_NET_FRAME_EXTENTS", "_NET_WM_ICON", "_NET_WM_PING")}
        # Key autorepeat would turn a held key into many presses.
        self.d.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
        first = self.d.display.info.min_keycode
        count = self.d.display.info.max_keycode - first + 1
        mapping = self.d.get_keyboard_mapping(first, count)
        self.keysyms_per_keycode = len(mapping[0])
        self.keycode_of = {}  # keysym -> (keycode, needs shift)
        empty = []
        for i, syms in enumerate(mapping):
            kc = first + i
            if not any(syms):
                empty.append(kc)
                continue
            for index, ks in enumerate(syms[:2]):
                if ks and (ks not in self.keycode_of or
                           (self.keycode_of[ks][1] and index == 0)):
                    self.keycode_of[ks] = (kc, index == 1)
        # Unmapped keycodes take the characters the keymap lacks (8, the lowest, is left
        # alone: some clients ignore it).
        self.spare = [kc for kc in empty if kc > first][:16]
        if len(self.spare) < 4:
            raise RuntimeError("no spare keycodes to type characters the keymap lacks")
        self.spare_keysyms = [0] * len(self.spare)
        self.last_click = (None, 0.0)
        # Whether the keymap must stay as it is: weston took it at its start, and types
        # only what was on it then (weston_window.prepare_keymap).
        self.fixed_keymap = False

    def sync(self):
        self.d.sync()

    # windows

    def prop(self, win, name, kind):
        try:
            p = win.get_full_property(self.atom[name] if isinstance(name, str) else name, kind)
        except xerror.XError:
            return None
        return p.value if p is not None else None

    def title(self, win):
        v = self.prop(win, "_NET_WM_NAME", self.atom["UTF8_STRING"])
        if v is None:
            try:
                p = win.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            except xerror.XError:
                return None
            v = p.value if p is not None else None
        if isinstance(v, bytes):
            return v.decode("utf-8", "replace")
        return v

    def pid_of(self, win):
        v = self.prop(win, "_NET_WM_PID", Xatom.CARDINAL)
        return int(v[0]) if v is not None and len(v) else None

    def top_levels(self):
        try:
            return list(self.root.query_tree().children)
        except xerror.XError:
            return []

    def viewable(self, win):
        try:
            return win.get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def clients(self):
        """The programs' top-level windows; a window manager reparents each of them into a
        frame of its own."""
        if not Config.window_manager:
            return self.top_levels()
        found = []
        for w in self.top_levels():
            try:
                found.extend(w.query_tree().children)
            except xerror.XError:
                continue
        return found

    def windows_of(self, pid):
        return [w for w in self.clients() if self.pid_of(w) == pid]

    def geometry(self, win):
        """(left, top, width, height) of the window's client area on the screen."""
        try:
            g = win.get_geometry()
            t = self.root.translate_coords(win, 0, 0)
        except xerror.XError:
            return None
        return (t.x, t.y, g.width, g.height)

    def icon_sizes(self, win):
        """The sizes of the images in the window's _NET_WM_ICON, in their order."""
        v = self.prop(win, "_NET_WM_ICON", Xatom.CARDINAL)
        sizes, i = [], 0
        while v is not None and i + 1 < len(v):
            sizes.append((v[i], v[i + 1]))
            i += 2 + v[i] * v[i + 1]
        return sizes

    def frame_extents(self, win):
        """(left, right, top, bottom) of the frame a window manager put around the window."""
        v = self.prop(win, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(v) if v is not None and len(v) == 4 else None

    def normal_hints(self, win):
        try:
            return win.get_wm_normal_hints()
        except xerror.XError:
            return None

    def input_focus(self):
        f = self.d.get_input_focus().focus
        return f if isinstance(f, int) else f.id

    def set_focus_none(self):
        self.d.set_input_focus(X.NONE, X.RevertToNone, X.CurrentTime)
        self.sync()

    def activate(self, win):
        try:
            win.configure(stack_mode=X.Above)
            win.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.sync()
        except xerror.XError:
            pass

    def send_delete(self, win):
        ev = xevent.ClientMessage(
            window=win, client_type=self.atom["WM_PROTOCOLS"],
            data=(32, [self.atom["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]))
        win.send_event(ev, event_mask=X.NoEventMask)
        self.sync()

    def clipboard_owner(self):
        return self.d.get_selection_owner(self.atom["CLIPBOARD"])

    def watch_pings(self, on):
        """Whether the answers to _NET_WM_PING, which a client sends to the root window (Qt
        for those who select StructureNotify or SubstructureRedirect there), reach this
        connection."""
        self.root.change_attributes(event_mask=X.StructureNotifyMask if on else 0)
        self.sync()

    def ping(self, win, serial, timeout=WAIT_S):
        """_NET_WM_PING to a client's window, and the wait for its answer. Qt takes in its X
        events in order and answers the ping among them; it serves an AT-SPI call only once
        it has delivered the events it took in before, so what is read after the answer
        shows every key and click sent before the ping."""
        ev = xevent.ClientMessage(
            window=win, client_type=self.atom["WM_PROTOCOLS"],
            data=(32, [self.atom["_NET_WM_PING"], serial, win.id, 0, 0]))
        win.send_event(ev, event_mask=X.NoEventMask)
        self.sync()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            while self.d.pending_events():
                e = self.d.next_event()
                if (e.type == X.ClientMessage and e.client_type == self.atom["WM_PROTOCOLS"]
                        and e.data[1][0] == self.atom["_NET_WM_PING"]
                        and e.data[1][1] == serial):
                    return True
            time.sleep(0.001)
        return False

    # keyboard

    def _key(self, keycode, down):
        xtest.fake_input(self.d, X.KeyPress if down else X.KeyRelease, keycode)

    def _keycode(self, name):
        ks = XK.string_to_keysym(name)
        if ks == 0 or ks not in self.keycode_of:
            raise RuntimeError("no key for %r in the keymap" % name)
        kc, shifted = self.keycode_of[ks]
        if shifted:
            raise RuntimeError("key %r needs Shift; name its unshifted key" % name)
        return kc

    def press(self, name):
        kc = self._keycode(name)
        self._key(kc, True)
        self._key(kc, False)
        self.sync()

    def key_down(self, name):
        self._key(self._keycode(name), True)
        self.sync()

    def key_up(self, name):
        self._key(self._keycode(name), False)
        self.sync()

    def chord(self, modifiers, name):
        kcs = [self._keycode(m) for m in modifiers]
        for kc in kcs:
            self._key(kc, True)
        kc = self._keycode(name)
        self._key(kc, True)
        self._key(kc, False)
        for kc in reversed(kcs):
            self._key(kc, False)
        self.sync()

    keysym_of_char = staticmethod(weston_window.keysym_of_char)

    def type_text(self, text):
        """Types each character as a key press. Characters the keymap lacks go through
        the spare keycodes, remapped to their keysyms (as many at a time as there are
        spare keycodes); a mapping change reaches the program before the key events that
        follow it, on the same server queue."""
        shift = self.keycode_of[XK.string_to_keysym("Shift_L")][0]
        i = 0
        while i < len(text):
            # The stretch of text whose missing characters fit into the spare keycodes.
            # Keysyms already on a spare keycode stay there.
            wanted = list(self.spare_keysyms)
            needed = set()
            j = i
            while j < len(text):
                ks = self.keysym_of_char(text[j])
                if ks not in self.keycode_of and self.fixed_keymap:
                    raise RuntimeError(
                        "%s is not on the keymap that the compositor took at its start (add "
                        "it to TYPED_BY_SCENARIOS)" % describe(text[j]))
                if ks not in self.keycode_of:
                    if ks not in wanted:
                        free = [k for k, v in enumerate(wanted) if v not in needed]
                        if not free:
                            break
                        wanted[free[0]] = ks
                    needed.add(ks)
                j += 1
            for slot, ks in enumerate(wanted):
                if ks != self.spare_keysyms[slot]:
                    self.d.change_keyboard_mapping(
                        self.spare[slot], [(ks,) * self.keysyms_per_keycode])
                    self.spare_keysyms[slot] = ks
            for ch in text[i:j]:
                ks = self.keysym_of_char(ch)
                if ks in self.keycode_of:
                    kc, shifted = self.keycode_of[ks]
                else:
                    kc, shifted = self.spare[self.spare_keysyms.index(ks)], False
                if shifted:
                    self._key(shift, True)
                self._key(kc, True)
                self._key(kc, False)
                if shifted:
                    self._key(shift, False)
            self.sync()
            i = j

    # mouse

    def pointer(self):
        p = self.root.query_pointer()
        return (p.root_x, p.root_y)

    def move_to(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y, root=self.root)
        self.sync()
        return poll_until(lambda: self.pointer() == (x, y))

    def click_at(self, x, y):
        # Two clicks close in time and place would make a double click (which selects a
        # word in an edit): a click right after one at the same spot goes a little left.
        (lx, ly), when = self.last_click if self.last_click[0] else ((-1000, -1000), 0.0)
        if time.monotonic() - when < 0.7 and abs(x - lx) <= 6 and abs(y - ly) <= 6:
            x -= 14
        if not (0 <= x < self.width and 0 <= y < self.height):
            return False
        if not self.move_to(x, y):
            return False
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.sync()
        self.last_click = ((x, y), time.monotonic())
        return True

    # A click within this of the last one, and as near, would count as the next of a
    # multiple click (Qt's double-click interval is 400 ms here).
    MULTI_CLICK_S = 0.7

    def wait_clear_of_last_click(self):
        """Waits until a click at any spot counts as a click of its own."""
        if self.last_click[0] is not None:
            left = self.MULTI_CLICK_S - (time.monotonic() - self.last_click[1])
            if left > 0:
                time.sleep(left)

    def clicks_at(self, x, y, count=1, button=1):
        """`count` clicks of `button` (1 left, 2 middle, 3 right) at exactly one spot, in
        quick succession: 2 is a double click, 3 a triple click. The first counts as a
        click of its own."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return False
        self.wait_clear_of_last_click()
        if not self.move_to(x, y):
            return False
        for _ in range(count):
            xtest.fake_input(self.d, X.ButtonPress, button)
            xtest.fake_input(self.d, X.ButtonRelease, button)
            self.sync()
            time.sleep(0.03)
        self.last_click = ((x, y), time.monotonic())
        return True

    def drag(self, start, end, steps=6):
        """The left button pressed at `start`, moved in steps to `end` and released."""
        points = (start, end)
        if not all(0 <= x < self.width and 0 <= y < self.height for x, y in points):
            return False
        self.wait_clear_of_last_click()
        if not self.move_to(*start):
            return False
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.sync()
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            if not self.move_to(x, y):
                xtest.fake_input(self.d, X.ButtonRelease, 1)
                self.sync()
                return False
            time.sleep(0.02)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.sync()
        self.last_click = (end, time.monotonic())
        return True

    def selection_text(self, selection):
        """What the owner of an X selection ("clipboard" or "primary") hands out as
        UTF-8, read by xclip; None when nobody owns it or it gives nothing."""
        try:
            done = subprocess.run(["xclip", "-o", "-selection", selection, "-target",
                                   "UTF8_STRING"], capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None

    def screenshot(self, path, geometry):
        left, top, w, h = geometry
        return subprocess.run(
            ["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, left, top),
             "+repage", path], timeout=30).returncode == 0


# --- AT-SPI: the program's widgets -----------------------------------------------------

ROLES = {
    "label": {Atspi.Role.LABEL},
    "edit": {Atspi.Role.TEXT, Atspi.Role.ENTRY},
    "button": {Atspi.Role.PUSH_BUTTON},
}
WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.WINDOW, Atspi.Role.FILLER, Atspi.Role.DIALOG,
                Atspi.Role.ALERT}


def a11y_init():
    Atspi.init()
    Atspi.set_timeout(5000, 15000)


def pump():
    """Lets libatspi take in what the registry told it (applications coming and going)."""
    ctx = GLib.MainContext.default()
    for _ in range(1000):
        if not ctx.iteration(False):
            break


def safe(f, default=None):
    """f(), or `default` when the program does not answer (it ended, or the object went)."""
    try:
        return f()
    except GLib.Error:
        return default


def a11y_app(pid):
    """The accessible application of the process that has its windows, or None while it
    shows none. A process can be more than one application: with the GTK 3 platform theme,
    GTK's own accessibility bridge registers the Qt program a second time, with no
    windows."""
    pump()
    desktop = Atspi.get_desktop(0)
    for i in range(safe(desktop.get_child_count, 0)):
        app = safe(lambda: desktop.get_child_at_index(i))
        if app is None or safe(app.get_process_id) != pid:
            continue
        if any(role(c) in WINDOW_ROLES for c in children(app)):
            safe(lambda: app.set_cache_mask(Atspi.Cache.NONE))
            return app
    return None


def children(acc):
    n = safe(acc.get_child_count, 0)
    result = []
    for i in range(n):
        c = safe(lambda: acc.get_child_at_index(i))
        if c is not None:
            result.append(c)
    return result


def descendants(acc, depth=0):
    for c in children(acc):
        yield c
        if depth < 8:
            yield from descendants(c, depth + 1)


def role(acc):
    return safe(acc.get_role)


def name(acc):
    return safe(acc.get_name, NO_ANSWER)


def states(acc):
    s = safe(acc.get_state_set)
    return set(s.get_states()) if s is not None else set()


def has_state(acc, state):
    return state in states(acc)


def extents(acc):
    e = safe(lambda: Atspi.Component.get_extents(acc, Atspi.CoordType.SCREEN))
    return (e.x, e.y, e.width, e.height) if e is not None else None


def text(acc):
    return safe(lambda: Atspi.Text.get_text(acc, 0, -1), NO_ANSWER)


def selection(acc):
    """(start, end) of the selection, or (caret, caret) without one."""
    def read():
        if Atspi.Text.get_n_selections(acc) > 0:
            r = Atspi.Text.get_selection(acc, 0)
            return (min(r.start_offset, r.end_offset), max(r.start_offset, r.end_offset))
        caret = Atspi.Text.get_caret_offset(acc)
        return (caret, caret)
    return safe(read, (-1, -1))


# --- the program under test -----------------------------------------------------------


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


class X11Session:
    """The program as an X11 client of the display the driver works on. Qt's AT-SPI
    coordinates are the screen's, in device-independent pixels: QT_SCALE_FACTOR times as
    small as the screen's own."""

    platform = "linux"

    def __init__(self, screen):
        self.screen = screen
        self.scale = float(os.environ.get("QT_SCALE_FACTOR") or 1)

    def program_env(self, env):
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("WAYLAND_DISPLAY", None)

    def windows_of(self, pid):
        return self.screen.windows_of(pid)

    def shown_titled(self, caption):
        return [w for w in self.screen.clients() if self.screen.viewable(w) and
                self.screen.title(w) == caption]

    def title(self, win):
        return self.screen.title(win)

    def viewable(self, win):
        return self.screen.viewable(win)

    def client_area(self, win):
        """(left, top, width, height) of the window's client area, in AT-SPI
        coordinates."""
        g = self.screen.geometry(win)
        if g is None:
            return None
        return tuple(int(round(v / self.scale)) for v in g)

    def to_screen(self, win, x, y):
        return (int(round(x * self.scale)), int(round(y * self.scale)))

    def activate(self, win):
        self.screen.activate(win)

    def has_keyboard(self, win):
        return self.screen.input_focus() == win.id

    def clear_keyboard(self):
        self.screen.set_focus_none()

    def request_close(self, win):
        """What a window manager sends when the user closes the window: WM_DELETE_WINDOW."""
        try:
            self.screen.send_delete(win)
        except xerror.XError:
            return False
        return True

    def describe(self, win):
        return "window %s %s %s" % (describe(self.title(win) or ""), self.screen.geometry(win),
                                    "viewable" if self.viewable(win) else "not viewable")

    def screenshot(self, path, win):
        return self.screen.screenshot(path, self.screen.geometry(win))

    def check_drawn(self, app, shown):
        """Nothing to hold against the pixels: the client area is the X window itself."""

    def click_close_box(self, win):
        raise RuntimeError("the close box is a window manager's frame on X11")

    def minimize(self, win):
        raise RuntimeError("iconifying is a window manager's work on X11")

    restore = minimize


class WaylandSession:
    """The program as a Wayland client of a weston whose X11 backend runs on the display
    the driver works on (weston_window.py): XTest input to weston's window reaches the
    client that weston has activated. Qt knows no global position there: its AT-SPI
    coordinates are relative to the window's client area, in logical pixels."""

    platform = "wayland"

    def __init__(self, screen):
        self.screen = screen
        self.weston = weston_window.Weston(screen.d)
        self.scale = self.weston.scale
        self.weston.focus_keyboard()
        self.wire = None

    def program_env(self, env):
        env.pop("DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)

    def windows_of(self, pid):
        return [t for t in self.weston.toplevels(pid=pid) if t.client is not None]

    def shown_titled(self, caption):
        return self.weston.toplevels(title=caption)

    def title(self, win):
        return win.title

    def viewable(self, win):
        return self.weston.current(win) is not None

    def client_area(self, win):
        return (0, 0, win.client.w, win.client.h)

    def to_screen(self, win, x, y):
        return self.weston.to_screen(win.client.x + x, win.client.y + y)

    def activate(self, win):
        """The keyboard to weston, and the window raised by a click on its client area's
        bottom right corner, where neither of the program's windows has a widget."""
        self.weston.focus_keyboard()
        tops = self.weston.toplevels()
        if not tops or tops[0].view != win.view:
            self.weston.click(win.client.x + win.client.w - 2, win.client.y + win.client.h - 2)

    def has_keyboard(self, win):
        """Weston has the X keyboard and shows the window on top, where it activates
        it."""
        if not self.weston.has_keyboard():
            return False
        tops = self.weston.toplevels()
        return bool(tops) and tops[0].view == win.view

    def clear_keyboard(self):
        """Nothing to do: with no window left, weston activates none."""

    def buttons(self, win):
        """The glyphs of the title bar, right to left, read with the pointer out of the
        way."""
        current = self.weston.current(win) or win
        self.weston.park_pointer(current)
        return self.weston.title_buttons(current)

    def request_close(self, win):
        """A click on the close button of the title bar that Qt draws."""
        point = None
        end = time.monotonic() + WAIT_S
        while point is None and time.monotonic() < end:
            current = self.weston.current(win)
            if current is None:
                return False
            point = self.weston.close_button(current)
        return point is not None and self.weston.click(*point)

    def click_close_box(self, win):
        return self.request_close(win)

    def minimize(self, win):
        """A click on the minimise button of the title bar (the third from the right)."""
        buttons = self.buttons(win)
        if len(buttons) < 3:
            return False
        b = buttons[2]
        return self.weston.click(b.x + b.w / 2, b.y + b.h / 2)

    def restore(self, win):
        """weston's window switcher, Super+Tab, which brings back a minimised window."""
        self.weston.focus_keyboard()
        scr().chord(["Super_L"], "Tab")
        return True

    def describe(self, win):
        return "toplevel %s of %s, pid %d: surface %s, client area %s%s" % (
            describe(win.title or ""), describe(win.app_id or ""), win.pid, tuple(win.surface),
            tuple(win.client) if win.client else None,
            "" if self.viewable(win) else " (gone)")

    def screenshot(self, path, win):
        """The window with the title bar that Qt draws, as weston shows it."""
        self.weston.park_pointer(win)
        r = self.weston.to_image(win.surface)
        return subprocess.run(
            ["import", "-window", "0x%x" % self.weston.window.id, "-crop",
             "%dx%d+%d+%d" % (r.w, r.h, r.x, r.y), "+repage", path], timeout=30).returncode == 0

    def check_drawn(self, app, shown):
        """The client area that weston reports, held to what Qt reports and to the pixels:
        the window's accessible size is its size, and each field and the button is drawn
        with its edges where AT-SPI places it in there."""
        e = extents(app.frame)
        check_eq(e[2:] if e is not None else None, (app.win.client.w, app.win.client.h),
                 "the window's accessible size against weston's client area")
        client = app.win.client
        self.weston.park_pointer(app.win)
        image = self.weston.image()
        background = weston_window.most_common(image, self.weston.to_image(client))
        for n, (x, y, w, h) in shown.items():
            if Config.table.by_name[n]["kind"] == "label":
                continue
            rect = self.weston.to_image(weston_window.Rect(client.x + x, client.y + y, w, h))
            missing = weston_window.edges_missing(image, rect, background,
                                                  int(round(2 * self.scale)))
            check(not missing, "%s drawn with its edges where AT-SPI has it, at (%d,%d) of "
                  "the client area at (%d,%d) (edges not there: %s)"
                  % (n, x, y, client.x, client.y, ", ".join(missing)))

    def settle(self):
        """Waits until weston has passed on the input sent so far: the X server hands
        XTest input to its clients on its next turn (after the first of two round trips),
        and weston hands it on once it has read it (after the first of two round trips of
        our own Wayland connection)."""
        if self.wire is None:
            self.wire = wayland_clipboard.Connection()
        self.screen.sync()
        self.screen.sync()
        self.wire.roundtrip()
        self.wire.roundtrip()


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


# --- steps ----------------------------------------------------------------------------


def scr():
    return Config.screen


def center(e):
    return (e[0] + e[2] // 2, e[1] + e[3] // 2)


def click_into(app, c):
    """A click near the right end of an edit (past any short text, so the caret goes to
    the end), or at the middle of anything else; then the focus must be there."""
    e = extents(app.ctl[c])
    require(e is not None, "%s has extents" % c)
    x, y = center(e)
    if Config.table.by_name[c]["kind"] == "edit":
        x = e[0] + e[2] - 5
    require(app.click_at(x, y), "click at (%d, %d)" % (x, y))
    require_eventually(app.focus_name, c, "focus after a click into %s" % c)


def click_button(app):
    e = extents(app.ctl["Button1"])
    require(e is not None, "Button1 has extents")
    require(app.click_at(*center(e)), "click on Button1")


def type_string(app, typed):
    """Types into the focused string field (caret at its end) and waits for the text and
    its length."""
    expected = app.text("EdtStringEingabe") + typed
    scr().type_text(typed)
    require_eventually(lambda: app.text("EdtStringEingabe"), expected, "EdtStringEingabe")
    require_eventually(lambda: app.text("EdtStringZeichenZahl"), str(utf8_length(expected)),
                       "EdtStringZeichenZahl")


def enter_inputs(app, string, word):
    """From the start state: the string typed into the string field, the word into the
    word field (clicked into); the focus is left in the word field."""
    if string:
        type_string(app, string)
    click_into(app, "EdtWortSuche")
    if word:
        scr().type_text(word)
        require_eventually(lambda: app.text("EdtWortSuche"), word, "EdtWortSuche")


def tab_to(app, c, backwards=False):
    if backwards:
        scr().chord(["Shift_L"], "Tab")
    else:
        scr().press("Tab")
    require_eventually(app.focus_name, c, "focus after %s" % ("Shift+Tab" if backwards else "Tab"))


def fill_all(app):
    """Fills every field: string, word, and the result by a click (focus ends on Button1)."""
    enter_inputs(app, "Wortsuche im String", "im")
    click_button(app)
    require_eventually(lambda: app.text("EdtErgebnis"), "11", "EdtErgebnis")
    require_eventually(app.focus_name, "Button1", "focus after the click")


def whole(s):
    return (0, len(s))


def caret_at_end(s):
    return (len(s), len(s))


def has_control_char(s):
    return any(ord(ch) < 0x20 or ord(ch) == 0x7F for ch in s)


# --- the cases ------------------------------------------------------------------------

SCENARIOS = {}


def scenario(name):
    def register(f):
        SCENARIOS[name] = f
        return f
    return register


@scenario("placement/window")
def placement_window():
    def body(app):
        w = Config.table.window
        left, top, width, height = app.geometry()
        if Config.window_manager:
            # The frame's corner stands where the form was designed, the client area inside.
            frame = [None]

            def framed():
                frame[0] = Config.screen.frame_extents(app.win)
                return frame[0] is not None and any(frame[0])
            require(poll_until(framed), "the window manager framed the window (%s)"
                    % describe(frame[0]))
            left, top, width, height = app.geometry()
            check_eq((left - frame[0][0], top - frame[0][2]), (w["left"], w["top"]),
                     "frame's top-left corner")
        else:
            # With no window manager there is no frame: the client area is the window.
            check_eq(left, w["left"], "client left")
            check_eq(top, w["top"], "client top")
        # The client area is the designed one, or grown by as much as a control reaches past
        # it.
        check_eq((width, height), expected_client_size(shown_controls(app)), "client area")
        # Resizable: the size hints do not pin the size.
        hints = scr().normal_hints(app.win)
        fixed = hints is not None and (hints.flags & 0x30) == 0x30 and \
            (hints.min_width, hints.min_height) == (hints.max_width, hints.max_height)
        check(not fixed, "the window is resizable (size hints do not pin its size)")
        check_eq(scr().title(app.win), w["caption"], "_NET_WM_NAME")
        # The program's icon, in the sizes window managers draw.
        check_eq(sorted(scr().icon_sizes(app.win)), [(16, 16), (32, 32), (48, 48), (64, 64)],
                 "_NET_WM_ICON sizes")
        check(scr().viewable(app.win), "the window is viewable")
        # Exactly one viewable window carries the caption.
        shown = [t for t in scr().clients() if scr().viewable(t) and
                 scr().title(t) == w["caption"]]
        check_eq(len(shown), 1, "viewable windows titled %s" % describe(w["caption"]))
    with_app(body)


# The margins of the design right of and below the controls: where a platform font makes
# a child wider or taller than the designed client area, the window grows to hold it and
# these margins.
DESIGN_RIGHT_MARGIN = 8
DESIGN_BOTTOM_MARGIN = 15


def shown_controls(app):
    """Each control's (x, y, width, height) as shown, relative to the client area."""
    left, top, _, _ = app.geometry()
    shown = {}
    for c in Config.table.controls:
        e = extents(app.ctl[c["name"]])
        require(e is not None, "%s has extents" % c["name"])
        shown[c["name"]] = (e[0] - left, e[1] - top, e[2], e[3])
    return shown


def expected_place(c, shown):
    """Where the control `c` of the table must be, given the controls `shown` so far:
    where it was designed, but for a field whose label (as shown) is taller than the gap
    above the field, which moves down to the label's bottom."""
    label = shown.get(c.get("label")) if c["kind"] == "edit" else None
    if label is not None and label[1] + label[3] > c["top"]:
        return (c["left"], label[1] + label[3])
    return (c["left"], c["top"])


def expected_client_size(shown):
    """The client area the window must have: the designed one, or, where a child as shown
    reaches past its right (bottom) edge, that child's edge and the design's margin."""
    w = Config.table.window
    right = max(x + cw for x, _, cw, _ in shown.values())
    bottom = max(y + ch for _, y, _, ch in shown.values())
    return (right + DESIGN_RIGHT_MARGIN if right > w["client_width"] else w["client_width"],
            bottom + DESIGN_BOTTOM_MARGIN if bottom > w["client_height"]
            else w["client_height"])


def caption_metrics(captions):
    """What the helper caption_metrics measures in the program's environment: the font of
    a label and the advance of each caption in it."""
    path = Config.caption_metrics
    require(path is not None and os.access(path, os.X_OK),
            "the caption measure %s is there (build the linux preset)" % describe(path))
    done = subprocess.run([path] + captions, env=program_env(), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    require_eq(done.returncode, 0, "exit code of %s" % os.path.basename(path))
    return json.loads(done.stdout.decode("utf-8"))


@scenario("layout/controls")
def layout_controls():
    def body(app):
        _, _, cw, ch = app.geometry()
        shown = shown_controls(app)
        for c in Config.table.controls:
            n = c["name"]
            acc = app.ctl[n]
            x, y, w, h = shown[n]
            check_eq((x, y), expected_place(c, shown), "%s place" % n)
            if c["width"] is not None and c["kind"] != "edit":
                check_eq("%s width %d" % (n, w), "%s width %d" % (n, c["width"]), "width")
                check_eq("%s height %d" % (n, h), "%s height %d" % (n, c["height"]), "height")
            elif c["width"] is not None:
                check_eq("%s width %d" % (n, w), "%s width %d" % (n, c["width"]), "width")
                check(h > 0, "%s height %d > 0" % (n, h))
            else:
                check(w > 0, "%s width %d > 0" % (n, w))
                check(h > 0, "%s height %d > 0" % (n, h))
            text_shown = text(acc) if c["kind"] == "edit" else name(acc)
            check_eq("%s %s" % (n, describe(text_shown)), "%s %s" % (n, describe(c["caption"])),
                     "caption")
            st = states(acc)
            check(Atspi.StateType.SHOWING in st, "%s is showing" % n)
            check(Atspi.StateType.ENABLED in st, "%s is enabled" % n)
        # The client area holds every control: it is the designed one, or grown by as much
        # as a control reaches past it.
        check_eq((cw, ch), expected_client_size(shown), "client area")
        for n, (x, y, w, h) in shown.items():
            check(x >= 0 and y >= 0 and x + w <= cw and y + h <= ch,
                  "%s (%d,%d %dx%d) inside the client area %dx%d" % (n, x, y, w, h, cw, ch))
        # No control covers another.
        names = list(shown)
        for i, n in enumerate(names):
            x, y, w, h = shown[n]
            for f in names[i + 1:]:
                fx, fy, fw, fh = shown[f]
                overlap = x < fx + fw and fx < x + w and y < fy + fh and fy < y + h
                check(not overlap, "%s (%d,%d %dx%d) and %s (%d,%d %dx%d) do not overlap"
                      % (n, x, y, w, h, f, fx, fy, fw, fh))
        # Every caption whole: each label at least as wide as its text in the font the
        # program has here, which must be the one the run asks for.
        labels = Config.table.labels
        fonts = caption_metrics([Config.table.by_name[n]["caption"] for n in labels])
        out("    font: %s %g pt (asked for %s), %d px" % (
            fonts["family"], fonts["point_size"], fonts["requested_family"],
            fonts["pixel_size"]))
        if Config.expect_font is not None:
            family, size = Config.expect_font
            check_eq((fonts["family"], fonts["point_size"]), (family, size),
                     "the labels' font (family, point size)")
        for n, measured in zip(labels, fonts["captions"]):
            x, y, w, h = shown[n]
            advance = measured["advance"]
            out("    %s %s: text %d px, label %d px, space %d px (x %d to the client area's "
                "right edge %d)" % (n, describe(measured["caption"]), advance, w, cw - x, x, cw))
            check(w >= advance, "%s (%d px) at least as wide as its text (%d px)"
                  % (n, w, advance))
        Config.session.check_drawn(app, shown)
        if Config.layout_shot:
            if check(Config.session.screenshot(Config.layout_shot, app.win),
                     "import wrote %s" % Config.layout_shot):
                out("    screenshot: " + Config.layout_shot)
    with_app(body)


@scenario("accessibility/edit_names")
def accessibility_edit_names():
    def body(app):
        for c in Config.table.controls:
            if c["kind"] == "edit":
                label = Config.table.by_name[c["label"]]
                check_eq("%s %s" % (c["name"], describe(name(app.ctl[c["name"]]))),
                         "%s %s" % (c["name"], describe(label["caption"])), "accessible name")
            elif c["kind"] == "button":
                check_eq("%s %s" % (c["name"], describe(name(app.ctl[c["name"]]))),
                         "%s %s" % (c["name"], describe(c["caption"])), "accessible name")
    with_app(body)


@scenario("startup/comes_up_active_with_focus_in_string_field")
def startup_comes_up_active():
    # Without any help from the driver: nobody has the keyboard before the start, and
    # the window takes it itself (on Wayland: weston gives it to the new window).
    Config.session.clear_keyboard()
    app = App(Config.app)
    try:
        require_started(app)
        require(app.wait_main_window(), "the main window shows")
        check_eventually(lambda: Config.session.has_keyboard(app.win), True,
                         "the keyboard's focus on the window")
        check_eventually(app.active, True, "the window is active")
        check_eventually(app.focus_name, "EdtStringEingabe", "focus")
        scr().type_text("ok")
        check_eventually(lambda: app.text("EdtStringEingabe"), "ok", "EdtStringEingabe")
        check_eq(app.close(), 0, "exit code")
    finally:
        app.end()


@scenario("startup/edits_empty")
def startup_edits_empty():
    def body(app):
        for c in Config.table.edits:
            check_eq("%s=%s" % (c, describe(app.text(c))), '%s=""' % c, "text")
    with_app(body)


@scenario("startup/typing_goes_to_string_field_without_click")
def startup_typing_without_click():
    def body(app):
        scr().type_text("Hallo")
        check_eventually(lambda: app.text("EdtStringEingabe"), "Hallo", "EdtStringEingabe")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), "5", "EdtStringZeichenZahl")
        check_eq(app.text("EdtWortSuche"), "", "EdtWortSuche")
        check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
    with_app(body)


# the length field

def length_row(row):
    typed = row_text(row)

    def body(app):
        check_eq(utf8_length(typed), row["bytes"], "UTF-8 length in the table")
        scr().type_text(typed)
        check_eventually(lambda: app.text("EdtStringEingabe"), typed, "EdtStringEingabe")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(row["bytes"]),
                         "EdtStringZeichenZahl")
    with_app(body)


def row_text(row):
    if "typed" in row:
        return row["typed"]
    units = row["typed_utf16"]
    text16 = b"".join(u.to_bytes(2, "little") for u in units)
    try:
        return text16.decode("utf-16-le")
    except UnicodeDecodeError:
        fail("row %s: UTF-16 %s is no text that X11 can type" % (row["label"], units))
        raise CaseAbort()


@scenario("length/typing_and_backspace_step_by_step")
def length_typing_and_backspace():
    def body(app):
        word = "abc"
        for i in range(len(word)):
            scr().type_text(word[i])
            check_eventually(lambda: app.text("EdtStringEingabe"), word[:i + 1],
                             "EdtStringEingabe")
            check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(i + 1),
                             "EdtStringZeichenZahl")
        for left in range(len(word) - 1, -1, -1):
            scr().press("BackSpace")
            check_eventually(lambda: app.text("EdtStringEingabe"), word[:left],
                             "EdtStringEingabe")
            check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(left),
                             "EdtStringZeichenZahl")
    with_app(body)


@scenario("length/typed_length_field_is_replaced_on_next_change")
def length_field_replaced():
    def body(app):
        type_string(app, "abc")
        click_into(app, "EdtStringZeichenZahl")
        scr().type_text("99")
        require_eventually(lambda: app.text("EdtStringZeichenZahl"), "399",
                           "EdtStringZeichenZahl")
        click_into(app, "EdtStringEingabe")
        scr().type_text("\u00E4")
        check_eventually(lambda: app.text("EdtStringEingabe"), "abc\u00E4", "EdtStringEingabe")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), "5", "EdtStringZeichenZahl")
    with_app(body)


class Clipboard:
    """The clipboard with the given text, for as long as this lives: on X11 xclip owns the
    CLIPBOARD selection, on Wayland wayland_clipboard.py offers the seat's selection."""

    def __init__(self, content):
        if Config.platform == "wayland":
            self.proc = subprocess.Popen(
                [sys.executable, os.path.join(HERE, "wayland_clipboard.py")],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=Config.log or
                subprocess.DEVNULL, env=program_env())
            self.proc.stdin.write(content.encode("utf-8"))
            self.proc.stdin.close()
            self.owned = self.wayland_offered(10.0)
            return
        before = scr().clipboard_owner()
        self.proc = subprocess.Popen(
            ["xclip", "-selection", "clipboard", "-quiet", "-i"], stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proc.stdin.write(content.encode("utf-8"))
        self.proc.stdin.close()
        self.owned = poll_until(
            lambda: scr().clipboard_owner() not in (X.NONE, before), 10.0)

    def wayland_offered(self, timeout):
        """Whether the compositor took the offer: the source says `offered`."""
        end = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        seen = b""
        while b"offered" not in seen.split(b"\n")[:-1]:  # whole lines only
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return False
            chunk = os.read(fd, 4096)
            if not chunk:
                return False
            seen += chunk
        return True

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(WAIT_S)
        if self.proc.stdout is not None:
            self.proc.stdout.close()


@scenario("length/paste_1mib")
def length_paste_1mib():
    def body(app):
        size = 1 << 20
        big = mixed_text_of_utf8_size(size)
        require_eq(utf8_length(big), size, "UTF-8 length of the text")
        require(len(big) < size, "characters and bytes differ")
        clip = Clipboard(big)
        try:
            require(clip.owned, "the clipboard holds the text")
            scr().chord(["Control_L"], "v")
            check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(size),
                             "EdtStringZeichenZahl", timeout=30.0)
        finally:
            clip.close()
        shown = app.text("EdtStringEingabe")
        check_eq(len(shown), len(big), "characters in EdtStringEingabe")
        check(shown == big, "EdtStringEingabe shows the pasted text")
        # One more character after the paste.
        scr().type_text("\u20AC")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(size + 3),
                         "EdtStringZeichenZahl", timeout=15.0)
    with_app(body)


# the search

def search_click_row(row):
    def body(app):
        check_eq(str(utf8_find(row["string"], row["word"])), row["expected"],
                 "the table's expected position")
        enter_inputs(app, row["string"], row["word"])
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), row["expected"], "EdtErgebnis")
        # The inputs stay as they were.
        check_eq(app.text("EdtStringEingabe"), row["string"], "EdtStringEingabe")
        check_eq(app.text("EdtWortSuche"), row["word"], "EdtWortSuche")
    with_app(body)


def search_key_row(row, key):
    def body(app):
        enter_inputs(app, row["string"], row["word"])
        tab_to(app, "Button1")
        scr().press(key)
        check_eventually(lambda: app.text("EdtErgebnis"), row["expected"], "EdtErgebnis")
        check_eq(app.focus_name(), "Button1", "focus")
    with_app(body)


@scenario("search/second_click_shows_the_same")
def search_second_click():
    def body(app):
        enter_inputs(app, "Wortsuche im String", "im")
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "11", "EdtErgebnis")
        click_button(app)
        # The second click must neither clear, append to, nor change the result; the Tab
        # after it proves the click was handled before the read.
        scr().press("Tab")
        require_eventually(app.focus_name, "EdtErgebnis", "focus")
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
    with_app(body)


@scenario("search/result_unchanged_until_next_click")
def search_result_unchanged():
    def body(app):
        enter_inputs(app, "Wortsuche im String", "im")
        click_button(app)
        require_eventually(lambda: app.text("EdtErgebnis"), "11", "EdtErgebnis")
        click_into(app, "EdtStringEingabe")
        scr().press("Home")
        scr().type_text("ab")
        require_eventually(lambda: app.text("EdtStringEingabe"), "abWortsuche im String",
                           "EdtStringEingabe")
        require_eventually(lambda: app.text("EdtStringZeichenZahl"), "21",
                           "EdtStringZeichenZahl")
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
        # The word changes too: still the old result.
        click_into(app, "EdtWortSuche")
        scr().type_text("x")
        require_eventually(lambda: app.text("EdtWortSuche"), "imx", "EdtWortSuche")
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "0", "EdtErgebnis")
    with_app(body)


@scenario("search/enter_on_button_does_not_search_on_press")
def search_enter_not_on_press():
    def body(app):
        enter_inputs(app, "banana", "an")
        tab_to(app, "Button1")
        scr().key_down("Return")
        try:
            # Tab moves on while Enter is held: by then the press was handled.
            scr().press("Tab")
            require_eventually(app.focus_name, "EdtErgebnis", "focus")
            check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
        finally:
            scr().key_up("Return")
        # A whole Enter on the button does search.
        tab_to(app, "Button1", backwards=True)
        scr().press("Return")
        check_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
    with_app(body)


@scenario("search/enter_pressed_in_edit_released_on_button_does_not_count")
def search_enter_released_on_button():
    def body(app):
        enter_inputs(app, "banana", "an")
        scr().key_down("Return")
        try:
            scr().press("Tab")
            require_eventually(app.focus_name, "Button1", "focus")
        finally:
            scr().key_up("Return")
        # Right moves on to the result field: by then the release was handled.
        scr().press("Right")
        require_eventually(app.focus_name, "EdtErgebnis", "focus")
        check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
        # The same inputs do give a result.
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
    with_app(body)


# focus and keys

def focus_cycle(backwards):
    def body(app):
        t = Config.table
        at = "EdtStringEingabe"
        # Twice round, so the wrap is crossed in both directions.
        for _ in range(2 * len(t.tab_order)):
            at = t.next_in_tab_order(at, -1 if backwards else 1)
            tab_to(app, at, backwards)
        # No Tab character ended up anywhere.
        for c in t.edits:
            check_eq("%s=%s" % (c, describe(app.text(c))), '%s=""' % c, "text")
    with_app(body)


scenario("focus/cycle/tab")(lambda: focus_cycle(False))
scenario("focus/cycle/shift_tab")(lambda: focus_cycle(True))


def tab_selects_all(target, backwards):
    def body(app):
        fill_all(app)
        t = app.text(target)
        require(t != "", "%s has text" % target)
        click_into(app, target)
        require_eventually(lambda: app.selection(target), caret_at_end(t),
                           "%s selection after the click" % target)
        # Step out the other way, then back in.
        src = Config.table.next_in_tab_order(target, 1 if backwards else -1)
        tab_to(app, src, not backwards)
        tab_to(app, target, backwards)
        check_eventually(lambda: app.selection(target), whole(t), "%s selection" % target)
        check_eq(app.text(target), t, target)
    with_app(body)


scenario("focus/tab_selects_all")(lambda edit: tab_selects_all(edit, False))
scenario("focus/shift_tab_selects_all")(lambda edit: tab_selects_all(edit, True))


@scenario("focus/click_does_not_select_all")
def click_does_not_select_all(target):
    def body(app):
        t = Config.table
        fill_all(app)
        s = app.text(target)
        require(s != "", "%s has text" % target)
        # Come in by Tab first (which selects), leave, then click back in.
        at = "Button1"
        while at != target:
            at = t.next_in_tab_order(at, 1)
            tab_to(app, at)
        tab_to(app, t.next_in_tab_order(target, 1))
        click_into(app, target)
        check_eq(app.selection(target), caret_at_end(s), "%s selection after the click" % target)
        # Whatever the click started is done once the Tab after it moved on.
        tab_to(app, t.next_in_tab_order(target, 1))
        check_eq(app.selection(target), caret_at_end(s), "%s selection after leaving" % target)
        check_eq(app.text(target), s, target)
    with_app(body)


@scenario("focus/label_click_keeps_focus")
def label_click_keeps_focus():
    def body(app):
        for label in Config.table.labels:
            e = extents(app.ctl[label])
            require(e is not None, "%s has extents" % label)
            require(app.click_at(*center(e)), "click on %s" % label)
            # The Tab after the click starts from wherever the focus is.
            scr().press("Tab")
            check_eventually(app.focus_name, "EdtStringZeichenZahl",
                             "focus after a click on %s and Tab" % label)
            scr().chord(["Shift_L"], "Tab")
            require_eventually(app.focus_name, "EdtStringEingabe", "focus after Shift+Tab")
    with_app(body)


@scenario("focus/button_default_look_follows_focus")
def button_default_follows_focus():
    def body(app):
        def default():
            return app.is_default("Button1")
        what = "Button1 STATE_IS_DEFAULT"
        check_eq(default(), False, what)
        type_string(app, "abc")
        tab_to(app, "EdtStringZeichenZahl")
        check_eventually(default, False, what)
        tab_to(app, "EdtWortSuche")
        check_eventually(default, False, what)
        tab_to(app, "Button1")
        check_eventually(default, True, what)
        tab_to(app, "EdtErgebnis")
        check_eventually(default, False, what)
        tab_to(app, "Button1", backwards=True)
        check_eventually(default, True, what)
        click_into(app, "EdtWortSuche")
        check_eventually(default, False, what)
        click_button(app)
        require_eventually(app.focus_name, "Button1", "focus after the click")
        check_eventually(default, True, what)
        click_into(app, "EdtStringEingabe")
        check_eventually(default, False, what)
    with_app(body)


@scenario("keys/enter_in_edit")
def enter_in_edit(target):
    """Enter in an edit: no character, no search, and the whole text selected after it."""
    def body(app):
        enter_inputs(app, "banana", "an")
        want_result = ""
        if target == "EdtErgebnis":
            # A result that a new search would change.
            click_button(app)
            require_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
            click_into(app, "EdtStringEingabe")
            scr().press("Home")
            scr().type_text("x")
            require_eventually(lambda: app.text("EdtStringZeichenZahl"), "7",
                               "EdtStringZeichenZahl")
            want_result = "2"
        if target == "EdtStringZeichenZahl":
            click_into(app, target)
            scr().type_text("1")
            require_eventually(lambda: app.text(target), "61", target)
        click_into(app, target)
        before = app.text(target)
        require(before != "", "%s has text" % target)
        require_eq(app.selection(target), caret_at_end(before), "%s selection" % target)
        scr().press("Return")
        check_eventually(lambda: app.selection(target), whole(before),
                         "%s selection after Enter" % target)
        check_eq(app.text(target), before, target)
        check_eq(app.text("EdtErgebnis"), want_result, "EdtErgebnis")
        check_eq(app.focus_name(), target, "focus")
        check(app.running(), "the program runs")
        if target != "EdtErgebnis":
            click_button(app)
            check_eventually(lambda: app.text("EdtErgebnis"), "2", "EdtErgebnis")
    with_app(body)


@scenario("keys/escape_in_edit")
def escape_in_edit(target):
    """Escape in an edit changes nothing and leaves the window open."""
    def body(app):
        fill_all(app)
        click_into(app, target)
        before = app.text(target)
        sel = app.selection(target)
        scr().press("Escape")
        # The Tab after Escape proves Escape was handled.
        scr().press("Tab")
        require_eventually(app.focus_name, Config.table.next_in_tab_order(target, 1), "focus")
        check(app.running(), "the program runs")
        check(Config.session.viewable(app.win), "the window is viewable")
        check_eq(app.text(target), before, target)
        check_eq(app.selection(target), sel, "%s selection" % target)
        check_eq(app.text("EdtErgebnis"), "11", "EdtErgebnis")
    with_app(body)


def arrow_row(row):
    """An arrow key on the button moves the focus along the tab order."""
    def body(app):
        enter_inputs(app, "banana", "an")
        tab_to(app, "Button1")
        scr().press(row["key"])
        check_eventually(app.focus_name, row["to"], "focus after %s" % row["key"])
        # An arrow is no click.
        check_eq(app.text("EdtErgebnis"), "", "EdtErgebnis")
        check_eventually(lambda: app.is_default("Button1"), False, "Button1 STATE_IS_DEFAULT")
    with_app(body)


@scenario("keys/no_control_character_reaches_an_edit")
def no_control_character():
    def body(app):
        t = Config.table
        type_string(app, "ab")
        at = "EdtStringEingabe"
        for _ in range(2 * len(t.tab_order)):
            scr().press("Return")
            scr().press("Escape")
            at = t.next_in_tab_order(at, 1)
            tab_to(app, at)
        for c in t.edits:
            check_eq("%s has control char %s" % (c, describe(has_control_char(app.text(c)))),
                     "%s has control char false" % c, "control characters")
        check_eq(app.text("EdtStringEingabe"), "ab", "EdtStringEingabe")
        check_eq(app.text("EdtStringZeichenZahl"), "2", "EdtStringZeichenZahl")
        check_eq(app.text("EdtWortSuche"), "", "EdtWortSuche")
        # Enter on the button searched for the empty word.
        check_eq(app.text("EdtErgebnis"), "0", "EdtErgebnis")
    with_app(body)


@scenario("window/minimize_and_restore_keeps_the_fields")
def minimize_and_restore():
    def body(app):
        type_string(app, "abc")
        session = Config.session
        require(session.minimize(app.win), "a click on the minimise button")
        check_eventually(lambda: session.viewable(app.win), False, "the window is shown")
        require(session.restore(app.win), "the window restored")
        check_eventually(lambda: session.viewable(app.win), True, "the window is shown")
        check_eq(app.text("EdtStringEingabe"), "abc", "EdtStringEingabe")
        check_eq(app.text("EdtStringZeichenZahl"), "3", "EdtStringZeichenZahl")
        check_eventually(app.active, True, "the window is active")
        check_eventually(app.focus_name, "EdtStringEingabe", "focus")
        # The keyboard works in it again.
        scr().type_text("d")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), "4", "EdtStringZeichenZahl")
    with_app(body)


@scenario("close/close_box_click_exit_code_0")
def close_box_click():
    def body(app):
        require(Config.session.click_close_box(app.win), "a click on the close box")
        check_eq(app.wait_exit(), 0, "exit code after a click on the close box")
    with_app(body)


@scenario("close/wm_close_exit_code_0")
def close_wm_delete():
    def body(app):
        type_string(app, "x")
        check_eq(app.close(), 0, "exit code after WM_DELETE_WINDOW")
    with_app(body)


# editing: the string and word fields worked by keyboard and mouse as a user would, each
# step read back through AT-SPI (text, caret offset, selection) and held to the state
# written by hand for it

STRING = "EdtStringEingabe"
WORD = "EdtWortSuche"


def edit_state(acc):
    """(text, caret offset, selection) of a field: the selection (start, end), or None
    when nothing is selected."""
    def read():
        t = Atspi.Text.get_text(acc, 0, -1)
        caret = Atspi.Text.get_caret_offset(acc)
        sel = None
        if Atspi.Text.get_n_selections(acc) > 0:
            r = Atspi.Text.get_selection(acc, 0)
            if r.start_offset != r.end_offset:
                sel = (min(r.start_offset, r.end_offset), max(r.start_offset, r.end_offset))
        return (t, caret, sel)
    return safe(read, (NO_ANSWER, -1, None))


def char_extents(app, field, offset):
    acc = app.ctl[field]
    r = safe(lambda: Atspi.Text.get_character_extents(acc, offset, Atspi.CoordType.SCREEN))
    require(r is not None and r.width > 0 and r.height > 0,
            "%s: character %d has extents (%s)" % (field, offset, describe(
                (r.x, r.y, r.width, r.height) if r is not None else None)))
    return r


# How far right of a character's left edge (as AT-SPI has it) a click goes that puts the
# caret before that character. Qt's line edit reports its characters 4 pixels left of
# where it draws them (it leaves out its text margin), so a click right on the edge would
# be nearer the edge before; 2 pixels in, the click is nearest to that edge both where the
# field reports its characters where they are drawn and in Qt's line edit, as long as the
# characters on both sides are wider than 4 pixels. The cases click between such ones.
EDGE_IN = 2


def boundary_point(app, field, offset):
    """The point of a field, in AT-SPI coordinates, where a click puts the caret at
    `offset` (before the character there)."""
    r = char_extents(app, field, offset)
    return (r.x + EDGE_IN, r.y + r.height // 2)


def char_point(app, field, offset):
    """The middle of the character at `offset` of a field, in AT-SPI coordinates (a
    double click there takes the word it is in: the cases pick characters wide enough
    that the middle is on the character also where it is drawn)."""
    r = char_extents(app, field, offset)
    return (r.x + r.width // 2, r.y + r.height // 2)


def screen_point(app, point):
    return Config.session.to_screen(app.win, *point)


class Step:
    """One step of an editing case: what it does, and the state of `field` after it
    (text, caret, selection or None). The length field must show the string field's UTF-8
    length after each step. `qt_line_edit` is what Qt's line edit shows instead, where it
    is wrong: the case takes it too, and says so."""

    def __init__(self, what, act, field, text, caret, sel=None, qt_line_edit=None):
        self.what, self.act, self.field = what, act, field
        self.want = (text, caret, sel)
        self.quirk = qt_line_edit


class Settle:
    """Waits until the program has taken in the input sent so far, so that a step that
    must change nothing is read after its input was handled: on X11 its answer to a
    _NET_WM_PING (see Screen.ping), on Wayland weston's passing the input on."""

    serial = 1 << 20

    def __init__(self, app):
        self.app = app
        if Config.platform != "wayland":
            scr().watch_pings(True)

    def __call__(self):
        if Config.platform == "wayland":
            Config.session.settle()
            return
        Settle.serial += 1
        require(scr().ping(self.app.win, Settle.serial), "the program answers a ping")

    def close(self):
        if Config.platform != "wayland":
            scr().watch_pings(False)


def run_steps(app, steps):
    settle = Settle(app)
    try:
        for step in steps:
            step.act(app)
            settle()
            check_step(app, step)
    finally:
        settle.close()


def check_step(app, step):
    what = "%s after %s (text, caret, selection)" % (step.field, step.what)
    if step.quirk is None:
        check_eventually(lambda: edit_state(app.ctl[step.field]), step.want, what)
    else:
        quirk, why = step.quirk
        seen = [None]

        def either():
            seen[0] = edit_state(app.ctl[step.field])
            return seen[0] in (step.want, quirk)
        if poll_until(either) and seen[0] == quirk:
            out("    %s: %s as Qt's line edit has it (%s), not %s"
                % (what, describe(quirk), why, describe(step.want)))
        elif seen[0] != step.want:
            check_eq(seen[0], step.want, what)
    if step.field == STRING:
        check_eventually(lambda: app.text("EdtStringZeichenZahl"),
                         str(utf8_length(step.want[0])), "EdtStringZeichenZahl after %s"
                         % step.what)


def typing(text):
    return lambda app: scr().type_text(text)


def key(name, times=1):
    def act(app):
        for _ in range(times):
            scr().press(name)
    return act


def chord(modifiers, name, times=1):
    def act(app):
        for _ in range(times):
            scr().chord(modifiers, name)
    return act


CTRL = ["Control_L"]
SHIFT = ["Shift_L"]
CTRL_SHIFT = ["Control_L", "Shift_L"]


def click_at_offset(field, offset, button=1):
    """A click of `button` (1 left, 2 middle, 3 right) that puts the caret of a field at
    `offset` (see boundary_point)."""
    def act(app):
        x, y = screen_point(app, boundary_point(app, field, offset))
        require(scr().clicks_at(x, y, 1, button), "a click of button %d at (%d, %d)"
                % (button, x, y))
    return act


def click_char(field, offset, count):
    """`count` quick clicks on the middle of a character of a field (see char_point)."""
    def act(app):
        x, y = screen_point(app, char_point(app, field, offset))
        require(scr().clicks_at(x, y, count), "%d clicks at (%d, %d)" % (count, x, y))
    return act


def drag_offsets(field, start, end):
    """A drag from where a click puts the caret at `start` to where it puts it at
    `end`."""
    def act(app):
        a = screen_point(app, boundary_point(app, field, start))
        b = screen_point(app, boundary_point(app, field, end))
        require(scr().drag(a, b), "drag from %s to %s" % (a, b))
    return act


def into(field):
    """A click into a field past its text (the caret goes to its end)."""
    return lambda app: click_into(app, field)


# Typed by the editing cases (and so on the keymap weston takes at its start).
GERMAN = "Grüße aus Köln"
UMLAUTS = " äöü ÄÖÜ ß"
E_ACUTE = "e\u0301"  # e and a combining acute accent: one character on screen, two code points
EMOJI = "\U0001F600"
SENTENCE = "Wortsuche im String"
PHRASE = "Grüße aus Köln ist gut"
EDITING_TYPED = GERMAN + UMLAUTS + E_ACUTE + "xy" + PHRASE + SENTENCE + "neues Wort"


@scenario("editing/typing_umlauts_marks_and_emoji")
def editing_typing():
    g = GERMAN + UMLAUTS
    n = len(g)
    steps = [
        Step("typing %s" % describe(GERMAN), typing(GERMAN), STRING, GERMAN, len(GERMAN)),
        Step("typing %s" % describe(UMLAUTS), typing(UMLAUTS), STRING, g, n),
        Step("Backspace over ß", key("BackSpace"), STRING, g[:-1], n - 1),
        Step("typing ß again", typing("ß"), STRING, g, n),
        # e with a combining accent: one Backspace takes the accent only, Left passes both
        # at once, and Delete takes both.
        Step("typing e and a combining acute", typing(E_ACUTE), STRING, g + E_ACUTE, n + 2),
        Step("Backspace after e and its accent", key("BackSpace"), STRING, g + "e", n + 1),
        Step("typing the accent again", typing("\u0301"), STRING, g + E_ACUTE, n + 2),
        Step("typing x", typing("x"), STRING, g + E_ACUTE + "x", n + 3),
        Step("Left over x", key("Left"), STRING, g + E_ACUTE + "x", n + 2),
        Step("Left over e and its accent", key("Left"), STRING, g + E_ACUTE + "x", n),
        Step("Delete of e and its accent", key("Delete"), STRING, g + "x", n),
        Step("End", key("End"), STRING, g + "x", n + 1),
        # An emoji is one code point, and two UTF-16 units, which Qt's AT-SPI offsets
        # count: the caret after it is one further on. One Backspace takes it whole.
        Step("typing an emoji", typing(EMOJI), STRING, g + "x" + EMOJI, n + 3),
        Step("typing y", typing("y"), STRING, g + "x" + EMOJI + "y", n + 4),
        Step("Left over y", key("Left"), STRING, g + "x" + EMOJI + "y", n + 3),
        Step("Backspace over the emoji", key("BackSpace"), STRING, g + "xy", n + 1),
        Step("Backspace over x", key("BackSpace"), STRING, g + "y", n),
        Step("Delete of y", key("Delete"), STRING, g, n),
    ]
    with_app(lambda app: run_steps(app, steps))


@scenario("editing/word_moves_home_end_and_shift_selections")
def editing_word_moves():
    p = PHRASE  # "Grüße aus Köln ist gut": words start at 0, 6, 10, 15 and 19
    end = len(p)
    steps = [
        Step("typing %s" % describe(p), typing(p), STRING, p, end),
        Step("Ctrl+Left", chord(CTRL, "Left"), STRING, p, 19),
        Step("Ctrl+Left", chord(CTRL, "Left"), STRING, p, 15),
        Step("Ctrl+Left twice", chord(CTRL, "Left", 2), STRING, p, 6),
        Step("Ctrl+Left", chord(CTRL, "Left"), STRING, p, 0),
        Step("Ctrl+Left at the start", chord(CTRL, "Left"), STRING, p, 0),
        Step("Ctrl+Right", chord(CTRL, "Right"), STRING, p, 6),
        Step("Ctrl+Right", chord(CTRL, "Right"), STRING, p, 10),
        Step("Ctrl+Right three times", chord(CTRL, "Right", 3), STRING, p, end),
        Step("Home", key("Home"), STRING, p, 0),
        Step("End", key("End"), STRING, p, end),
        Step("Shift+Home", chord(SHIFT, "Home"), STRING, p, 0, (0, end)),
        Step("End", key("End"), STRING, p, end),
        Step("Shift+Ctrl+Left", chord(CTRL_SHIFT, "Left"), STRING, p, 19, (19, end)),
        Step("Shift+Ctrl+Left", chord(CTRL_SHIFT, "Left"), STRING, p, 15, (15, end)),
        Step("Shift+Right", chord(SHIFT, "Right"), STRING, p, 16, (16, end)),
        Step("Left", key("Left"), STRING, p, 16),
        Step("Home", key("Home"), STRING, p, 0),
        Step("Shift+Ctrl+Right", chord(CTRL_SHIFT, "Right"), STRING, p, 6, (0, 6)),
        Step("Shift+End", chord(SHIFT, "End"), STRING, p, end, (0, end)),
        Step("typing over the selection", typing("ok"), STRING, "ok", 2),
    ]
    with_app(lambda app: run_steps(app, steps))


@scenario("editing/mouse_click_drag_double_and_triple_click")
def editing_mouse():
    s = SENTENCE  # "Wortsuche im String": "im" is 10 to 12, "String" 13 to 19
    end = len(s)
    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, end),
        Step("a click between h and e", click_at_offset(STRING, 8), STRING, s, 8),
        Step("a click between W and o", click_at_offset(STRING, 1), STRING, s, 1),
        Step("a drag from o to e", drag_offsets(STRING, 1, 8), STRING, s, 8, (1, 8)),
        Step("a drag from g back to r", drag_offsets(STRING, 18, 15), STRING, s, 15, (15, 18)),
        Step("a click between n and g", click_at_offset(STRING, 18), STRING, s, 18),
        Step("a double click on the m of im", click_char(STRING, 11, 2), STRING, s, 12,
             (10, 12)),
        Step("a double click on the n of String", click_char(STRING, 17, 2), STRING, s, end,
             (13, end)),
        Step("a double click on the h of Wortsuche", click_char(STRING, 7, 2), STRING, s, 9,
             (0, 9)),
        Step("a triple click on the n of String", click_char(STRING, 17, 3), STRING, s, end,
             (0, end)),
        Step("a click between W and o", click_at_offset(STRING, 1), STRING, s, 1),
        Step("Shift+End after the click", chord(SHIFT, "End"), STRING, s, end, (1, end)),
    ]
    with_app(lambda app: run_steps(app, steps))


def clipboard_holds(expected):
    """On X11: what the CLIPBOARD owner hands out (Wayland has no reading of it here; the
    paste that follows shows it)."""
    def act(app):
        if Config.platform != "wayland":
            check_eventually(lambda: scr().selection_text("clipboard"), expected,
                             "the clipboard's text")
    return act


def both(*acts):
    def act(app):
        for a in acts:
            a(app)
    return act


@scenario("editing/copy_cut_paste_undo_redo")
def editing_clipboard():
    s = SENTENCE
    end = len(s)
    rest = s[10:]  # "im String"
    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, end),
        Step("Shift+Ctrl+Left", chord(CTRL_SHIFT, "Left"), STRING, s, 13, (13, end)),
        Step("Ctrl+C", both(chord(CTRL, "c"), clipboard_holds("String")), STRING, s, 13,
             (13, end)),
        Step("a click into the word field", into(WORD), WORD, "", 0),
        Step("Ctrl+V in the word field", chord(CTRL, "v"), WORD, "String", 6),
        Step("Ctrl+V again", chord(CTRL, "v"), WORD, "StringString", 12),
        Step("Ctrl+Z in the word field", chord(CTRL, "z"), WORD, "String", 6),
        Step("a click into the string field", into(STRING), STRING, s, end),
        Step("Home, Shift+Ctrl+Right", both(key("Home"), chord(CTRL_SHIFT, "Right")), STRING,
             s, 10, (0, 10)),
        Step("Ctrl+X", both(chord(CTRL, "x"), clipboard_holds(s[:10])), STRING, rest, 0),
        Step("End, Ctrl+V", both(key("End"), chord(CTRL, "v")), STRING, rest + s[:10], end),
        Step("Ctrl+Z (the paste)", chord(CTRL, "z"), STRING, rest, len(rest)),
        # Undoing the cut brings the text back selected.
        Step("Ctrl+Z (the cut)", chord(CTRL, "z"), STRING, s, 10, (0, 10)),
        Step("Ctrl+Shift+Z (the cut again)", chord(CTRL_SHIFT, "z"), STRING, rest, 0,
             qt_line_edit=((rest, 10, None), "its caret where the cut text ended, past the "
                           "end of the text")),
        Step("End", key("End"), STRING, rest, len(rest)),
        # Redo is Ctrl+Shift+Z only on X11 and Wayland desktops: Ctrl+Y does nothing.
        Step("Ctrl+Y", chord(CTRL, "y"), STRING, rest, len(rest)),
        Step("Ctrl+Shift+Z (the paste again)", chord(CTRL_SHIFT, "z"), STRING, rest + s[:10],
             end),
        Step("Ctrl+Shift+Z with nothing left to redo", chord(CTRL_SHIFT, "z"), STRING,
             rest + s[:10], end),
        # What was typed in one go is one step of undo.
        Step("Ctrl+Z three times (the paste, the cut and the typing)", chord(CTRL, "z", 3),
             STRING, "", 0),
        Step("Ctrl+Z with nothing left to undo", chord(CTRL, "z"), STRING, "", 0),
        Step("the word field unchanged", lambda app: None, WORD, "String", 6),
    ]
    with_app(lambda app: run_steps(app, steps))


@scenario("editing/primary_selection_middle_click")
def editing_primary():
    s = SENTENCE
    words = "neues Wort"

    def primary_holds(expected):
        def act(app):
            check_eventually(lambda: scr().selection_text("primary"), expected,
                             "the primary selection's text")
        return act
    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, len(s)),
        Step("a click into the word field, typing %s" % describe(words),
             both(into(WORD), typing(words)), WORD, words, len(words)),
        Step("a double click on the u of neues", both(click_char(WORD, 2, 2),
                                                      primary_holds("neues")),
             WORD, words, 5, (0, 5)),
        # The middle click puts the selected word where it is clicked, and the caret after
        # it; the word field keeps its text.
        Step("a middle click between h and e", click_at_offset(STRING, 8, button=2), STRING,
             s[:8] + "neues" + s[8:], 13),
        Step("the word field unchanged", lambda app: None, WORD, words, 5),
    ]
    with_app(lambda app: run_steps(app, steps))


class AtspiEvents:
    """The events of the given kinds on the accessibility bus, as they come (libatspi
    hands them over while pump() runs its main loop): (kind, source, detail1, detail2,
    text of a text change). Made before the program starts, so that Qt knows from its
    start which events someone listens to."""

    def __init__(self, kinds):
        self.kinds, self.seen = kinds, []
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in kinds:
            self.listener.register(kind)

    def on_event(self, ev):
        data = ev.any_data if ev.type.startswith("object:text-changed") else None
        self.seen.append((ev.type, ev.source, ev.detail1, ev.detail2, data))

    def take(self, acc=None):
        """The events so far (those on `acc` only, without their source, if given);
        forgets all events."""
        pump()
        got, self.seen = self.seen, []
        if acc is None:
            return got
        return [e[:1] + e[2:] for e in got if e[1] == acc]

    def close(self):
        for kind in self.kinds:
            self.listener.deregister(kind)


def menu_items(menu):
    """The items of a popup menu: (accessible, label without mnemonic or shortcut)."""
    items = []
    for c in descendants(menu):
        if role(c) in (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM):
            items.append((c, name(c).split("\t")[0].replace("&", "")))
    return items


SELECT_ALL = ("Select All", "Alles auswählen")


@scenario("editing/context_menu_select_all")
def editing_context_menu():
    s = SENTENCE
    # Qt's popup menu is not among the children of the program's accessible application;
    # it tells that it shows, by an event.
    events = AtspiEvents(["object:state-changed:showing"])

    def shown_menus():
        return [e[1] for e in events.take() if e[2] == 1 and role(e[1]) == Atspi.Role.POPUP_MENU]

    def choose_select_all(app):
        events.take()
        # The right click opens the menu where it is clicked.
        click_at_offset(STRING, 8, button=3)(app)
        menus = []
        require(poll_until(lambda: menus.extend(shown_menus()) or menus),
                "a popup menu shows after the right click")
        menu = menus[-1]
        items = menu_items(menu)
        labels = [label for _, label in items]
        out("    context menu: %s" % ", ".join(describe(x) for x in labels))
        require(any(label in SELECT_ALL for label in labels),
                "the menu has %s" % " or ".join(describe(x) for x in SELECT_ALL))
        # Down from the top until the item is highlighted, by the keyboard only.
        lit = []
        for _ in range(len(items) + 1):
            before = list(lit)
            scr().press("Down")

            def moved():
                lit[:] = [label for acc, label in items
                          if has_state(acc, Atspi.StateType.FOCUSED)]
                return len(lit) == 1 and lit != before
            require(poll_until(moved), "one other menu item highlighted after Down (%s)"
                    % ", ".join(describe(x) for x in lit))
            if lit[0] in SELECT_ALL:
                break
        require(lit and lit[0] in SELECT_ALL, "Select All highlighted")
        scr().press("Return")
        check_eventually(lambda: has_state(menu, Atspi.StateType.SHOWING), False,
                         "the menu shows")

    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, len(s)),
        Step("Home", key("Home"), STRING, s, 0),
        Step("Select All from the context menu", choose_select_all, STRING, s, len(s),
             (0, len(s))),
        Step("typing x over it", typing("x"), STRING, "x", 1),
    ]
    try:
        with_app(lambda app: run_steps(app, steps))
    finally:
        events.close()


@scenario("editing/context_menu_in_the_desktops_language")
def editing_context_menu_language():
    # Qt's own texts come in the language of the desktop's locale.
    events = AtspiEvents(["object:state-changed:showing"])

    def german_menu(app):
        events.take()
        click_at_offset(STRING, 0, button=3)(app)
        menus = []
        require(poll_until(lambda: menus.extend(
            e[1] for e in events.take()
            if e[2] == 1 and role(e[1]) == Atspi.Role.POPUP_MENU) or menus),
            "a popup menu shows after the right click")
        labels = [label for _, label in menu_items(menus[-1])]
        out("    context menu: %s" % ", ".join(describe(x) for x in labels))
        check_eq(labels, ["Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren",
                          "Einfügen", "Löschen", "Alles auswählen"], "the menu's items")
        scr().press("Escape")
        check_eventually(lambda: has_state(menus[-1], Atspi.StateType.SHOWING), False,
                         "the menu shows")

    steps = [Step("typing abc", typing("abc"), STRING, "abc", 3),
             Step("the context menu in German", german_menu, STRING, "abc", 3)]
    try:
        with_app(lambda app: run_steps(app, steps),
                 {"LANG": "de_DE.UTF-8", "LANGUAGE": "de", "LC_ALL": "de_DE.UTF-8"})
    finally:
        events.close()


TEXT_EVENTS = ["object:text-changed:insert", "object:text-changed:delete",
               "object:text-caret-moved", "object:text-selection-changed"]


def replay(before, events):
    """The text that the insert and delete events make of `before`, and what did not fit
    (a delete of other text than the one there, an offset past the end)."""
    t, wrong = before, []
    for kind, offset, length, data in events:
        if kind == "object:text-changed:insert":
            if offset > len(t) or len(data) != length:
                wrong.append("insert %s at %d (length %d) into %s" % (
                    describe(data), offset, length, describe(t)))
            t = t[:offset] + data + t[offset:]
        elif kind == "object:text-changed:delete":
            if t[offset:offset + length] != data:
                wrong.append("delete %s at %d (length %d) from %s" % (
                    describe(data), offset, length, describe(t)))
            t = t[:offset] + t[offset + length:]
    return t, wrong


@scenario("editing/accessibility_events_of_typing_and_paste")
def editing_events():
    events = AtspiEvents(TEXT_EVENTS)

    def settle_events(app, acc, want, what):
        """Waits for the field's state `want`, then until the events stop coming."""
        require_eventually(lambda: edit_state(acc), want, "%s after %s" % (STRING, what))
        got = []
        last = -1
        end = time.monotonic() + WAIT_S
        while time.monotonic() < end:
            pump()
            got += events.take(acc)
            if len(got) == last and got:
                break
            last = len(got)
            time.sleep(0.2)
        return got

    def check_change(before, got, after, inserted, caret, what):
        kinds = [e[0] for e in got]
        out("    events after %s: %s" % (what, "; ".join(
            "%s %d %d %s" % (e[0].split(":", 1)[1], e[1], e[2], describe(e[3])) for e in got)))
        text_after, wrong = replay(before, [e for e in got if e[0].startswith(
            "object:text-changed")])
        check_eq(text_after, after, "the text that the text-changed events of %s make of %s"
                 % (what, describe(before)))
        check(not wrong, "the text-changed events of %s fit the text (%s)"
              % (what, "; ".join(wrong)))
        check(any(e[0] == "object:text-changed:insert" and inserted in e[3] for e in got),
              "a text-changed:insert event with %s after %s" % (describe(inserted), what))
        moves = [e[1] for e in got if e[0] == "object:text-caret-moved"]
        check(moves and moves[-1] == caret, "the last text-caret-moved after %s is at %d "
              "(%s)" % (what, caret, ", ".join(str(m) for m in moves)))
        return kinds

    def body(app):
        acc = app.ctl[STRING]
        pump()
        events.take(acc)
        scr().type_text("ab")
        got = settle_events(app, acc, ("ab", 2, None), "typing ab")
        check_change("", got, "ab", "b", 2, "typing ab")
        clip = Clipboard("xyz ä€")
        try:
            require(clip.owned, "the clipboard holds the text")
            scr().chord(CTRL, "v")
            got = settle_events(app, acc, ("abxyz ä€", 8, None), "Ctrl+V")
            check_change("ab", got, "abxyz ä€", "xyz ä€", 8, "Ctrl+V")
        finally:
            clip.close()
        scr().chord(SHIFT, "Left")
        got = settle_events(app, acc, ("abxyz ä€", 7, (7, 8)), "Shift+Left")
        check("object:text-selection-changed" in [e[0] for e in got],
              "a text-selection-changed event after Shift+Left (%s)"
              % ", ".join(e[0] for e in got))
        check(not any(e[0].startswith("object:text-changed") for e in got),
              "no text-changed event after Shift+Left")
    try:
        with_app(body)
    finally:
        events.close()


# the build without its form description

NOFORM_MESSAGE = ("Form resource TForm1 not found. For resourceless forms CreateNew "
                  "constructor must be used. See the global variable "
                  "RequireDerivedFormResource.")


class Prompt:
    def __init__(self, box, texts, ok, cancel):
        self.box, self.texts, self.ok, self.cancel = box, texts, ok, cancel


def find_prompt(app):
    acc = app.a11y or a11y_app(app.pid)
    if acc is None:
        return None
    app.a11y = acc
    for top in children(acc):
        if role(top) not in WINDOW_ROLES or not has_state(top, Atspi.StateType.SHOWING):
            continue
        ok = cancel = None
        texts = []
        for c in descendants(top):
            r = role(c)
            if r == Atspi.Role.PUSH_BUTTON and has_state(c, Atspi.StateType.SHOWING):
                n = name(c).replace("&", "")
                if n == "Fortfahren":
                    ok = c
                elif n == "Abbrechen":
                    cancel = c
            elif r in (Atspi.Role.LABEL, Atspi.Role.TEXT, Atspi.Role.STATIC):
                texts.append(name(c))
                t = text(c)
                if t != NO_ANSWER:
                    texts.append(t)
        if ok is not None and cancel is not None:
            texts.append(name(top))
            return Prompt(top, texts, ok, cancel)
    return None


def wait_prompt(app):
    found = [None]

    def seen():
        found[0] = find_prompt(app)
        return found[0] is not None or not app.running()
    poll_until(seen, START_WAIT_S)
    return found[0]


def no_main_window(app):
    caption = Config.table.caption
    titled = Config.session.shown_titled(caption)
    check_eq(len(titled), 0, "windows titled %s" % describe(caption))
    acc = app.a11y or a11y_app(app.pid)
    if acc is not None:
        named = [name(c) for c in children(acc) if name(c) == caption]
        check_eq(len(named), 0, "accessible windows named %s" % describe(caption))


def start_noform():
    app = App(Config.noform)
    require_started(app)
    prompt = wait_prompt(app)
    if prompt is None:
        fail("no prompt with the buttons Fortfahren and Abbrechen within %d ms%s"
             % (int(START_WAIT_S * 1000),
                "" if app.running() else " (exited with %s)" % app.proc.returncode))
        if app.running():
            dump_windows(app)
        app.kill()
        raise CaseAbort()
    return app, prompt


@scenario("noform/prompt_text_and_buttons")
def noform_prompt():
    app, prompt = start_noform()
    try:
        has = any(NOFORM_MESSAGE in t for t in prompt.texts)
        check_eq(describe(" | ".join(prompt.texts)) +
                 (" contains the message" if has else " lacks the message"),
                 describe(" | ".join(prompt.texts)) + " contains the message", "prompt text")
        check(has_state(prompt.ok, Atspi.StateType.VISIBLE), "Fortfahren is visible")
        check(has_state(prompt.cancel, Atspi.StateType.VISIBLE), "Abbrechen is visible")
        # No main window, anywhere.
        no_main_window(app)
    finally:
        app.kill()


def noform_press(button):
    app, prompt = start_noform()
    try:
        if button is not None:
            wins = [w for w in Config.session.windows_of(app.pid)
                    if Config.session.viewable(w)]
            require(len(wins) == 1, "one viewable window of the program (%d)" % len(wins))
            e = extents(getattr(prompt, button))
            require(e is not None, "the button has extents")
            require(app.click_at(*center(e), win=wins[0]), "click on the button")
            expected = 217 if button == "ok" else 0
        else:
            wins = [w for w in Config.session.windows_of(app.pid)
                    if Config.session.viewable(w)]
            require(len(wins) == 1, "one viewable window of the program (%d)" % len(wins))
            Config.session.activate(wins[0])
            focused = [None]

            def seen():
                for b in (prompt.ok, prompt.cancel):
                    if has_state(b, Atspi.StateType.FOCUSED):
                        focused[0] = b
                        return True
                Config.session.activate(wins[0])
                return False
            require(poll_until(seen), "one of the buttons has the focus")
            expected = 217 if focused[0] is prompt.ok else 0
            scr().press("space")
        check_eq(app.wait_exit(), expected, "exit code")
        no_main_window(app)
    finally:
        app.kill()


scenario("noform/click_fortfahren_exit_217")(lambda: noform_press("ok"))
scenario("noform/click_abbrechen_exit_0")(lambda: noform_press("cancel"))
scenario("noform/space_on_focused_button")(lambda: noform_press(None))


# the soak: a long seeded random sequence of what a user does, the window read back after
# every step


class Random:
    """splitmix64: the same numbers from the same seed (the Wine driver's soak uses it too)."""
    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def between(self, lo, hi):
        return lo + self.below(hi - lo + 1)

    def percent(self, p):
        return self.below(100) < p


def soak_seed():
    if Config.seed is not None:
        return Config.seed
    # Short enough to type again.
    return Random(time.time_ns() ^ (os.getpid() << 32)).next() % 10 ** 12


# Steps of the soak: about a minute here; on Wayland, where a step takes three times as
# long (settle()), half as many.
SOAK_STEPS = 6000
SOAK_STEPS_WAYLAND = 3000
# On Wayland, the time between two reads of the window that must agree after each step.
SOAK_STABLE_S = 0.01
SOAK_STEPS_SHOWN = 12
# What is typed: few enough distinct pieces that words are often found, of every UTF-8
# length, with a combining mark and U+FFFD itself. (X11 types code points: no lone
# surrogate halves here.)
SOAK_PIECES = ["a", "b", "n", " ", "W", "x", "\u00E4", "\u00DF", "\u0416", "\u20AC", "\u65E5",
               "\u0301", "\uFFFD", "\U0001F600", "\U0001D11E", "\U00010348", "an",
               "\u00E4\u20AC"]
# A focused field longer than this (in characters) is cleared instead of typed into.
SOAK_LONG_FIELD = 60
SOAK_ACTS = [("type", 22), ("backspace", 8), ("delete", 5), ("undo", 4), ("cut", 4),
             ("paste", 7), ("copy_to_word", 4), ("select", 5), ("move", 5), ("tab", 6),
             ("shift_tab", 4), ("click_field", 8), ("click_button", 6), ("space", 4),
             ("enter", 4)]
# Change the text of the focused edit.
SOAK_EDITING = {"type", "backspace", "delete", "undo", "cut", "paste", "copy_to_word", "space"}
SOAK_FIELDS = {"EdtStringEingabe": "string", "EdtStringZeichenZahl": "length",
               "EdtWortSuche": "word", "EdtErgebnis": "result"}


def soak_pick(rng):
    r = rng.below(sum(w for _, w in SOAK_ACTS))
    for act, w in SOAK_ACTS:
        if r < w:
            return act
        r -= w
    return "type"


def soak_text(rng, pieces):
    return "".join(SOAK_PIECES[rng.below(len(SOAK_PIECES))] for _ in range(pieces))


class SoakRun:
    """The window as last read back, and the clipboard the driver set."""

    def __init__(self, app, rng):
        self.app, self.rng, self.clip, self.serial = app, rng, None, 0
        self.settled = None

    def settle(self):
        """Waits until the program has taken in the input sent so far. X11: its answer to
        a _NET_WM_PING. Wayland has nothing of the kind to ask a client: once weston has
        passed the input on, the window must read back the same twice in a row,
        SOAK_STABLE_S apart."""
        if Config.platform != "wayland":
            self.serial += 1
            return scr().ping(self.app.win, self.serial)
        Config.session.settle()
        last = [self.read()]

        def stable():
            time.sleep(SOAK_STABLE_S)
            now = self.read()
            same = now == last[0]
            last[0] = now
            return same
        if not poll_until(stable) or not self.app.running():
            return False
        self.settled = last[0]
        return True

    def read(self):
        """The window read back (what settle() read last, if it read it)."""
        if self.settled is not None:
            seen, self.settled = self.settled, None
            return seen
        a = self.app
        return {"focus": a.focus_name(), "string": a.text("EdtStringEingabe"),
                "length": a.text("EdtStringZeichenZahl"), "word": a.text("EdtWortSuche"),
                "result": a.text("EdtErgebnis")}

    def set_clipboard(self, text):
        if self.clip is not None:
            self.clip.close()
        self.clip = Clipboard(text)
        require(self.clip.owned, "the clipboard holds the text")

    def close(self):
        if self.clip is not None:
            self.clip.close()
            self.clip = None

    def repeat(self, times, key, shift=False):
        for _ in range(times):
            if shift:
                scr().chord(["Shift_L"], key)
            else:
                scr().press(key)

    def select_some(self):
        key = ["Left", "Right", "Home", "End"][self.rng.below(4)]
        times = self.rng.between(1, 4) if key in ("Left", "Right") else 1
        self.repeat(times, key, shift=True)
        return "Shift+%s x%d" % (key, times)

    def click_along(self, target):
        """A click anywhere along an edit, so that the caret lands inside its text as well
        as after it; clear of the left edge, where a click right after one at the same spot
        goes."""
        e = extents(self.app.ctl[target])
        require(e is not None, "%s has extents" % target)
        x = e[0] + 16 + self.rng.below(max(1, e[2] - 20))
        require(self.app.click_at(x, e[1] + e[3] // 2), "click into %s" % target)
        return "click into %s at +%d" % (target, x - e[0])

    def act(self, act, seen):
        """Sends the input of one step; (what it did, whether it pressed the button)."""
        rng = self.rng
        at = " in " + seen["focus"]
        field = SOAK_FIELDS.get(seen["focus"])
        if act in ("type", "paste") and field and len(seen[field]) > SOAK_LONG_FIELD:
            # A long field is cleared, as a user would: selected to its start and deleted.
            scr().press("End")
            scr().chord(["Shift_L"], "Home")
            scr().press("Delete")
            return "End, Shift+Home, Delete" + at, False
        if act == "type":
            typed = soak_text(rng, rng.between(1, 4))
            scr().type_text(typed)
            # X11 types a space with the Space key, which presses a focused button.
            pressed = " " in typed and seen["focus"] == "Button1"
            return "type %s%s" % (describe(typed), at), pressed
        if act in ("backspace", "delete"):
            n = rng.between(1, 3)
            self.repeat(n, "BackSpace" if act == "backspace" else "Delete")
            return "%s x%d%s" % ("Backspace" if act == "backspace" else "Delete", n, at), False
        if act == "undo":
            scr().chord(["Control_L"], "z")
            return "Ctrl+Z" + at, False
        if act == "cut":
            what = "Ctrl+X" + at
            if rng.percent(70):
                what = self.select_some() + ", " + what
            scr().chord(["Control_L"], "x")
            return what, False
        if act == "paste":
            # The clipboard: a piece of the string field (so that words are found, the more
            # often in the word field), new text, or what the last cut left there.
            what = ""
            choice = rng.below(10)
            pieces = 8 if seen["focus"] == "EdtWortSuche" else 5
            if choice < pieces and seen["string"]:
                start = rng.below(len(seen["string"]))
                piece = seen["string"][start:start + rng.between(
                    1, min(6, len(seen["string"]) - start))]
                self.set_clipboard(piece)
                what = "clipboard %s, " % describe(piece)
            elif choice < pieces + 3:
                piece = soak_text(rng, rng.between(1, 5))
                self.set_clipboard(piece)
                what = "clipboard %s, " % describe(piece)
            # Over a part of the field, or over all of it (a new word, say).
            if rng.percent(40):
                scr().press("End")
                scr().chord(["Shift_L"], "Home")
                what += "End, Shift+Home"
            else:
                what += self.select_some()
            scr().chord(["Control_L"], "v")
            return what + ", Ctrl+V" + at, False
        if act == "copy_to_word":
            # A part of the string copied over the whole word, by the keyboard and the mouse.
            first = self.click_along("EdtStringEingabe")
            selected = self.select_some()
            scr().chord(["Control_L"], "c")
            second = self.click_along("EdtWortSuche")
            scr().press("End")
            scr().chord(["Shift_L"], "Home")
            scr().chord(["Control_L"], "v")
            what = "%s, %s, Ctrl+C, %s, End, Shift+Home, Ctrl+V" % (first, selected, second)
            return what, False
        if act == "select":
            return self.select_some() + at, False
        if act == "move":
            key = ["Left", "Right", "Home", "End"][rng.below(4)]
            scr().press(key)
            return key + at, False
        if act == "tab":
            scr().press("Tab")
            return "Tab" + at, False
        if act == "shift_tab":
            scr().chord(["Shift_L"], "Tab")
            return "Shift+Tab" + at, False
        if act == "click_field":
            target = Config.table.edits[rng.below(len(Config.table.edits))]
            return self.click_along(target), False
        if act == "click_button":
            click_button(self.app)
            return "click on Button1", True
        scr().press("space" if act == "space" else "Return")
        what = ("Space" if act == "space" else "Enter") + at
        return what, seen["focus"] == "Button1"


@scenario("soak/random_actions")
def soak_random_actions():
    seed = soak_seed()
    out("    soak: seed %d (again with --seed %d or WORTSUCHE_E2E_SEED=%d)" % (seed, seed, seed))

    def body(app):
        run = SoakRun(app, Random(seed))
        recent = []
        step = 0

        def give_up(why):
            fail("step %d of the soak with seed %d: %s" % (step, seed, why))
            out("    the last steps:")
            for line in recent:
                out("      " + line)
            raise CaseAbort()

        if Config.platform != "wayland":
            scr().watch_pings(True)
        try:
            require(run.settle(), "the program answers a ping")
            seen = run.read()
            # The length field shows the program's count from the string field's first
            # change on (it comes up empty, as every edit does), and after it was typed
            # into, again from the string field's next change.
            length_stale = True
            presses = found = 0
            start = time.monotonic()
            steps = SOAK_STEPS_WAYLAND if Config.platform == "wayland" else SOAK_STEPS
            for step in range(1, steps + 1):
                act = soak_pick(run.rng)
                what, pressed = run.act(act, seen)
                recent.append("%d: %s" % (step, what))
                del recent[:-SOAK_STEPS_SHOWN]
                if not run.settle():
                    give_up("the program did not get through its input within %d ms"
                            % int(WAIT_S * 1000) if app.running() else "the program ended")
                now = run.read()
                # The focus stays on the controls that take it.
                if now["focus"] not in Config.table.tab_order:
                    give_up("the focus is on " + now["focus"])
                # A step changes the text of the focused field only (and the program the
                # length and result fields). An arrow key on the button moves the focus to
                # a field, which the rest of the step then works in.
                edited = act in SOAK_EDITING

                def worked_in(c):
                    return edited and c in (seen["focus"], now["focus"])

                fields = ["EdtStringEingabe", "EdtWortSuche"] + ([] if pressed else
                                                                 ["EdtErgebnis"])
                for c in fields:
                    f = SOAK_FIELDS[c]
                    if now[f] != seen[f] and not worked_in(c):
                        give_up("%s changed from %s to %s, with the focus on %s, then %s"
                                % (c, describe(seen[f]), describe(now[f]), seen["focus"],
                                   now["focus"]))
                if has_control_char(now["string"]) or has_control_char(now["word"]):
                    give_up("a control character in %s or %s"
                            % (describe(now["string"]), describe(now["word"])))
                if now["string"] != seen["string"]:
                    length_stale = False
                if worked_in("EdtStringZeichenZahl"):
                    length_stale = True
                if not length_stale and now["length"] != str(utf8_length(now["string"])):
                    give_up("the length field shows %s for %s, whose UTF-8 length is %d"
                            % (describe(now["length"]), describe(now["string"]),
                               utf8_length(now["string"])))
                if pressed:
                    presses += 1
                    position = utf8_find(now["string"], now["word"])
                    found += position != 0
                    if now["result"] != str(position):
                        give_up("the result field shows %s for %s in %s, where it is at "
                                "byte %d" % (describe(now["result"]), describe(now["word"]),
                                             describe(now["string"]), position))
                seen = now
            out("    soak: %d steps in %d ms, %d presses of the button, %d of them with the "
                "word found" % (steps, int((time.monotonic() - start) * 1000), presses,
                                found))
        finally:
            run.close()
            if Config.platform != "wayland":
                scr().watch_pings(False)
    with_app(body)


def mixed_random_text(rng, size):
    """`size` UTF-8 bytes of random characters of every length: printable ASCII, and code
    points of 2, 3 and 4 bytes from all over their ranges (no controls, no surrogates)."""
    chars = []
    left = size
    while left > 0:
        n = rng.between(1, min(left, 4))
        if n == 1:
            c = rng.between(0x20, 0x7E)
        elif n == 2:
            c = rng.between(0xA0, 0x7FF)
        elif n == 3:
            c = rng.between(0x800, 0xFFFD - 0x800)
            if c >= 0xD800:
                c += 0x800  # past the surrogates
        else:
            c = rng.between(0x10000, 0x10FFFF)
        chars.append(chr(c))
        left -= n
    return "".join(chars)


@scenario("soak/paste_16mib_then_close")
def soak_paste_16mib_then_close():
    def body(app):
        size = 16 << 20
        seed = soak_seed()
        big = mixed_random_text(Random(seed), size)
        clip = Clipboard(big)
        try:
            require(clip.owned, "the clipboard holds the text")
            start = time.monotonic()
            scr().chord(["Control_L"], "v")
            counted = check_eventually(lambda: app.text("EdtStringZeichenZahl"), str(size),
                                       "EdtStringZeichenZahl", timeout=PASTE_16MIB_WAIT_S)
            out("    paste: seed %d, %d UTF-8 bytes in %d characters, length shown after %d ms"
                % (seed, size, len(big), int((time.monotonic() - start) * 1000)))
            if not counted:
                raise CaseAbort()
        finally:
            clip.close()
        # Qt hands the whole text to AT-SPI in one reply, which takes longer than the
        # usual timeout for so much of it.
        Atspi.set_timeout(120000, 15000)
        try:
            shown = app.text("EdtStringEingabe")
        finally:
            Atspi.set_timeout(5000, 15000)
        check_eq(len(shown), len(big), "characters in EdtStringEingabe")
        check(shown == big, "EdtStringEingabe shows the pasted text")
        start = time.monotonic()
        code = app.close(timeout=60.0)
        out("    close: exit after %d ms" % int((time.monotonic() - start) * 1000))
        check_eq(code, 0, "exit code")
    with_app(body)


# --- the suite from the table ---------------------------------------------------------


def not_on_here(entry):
    reason = (entry.get("not_on") or {}).get(Config.platform)
    return reason


def build_cases(table):
    """(name, body, reason) for every case of the table: body None with a reason means
    the case fails with that reason; not_on entries come back as (name, None, None)."""
    data = table.data
    rows = {
        "length": [("length/unicode/" + r["label"], r, (lambda r=r: length_row(r)))
                   for r in data.get("length", [])],
        "search": [],
        "keys": [("keys/arrow_on_button/" + r["label"], r, (lambda r=r: arrow_row(r)))
                 for r in data.get("arrows", [])],
    }
    for r in data.get("search", []):
        rows["search"].append(("search/click/" + r["label"], r,
                               (lambda r=r: search_click_row(r))))
    for key, trigger in (("space", "space"), ("Return", "enter")):
        for r in data.get("search", []):
            if r.get("keyboard"):
                rows["search"].append(("search/%s/%s" % (trigger, r["label"]), r,
                                       (lambda r=r, key=key: search_key_row(r, key))))
    cases = []
    skipped = []

    def add_rows(group):
        for case_name, r, body in rows.pop(group, []):
            reason = not_on_here(r)
            if reason:
                skipped.append((case_name, reason))
            else:
                cases.append((case_name, body, None))

    listed = set()
    for sc in data.get("scenarios", []):
        n = sc["name"]
        listed.add(n)
        add_rows(n.split("/")[0])
        impl = SCENARIOS.get(n)
        names = [n]
        if sc.get("each") == "edit":
            names = [n + "/" + e for e in table.edits]
        elif sc.get("each") is not None:
            names = []
            cases.append((n, None, "scenario %s: unknown expansion each=%s"
                          % (n, describe(sc["each"]))))
        for case_name in names:
            reason = not_on_here(sc)
            if reason:
                skipped.append((case_name, reason))
            elif impl is None:
                cases.append((case_name, None,
                              "scenario %s is in the table but has no implementation in "
                              "the Linux driver" % n))
            elif case_name != n:
                edit = case_name[len(n) + 1:]
                cases.append((case_name, (lambda impl=impl, edit=edit: impl(edit)), None))
            else:
                cases.append((case_name, impl, None))
    for group in list(rows):
        add_rows(group)
    for n in SCENARIOS:
        if n not in listed:
            cases.append((n, None, "scenario %s is implemented in the Linux driver but not "
                          "in the table" % n))
    return cases, skipped


class Alarm:
    def __init__(self, limit):
        self.limit = limit

    def __enter__(self):
        def on_alarm(signum, frame):
            raise CaseTimeout()
        self.old = signal.signal(signal.SIGALRM, on_alarm)
        signal.alarm(self.limit)
        return self

    def __exit__(self, *exc):
        signal.alarm(0)
        signal.signal(signal.SIGALRM, self.old)
        return False


def run_cases(cases, filters):
    passed = failed = 0
    for case_name, body, reason in cases:
        if filters and not any(f in case_name for f in filters):
            continue
        Running.name, Running.failures = case_name, 0
        start = time.monotonic()
        if body is None:
            fail(reason)
        else:
            limit = CASE_LIMITS_S.get(case_name, CASE_LIMIT_S)
            try:
                with Alarm(limit):
                    body()
            except CaseAbort:
                pass  # the failure that aborted the case has been recorded
            except CaseTimeout:
                fail("the case took longer than %d s" % limit)
            except Exception as e:  # noqa: BLE001 - a broken case must not end the run
                tb = traceback.extract_tb(e.__traceback__)
                where = ("line %d" % tb[-1].lineno) if tb else ""
                fail("exception %s: %s (%s)" % (type(e).__name__, e, where))
        ms = int((time.monotonic() - start) * 1000)
        ok = Running.failures == 0
        passed += ok
        failed += not ok
        out("[%s] %s (%d ms)" % ("  OK  " if ok else " FAIL ", case_name, ms))
        Running.name = "<no case>"
    if passed + failed == 0:
        out("no case matched the filter")
    out("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


def screenshot(path):
    """The window with a finished search, written to `path`; steps that do not show
    their result are reported and the picture is taken all the same."""
    Running.name = "screenshot"
    app = App(Config.app)
    try:
        require_started(app)
        require(app.wait_main_window(), "the main window shows")
        require(app.bring_to_front(), "the window takes the keyboard focus")
        check_eventually(app.focus_name, "EdtStringEingabe", "focus")
        scr().type_text("Wortsuche im String")
        check_eventually(lambda: app.text("EdtStringZeichenZahl"), "19", "length")
        click_into(app, "EdtWortSuche")
        scr().type_text("im")
        check_eventually(lambda: app.text("EdtWortSuche"), "im", "word")
        click_button(app)
        check_eventually(lambda: app.text("EdtErgebnis"), "11", "result")
        require(Config.session.screenshot(path, app.win), "import wrote %s" % path)
        check_eq(app.close(), 0, "exit code")
    except CaseAbort:
        pass
    finally:
        app.end()
    return 0 if Running.failures == 0 else 1


# What the scenarios type besides the table's rows and the soak's pieces (for the keymap
# that weston takes at its start).
TYPED_BY_SCENARIOS = ("Hallo ok abc 99 ab x 1 im Wortsuche im String d \u00E4\u20AC" +
                      EDITING_TYPED)


def typed_characters(table):
    """Every character that a case types."""
    texts = [TYPED_BY_SCENARIOS] + SOAK_PIECES
    for r in table.data.get("length", []):
        texts.append(r["typed"] if "typed" in r else b"".join(
            u.to_bytes(2, "little") for u in r["typed_utf16"]).decode("utf-16-le", "ignore"))
    for r in table.data.get("search", []):
        texts += [r["string"], r["word"]]
    return "".join(sorted({ch for t in texts for ch in t if ord(ch) >= 0x20}))


# A polite close must end the program within this.
CLOSE_LIMIT_S = 2.0


def polite_closes(count):
    """`count` starts of the program in a row, each closed as a user would once its window
    shows (X11: WM_DELETE_WINDOW, Wayland: a click on the title bar's close button); each
    must end with exit code 0 within CLOSE_LIMIT_S, or it hangs and is killed."""
    Running.name = "closes"
    session = Config.session
    caption = Config.table.caption
    closed = hangs = hangs_shown = unshown = 0
    codes = {}
    for i in range(count):
        app = App(Config.app)
        try:
            require_started(app)
            found = [None]

            def shown():
                wins = [w for w in session.windows_of(app.pid)
                        if session.title(w) == caption and session.viewable(w)]
                found[0] = wins[0] if wins else None
                return found[0] is not None or not app.running()
            poll_until(shown, START_WAIT_S)
            if found[0] is None or not session.request_close(found[0]):
                unshown += 1
                fail("start %d: no window to close%s" % (
                    i + 1, "" if app.running() else " (exited with %s)" % app.proc.returncode))
                continue
            code = app.wait_exit(CLOSE_LIMIT_S)
            if code is None:
                # A program that hangs after its window has gone, or one that did not take
                # the close request at all.
                hangs += 1
                shown = session.viewable(found[0])
                hangs_shown += shown
                fail("start %d: no exit within %g s of the close (the window %s): killed"
                     % (i + 1, CLOSE_LIMIT_S, "still shows" if shown else "is gone"))
                app.kill()
                continue
            closed += 1
            codes[code] = codes.get(code, 0) + 1
            if code != 0:
                fail("start %d: exit code %d after the close" % (i + 1, code))
        except CaseAbort:
            pass
        finally:
            app.kill()
    out("polite closes on %s: %d starts, %d closed, %d hangs (killed; %d with the window still "
        "shown), %d without a window; exit codes: %s"
        % ("x11" if session.platform == "linux" else session.platform, count, closed, hangs,
           hangs_shown, unshown,
           ", ".join("%d x%d" % kv for kv in sorted(codes.items())) or "none"))
    return 0 if Running.failures == 0 and closed == count else 1


def main(argv):
    p = argparse.ArgumentParser(description="End-to-end cases on the real window.")
    p.add_argument("--app", help="the program under test")
    p.add_argument("--noform", help="its build without the form description "
                   "(default: wortsuche_noform beside --app)")
    p.add_argument("--filter", action="append", default=[],
                   help="run the cases whose names contain TEXT (repeatable)")
    p.add_argument("--list", action="store_true", help="list the case names")
    p.add_argument("--cases", default=DEFAULT_CASES, help="the case table (JSON)")
    p.add_argument("--log", help="append the programs' output to this file")
    p.add_argument("--window-manager", action="store_true",
                   help="a window manager runs on the display, so windows have frames")
    p.add_argument("--screenshot", metavar="PNG",
                   help="only show a finished search and write the window's picture")
    p.add_argument("--seed", metavar="N",
                   help="the soak's seed (also WORTSUCHE_E2E_SEED); a new one by default")
    p.add_argument("--session", choices=["x11", "wayland"], default="x11",
                   help="the program as an X11 client of the display, or as a Wayland "
                   "client of the weston on it (WAYLAND_DISPLAY)")
    p.add_argument("--prepare-keymap", metavar="HOME",
                   help="only put every character the cases type on the X keymap, and a "
                   "layout with them in HOME/xkb, for a weston started after this")
    p.add_argument("--caption-metrics", metavar="PATH",
                   help="the helper that measures the captions (default: "
                   "e2e/linux/caption_metrics of the build tree of --app)")
    p.add_argument("--expect-font", metavar="FAMILY:POINTS",
                   help="the layout case: the font the labels must have")
    p.add_argument("--layout-screenshot", metavar="PNG",
                   help="the layout case: where it writes the window's picture")
    p.add_argument("--closes", metavar="N", type=int,
                   help="only start and politely close the program N times in a row")
    args = p.parse_args(argv)
    seed = args.seed if args.seed is not None else os.environ.get("WORTSUCHE_E2E_SEED")
    if seed is not None:
        if not seed.isdigit() or int(seed) >= 1 << 64:
            p.error("the seed must be a decimal number below 2**64, not %r" % seed)
        Config.seed = int(seed)
    # A closed pipe (`--list | head`) ends the listing quietly.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)

    table = Table(args.cases)
    if args.prepare_keymap:
        placed = weston_window.prepare_keymap(xdisplay.Display(), typed_characters(table),
                                              args.prepare_keymap)
        out("keymap: %d characters placed on keys of their own: %s"
            % (len(placed), describe(placed)))
        return 0
    Config.platform = "wayland" if args.session == "wayland" else "linux"
    cases, skipped = build_cases(table)
    if args.list:
        for case_name, _, _ in cases:
            out(case_name)
        return 0
    if not args.app:
        p.error("--app is required")
    Config.table = table
    Config.window_manager = args.window_manager
    Config.app = os.path.abspath(args.app)
    Config.noform = os.path.abspath(args.noform) if args.noform else os.path.join(
        os.path.dirname(Config.app), "wortsuche_noform")
    Config.log = open(args.log, "ab") if args.log else None
    Config.caption_metrics = os.path.abspath(args.caption_metrics or os.path.join(
        os.path.dirname(os.path.dirname(Config.app)), "e2e", "linux", "caption_metrics"))
    if args.expect_font:
        family, _, points = args.expect_font.rpartition(":")
        try:
            Config.expect_font = (family, float(points))
        except ValueError:
            p.error("--expect-font takes FAMILY:POINTS, not %r" % args.expect_font)
    Config.layout_shot = os.path.abspath(args.layout_screenshot) \
        if args.layout_screenshot else None
    Config.screen = Screen()
    if args.session == "wayland":
        Config.session = WaylandSession(Config.screen)
        Config.screen.fixed_keymap = True
    else:
        Config.session = X11Session(Config.screen)
    a11y_init()
    if args.closes is not None:
        return polite_closes(args.closes)
    if args.screenshot:
        return screenshot(args.screenshot)
    out("program: " + Config.app)
    out("without form: " + Config.noform + ("" if os.path.exists(Config.noform)
                                            else " (missing)"))
    for case_name, reason in skipped:
        if not args.filter or any(f in case_name for f in args.filter):
            out("[ n/a  ] %s (not on %s: %s)" % (case_name, Config.platform, reason))
    return run_cases(cases, args.filter)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
