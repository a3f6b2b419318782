"""The program as a Wayland client of weston: what differs from X11 (X11Session) in finding,
working and closing its window."""

import subprocess
import time

from ..app import Config, scr
from ..atspi import extents
from ..checks import WAIT_S, check, check_eq, describe
from . import wayland_clipboard, weston_window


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
