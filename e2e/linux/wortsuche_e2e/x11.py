"""X11: the display, its windows, XTest input and the CLIPBOARD selection, for the driver and
the figures alike; and the program as an X11 client of that display (X11Session)."""

import os
import subprocess
import time

from Xlib import X, XK, Xatom
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from .checks import WAIT_S, describe, poll_until

__all__ = ["Clipboard", "Screen", "X11Session", "keysym_of_char", "poll_until"]


def keysym_of_char(ch):
    c = ord(ch)
    if 0x20 <= c <= 0x7E or 0xA0 <= c <= 0xFF:
        return c
    return 0x01000000 | c


class Screen:
    """The X display: its windows, and XTest input."""

    def __init__(self, window_manager=False):
        self.d = xdisplay.Display()
        # A window manager runs on the display: windows have frames.
        self.window_manager = window_manager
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
        if not self.window_manager:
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

    keysym_of_char = staticmethod(keysym_of_char)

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


class Clipboard:
    """xclip owning the CLIPBOARD selection with the given text (str, or UTF-8 bytes) for as
    long as this lives; `owned` tells whether it took the selection within `timeout`."""

    def __init__(self, screen, content, timeout=10.0):
        data = content.encode("utf-8") if isinstance(content, str) else content
        before = screen.clipboard_owner()
        self.proc = subprocess.Popen(
            ["xclip", "-selection", "clipboard", "-quiet", "-i"], stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proc.stdin.write(data)
        self.proc.stdin.close()
        self.owned = poll_until(
            lambda: screen.clipboard_owner() not in (X.NONE, before), timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            self.proc.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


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
