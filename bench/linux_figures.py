#!/usr/bin/python3
"""Figures of the Linux program against the bare Qt window and the Windows program under
Wine, measured side by side in one run: start-up, peak memory, and the time from a
keystroke to the updated length field with 1 MiB in the string field. A report, not a
test: it prints figures and ratios and passes or fails nothing.

    linux_figures.py --app PATH --bare PATH --exe PATH.exe [--runs N] [--keys K] [--no-wine]

Run it with Debian's /usr/bin/python3 (python3-xlib) on an X server of its own with no
window manager, and for the Windows program with WINEPREFIX set and a persistent
`wineserver -p` of that prefix running: scripts/figures-linux.sh does all of that.

How it measures, the same way for the three programs:
- Each run is a fresh process. The runs go in rounds; in each round every program takes
  its turn, the order rotating from round to round, so that a noisy neighbour on the
  machine slows all of them alike. One unmeasured warm-up run per program comes first.
- Start-up: from just before the fork and exec of the program (for Wine: of
  `wine PROGRAM.exe`) until its main window is mapped and holds the X input focus. There
  is no window manager, so this harness stands in for one: it gives the focus to the
  main window as soon as it sees it mapped (the bare window does not take the focus by
  itself; ours and Wine's do, and may get there first). Seen through X events on the root
  window and a query of the input focus every millisecond. A second figure waits on until
  the controls are drawn: the pixels of the button and the result field equal those of
  the settled window of the warm-up run.
- Peak memory: VmHWM from /proc/PID/status of the process that owns the window (for
  Wine the process running the .exe, not the wineserver), read just before closing it.
- Keystroke: xclip owns CLIPBOARD with the text, Ctrl+V goes in by XTest, and once the
  length field shows 1048576 one `a` is typed by XTest, K times per run. Each key goes
  right after a caret blink has been drawn in the string field: with 1 MiB in a Qt line
  edit every blink redraws the whole line, and a key that came in the middle of that
  would wait for it. The time runs from just before the key press is sent until the
  length field's pixels change, read by XGetImage of that field's area about every
  millisecond; then the field must settle on the pixels of the right number (taken in
  the warm-up run, whose last number is read back through the clipboard).
- CPU time: beside the start-up and the keystroke, the CPU time the process used in the
  same span (all its threads, /proc/PID/task/*/schedstat), which other load on the
  machine disturbs less.
- Without and with a D-Bus session: the start-up of both Qt programs once with no
  session bus (DBUS_SESSION_BUS_ADDRESS names a socket that does not exist, so libdbus
  neither finds nor autolaunches one) and once with a private session bus on which the
  accessibility bus is up (QT_LINUX_ACCESSIBILITY_ALWAYS_ON unset in both). All other
  runs have no session bus, so no accessibility bridge is up in them.

Ten rounds take about twelve minutes.
"""

import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib import error as xerror
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e", "linux"))

# The driver's X display, XTest input and CLIPBOARD owner.
from wortsuche_e2e.x11 import Clipboard, Screen, poll_until  # noqa: E402

CAPTION = "Wortsuche im String"
CLIENT_SIZE = (320, 206)
# Client-area rectangles (left, top, width, height) of the controls that are watched.
STRING_FIELD = (8, 24, 304, 23)
LENGTH_FIELD = (231, 72, 80, 23)
BUTTON = (8, 104, 176, 25)
RESULT_FIELD = (11, 168, 184, 23)

PASTE_BYTES = 1 << 20
START_LIMIT_S = 30.0
PASTE_LIMIT_S = 120.0
KEY_LIMIT_S = 30.0
CLOSE_LIMIT_S = 10.0
POLL_S = 0.001
SETTLE_S = 0.25  # the watched pixels stay the same this long: the program has settled
BLINK_LIMIT_S = 2.0  # a caret blinks within this (Qt's and Windows' default: every 0.5 s)

TARGETS = {"ours/bare": 1.15, "ours/wine": 0.5}


def ascii_text(size):
    line = "The quick brown fox jumps over the lazy dog 0123456789. "
    return (line * (size // len(line) + 1))[:size]


def mixed_text(size):
    """a, ä, € and U+1F600 over and over (10 UTF-8 bytes a round), `size` bytes in all."""
    group = "a\u00E4\u20AC\U0001F600"
    whole, left = divmod(size, len(group.encode("utf-8")))
    text = group * whole
    # The pattern goes on as far as whole characters fit.
    for ch in group:
        n = len(ch.encode("utf-8"))
        if n <= left:
            text += ch
            left -= n
    return text + "a" * left


class Failure(Exception):
    pass


# --- X11 --------------------------------------------------------------------------------


class FiguresScreen(Screen):
    """The driver's X display (e2e/linux/wortsuche_e2e/x11.py), watched as a window manager
    would: top-level windows as they are mapped, the input focus by top-level window, and
    the pixels of a window."""

    def __init__(self):
        super().__init__()
        self.atom["AT_SPI_BUS"] = self.d.intern_atom("AT_SPI_BUS")
        # Top-level windows coming and going, and the focus leaving the root.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.maps = []
        self.sync()

    def take_events(self):
        """Map events of top-level windows since the last call: [(window, time seen)]."""
        while self.d.pending_events():
            ev = self.d.next_event()
            if ev.type == X.MapNotify:
                self.maps.append((ev.window, time.monotonic()))
        maps, self.maps = self.maps, []
        return maps

    def wait_event(self, seconds):
        if not self.d.pending_events():
            select.select([self.d.fileno()], [], [], seconds)

    def top_level_of(self, win):
        """The child of the root that holds `win`, or None."""
        try:
            for _ in range(32):
                parent = win.query_tree().parent
                if parent is None or parent.id in (0, self.root.id):
                    return win
                win = parent
        except xerror.XError:
            pass
        return None

    def focus_top_level(self):
        f = self.d.get_input_focus().focus
        if isinstance(f, int) or f.id in (X.NONE, X.PointerRoot, self.root.id):
            return None
        top = self.top_level_of(f)
        return top.id if top is not None else None

    def give_focus(self, win):
        try:
            win.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
        except xerror.XError:
            pass

    def reset_focus(self):
        self.d.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        xtest.fake_input(self.d, X.MotionNotify, x=1, y=1)
        self.sync()

    def client_origin(self, win):
        """The client area's offset in the X window: 0 for Qt; Wine draws its own frame
        (left, right and bottom borders alike, the caption on top)."""
        g = win.get_geometry()
        border = (g.width - CLIENT_SIZE[0]) // 2
        return (border, g.height - CLIENT_SIZE[1] - border)

    def pixels(self, win, origin, rect):
        left, top, w, h = rect
        try:
            return win.get_image(origin[0] + left, origin[1] + top, w, h, X.ZPixmap,
                                 0xFFFFFFFF).data
        except xerror.XError:
            return None

    def key(self, name, down):
        """A key pressed or released, not yet sent (the caller flushes)."""
        self._key(self._keycode(name), down)

    def click(self, x, y):
        """A click at (x, y) of the screen, the pointer moved off the window after it."""
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        xtest.fake_input(self.d, X.MotionNotify, x=1, y=1)
        self.sync()

    def has_at_spi_property(self):
        try:
            return self.root.get_full_property(self.atom["AT_SPI_BUS"], X.AnyPropertyType) \
                is not None
        except xerror.XError:
            return False


# --- the programs -----------------------------------------------------------------------


class Program:
    def __init__(self, name, command, env):
        self.name = name
        self.command = command
        self.env = env
        # Pixels of the settled window, from the warm-up run.
        self.drawn_ref = None     # (button, result field)
        self.length_refs = None   # length field showing PASTE_BYTES, +1, ..., +K


class Run:
    """One fresh process of a program, from its start to its end."""

    def __init__(self, scr, program, env):
        self.scr = scr
        self.program = program
        scr.reset_focus()
        scr.take_events()
        self.t_exec = time.monotonic()
        self.proc = subprocess.Popen(program.command, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.win = None
        self.origin = (0, 0)
        self.pid = None
        self.cpu_at_shown = None

    def wait_shown(self):
        """Milliseconds from the exec to the main window mapped with the X input focus."""
        scr = self.scr
        end = self.t_exec + START_LIMIT_S
        given = False
        while True:
            for w, _ in scr.take_events():
                if self.win is None and scr.pid_of(w) == self.proc.pid and \
                        scr.title(w) == CAPTION:
                    self.win = w
            if self.win is not None:
                if scr.focus_top_level() == self.win.id:
                    t = time.monotonic()
                    break
                if not given:
                    # What a window manager would do for a window that was mapped.
                    scr.give_focus(self.win)
                    given = True
                    continue
            if self.proc.poll() is not None:
                raise Failure("ended with exit code %d before its window was shown"
                              % self.proc.returncode)
            if time.monotonic() > end:
                raise Failure("no main window with the focus within %.0f s" % START_LIMIT_S)
            scr.wait_event(POLL_S)
        self.pid = scr.pid_of(self.win)
        self.cpu_at_shown = self.cpu_ms()
        self.origin = scr.client_origin(self.win)
        return (t - self.t_exec) * 1000.0

    def cpu_ms(self):
        """CPU time the process has used so far, all its threads, user and kernel."""
        total = 0
        for task in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, task), encoding="ascii") as f:
                    total += int(f.read().split()[0])
            except OSError:
                pass
        return total / 1e6

    def pixels(self, rect):
        return self.scr.pixels(self.win, self.origin, rect)

    def wait_drawn(self):
        """Milliseconds from the exec until the button and the result field are drawn as in
        the settled window (None in the warm-up run, which takes the pixels)."""
        ref = self.program.drawn_ref
        if ref is None:
            return None
        got = poll_until(lambda: (self.pixels(BUTTON), self.pixels(RESULT_FIELD)) == ref,
                         START_LIMIT_S, 0.002)
        if not got:
            raise Failure("the window was not drawn as in the warm-up run")
        return (time.monotonic() - self.t_exec) * 1000.0

    def settled(self, rects, limit=10.0):
        """The pixels of `rects` once they stayed the same for SETTLE_S."""
        end = time.monotonic() + limit
        last = tuple(self.pixels(r) for r in rects)
        since = time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.01)
            now = tuple(self.pixels(r) for r in rects)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= SETTLE_S:
                return last
        raise Failure("the window did not settle")

    def take_drawn_ref(self):
        self.program.drawn_ref = self.settled([BUTTON, RESULT_FIELD])

    def peak_kib(self):
        with open("/proc/%d/status" % self.pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise Failure("no VmHWM for process %d" % self.pid)

    def process_name(self):
        try:
            with open("/proc/%d/comm" % self.pid, encoding="utf-8") as f:
                return f.read().strip()
        except OSError:
            return "?"

    def paste(self, data, warm_up, length=PASTE_BYTES):
        """Ctrl+V with xclip owning CLIPBOARD with `data` (`length` UTF-8 bytes); waits until
        the length field shows that length. Returns the milliseconds it took."""
        scr = self.scr
        before_field = self.settled([LENGTH_FIELD])[0]
        clip = Clipboard(scr, data)
        try:
            if not clip.owned:
                raise Failure("xclip did not take the CLIPBOARD selection")
            t0 = time.monotonic()
            scr.chord(["Control_L"], "v")
            if warm_up:
                # The first change of the field, then it must stay.
                if not poll_until(lambda: self.pixels(LENGTH_FIELD) != before_field,
                                  PASTE_LIMIT_S, 0.005):
                    raise Failure("the length field did not change after the paste")
                t = time.monotonic()
                self.settled([LENGTH_FIELD], PASTE_LIMIT_S)
            else:
                want = self.program.length_refs[0]
                if not poll_until(lambda: self.pixels(LENGTH_FIELD) == want,
                                  PASTE_LIMIT_S, 0.005):
                    raise Failure("the length field did not show %d after the paste"
                                  % length)
                t = time.monotonic()
        finally:
            clip.close()
        return (t - t0) * 1000.0

    def after_blink(self):
        """Waits until the caret's next blink has been drawn in the string field, so that
        the key that follows does not find the program in the middle of that repaint (with
        1 MiB in a Qt line edit, each blink redraws the whole line). False if none showed."""
        before = self.pixels(STRING_FIELD)
        return bool(poll_until(lambda: self.pixels(STRING_FIELD) != before, BLINK_LIMIT_S,
                               POLL_S))

    def keystrokes(self, count, warm_up, length=PASTE_BYTES):
        """Types `a` `count` times into a string field that holds `length` UTF-8 bytes: the
        milliseconds from each key press to the change of the length field, the CPU
        milliseconds the process used meanwhile, and how many keys went without a blink seen
        before them."""
        scr = self.scr
        times = []
        cpu = []
        unsynced = 0
        refs = [self.settled([LENGTH_FIELD])[0]]
        for i in range(count):
            before = self.settled([LENGTH_FIELD])[0]
            if not warm_up and before != self.program.length_refs[i]:
                raise Failure("the length field did not show %d before keystroke %d"
                              % (length + i, i + 1))
            if not self.after_blink():
                unsynced += 1
            cpu0 = self.cpu_ms()
            t0 = time.monotonic()
            scr.key("a", True)
            scr.key("a", False)
            scr.d.flush()
            polls = 0
            while True:
                now = self.pixels(LENGTH_FIELD)
                t = time.monotonic()
                if now != before:
                    break
                if t - t0 > KEY_LIMIT_S:
                    raise Failure("the length field did not change within %.0f s of keystroke %d"
                                  % (KEY_LIMIT_S, i + 1))
                # A look every millisecond, counted from the key press.
                polls += 1
                time.sleep(max(0.0, t0 + polls * POLL_S - time.monotonic()))
            times.append((t - t0) * 1000.0)
            cpu.append(self.cpu_ms() - cpu0)
            after = self.settled([LENGTH_FIELD])[0]
            if warm_up:
                refs.append(after)
            elif after != self.program.length_refs[i + 1]:
                raise Failure("the length field did not settle on %d after keystroke %d"
                              % (length + i + 1, i + 1))
        if warm_up:
            if len(set(refs)) != len(refs):
                raise Failure("the length field showed the same pixels for two lengths")
            self.program.length_refs = refs
        return times, cpu, unsynced

    def length_field_text(self):
        """The length field's text, copied to the clipboard by the program itself (warm-up
        only: it moves the focus)."""
        scr = self.scr
        at = scr.root.translate_coords(self.win, 0, 0)
        x = at.x + self.origin[0] + LENGTH_FIELD[0] + LENGTH_FIELD[2] // 2
        y = at.y + self.origin[1] + LENGTH_FIELD[1] + LENGTH_FIELD[3] // 2
        before = scr.clipboard_owner()
        scr.click(x, y)
        time.sleep(0.3)
        scr.press("Home")
        scr.chord(["Shift_L"], "End")
        time.sleep(0.1)
        scr.chord(["Control_L"], "c")
        poll_until(lambda: scr.clipboard_owner() != before, 5.0, 0.01)
        out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                             timeout=10)
        return out.stdout.decode("utf-8", "replace").strip()

    def close(self):
        """Asks the window to close; ends the process if it does not. Its exit code."""
        if self.proc.poll() is None and self.win is not None:
            self.scr.send_delete(self.win)
        try:
            return self.proc.wait(CLOSE_LIMIT_S)
        except subprocess.TimeoutExpired:
            pass
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(5)
                break
            except subprocess.TimeoutExpired:
                continue
        return None


# --- D-Bus ------------------------------------------------------------------------------


class SessionBus:
    """A private D-Bus session bus with the accessibility bus launched on it."""

    def __init__(self, env, workdir):
        self.env = dict(env)
        # Without a display the launcher leaves the root window's AT_SPI_BUS alone: the
        # runs without a bus must not find the accessibility bus that way.
        self.env.pop("DISPLAY", None)
        socket = os.path.join(workdir, "session-bus")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + socket], env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self.address = self.daemon.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

        if not poll_until(lambda: b"unix:" in self.call("org.a11y.Bus", "/org/a11y/bus",
                                                        "org.a11y.Bus.GetAddress"), 10.0, 0.05):
            self.close()
            raise RuntimeError("the accessibility bus did not come up")

    def call(self, dest, path, method, *args):
        """dbus-send's printed reply, empty on an error."""
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + dest, path,
                            method] + list(args), env=self.env, capture_output=True, timeout=10)
        return r.stdout if r.returncode == 0 else b""

    def a11y_enabled(self):
        reply = self.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                          "string:org.a11y.Status", "string:IsEnabled")
        return b"boolean true" in reply

    def has_client(self, pid):
        """Whether the process `pid` has a connection to this bus."""
        reply = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.ListNames").decode()
        for name in [w.strip('"') for w in reply.split() if w.startswith('":')]:
            owner = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name)
            if owner.split()[-1:] == [str(pid).encode()]:
                return True
        return False

    def close(self):
        for p in (self.launcher, self.daemon):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()


# --- the measurements --------------------------------------------------------------------


def start_run(scr, program, env, warm_up):
    """A fresh program up to its drawn window."""
    run = Run(scr, program, env)
    try:
        run.shown_ms = run.wait_shown()
        run.drawn_ms = run.wait_drawn()
        if warm_up:
            run.take_drawn_ref()
    except BaseException:
        run.close()
        raise
    return run


def finish(run):
    code = run.close()
    if code != 0:
        raise Failure("exit code %s after closing" % ("none (ended by a signal)"
                                                      if code is None else code))


def measure_start(scr, program, env, warm_up=False, check=None):
    run = start_run(scr, program, env, warm_up)
    try:
        run.settled([BUTTON, RESULT_FIELD])
        peak = run.peak_kib()
        seen = check(run) if check else None
        name = run.process_name()
    finally:
        finish(run)
    return {"start": run.shown_ms, "drawn": run.drawn_ms, "cpu": run.cpu_at_shown,
            "peak": peak, "checked": seen, "process": name, "same_pid": run.pid == run.proc.pid}


def measure_keys(scr, program, env, data, keys, warm_up=False):
    run = start_run(scr, program, env, warm_up)
    try:
        paste = run.paste(data, warm_up)
        times, cpu, unsynced = run.keystrokes(keys, warm_up)
        peak = run.peak_kib()
        if warm_up:
            text = run.length_field_text()
            want = str(PASTE_BYTES + keys)
            if text != want:
                raise Failure("the length field reads %r after the warm-up, not %s" % (text, want))
    finally:
        finish(run)
    return {"start": run.shown_ms, "drawn": run.drawn_ms, "cpu": run.cpu_at_shown,
            "peak": peak, "keys": times, "keys_cpu": cpu, "paste": paste, "unsynced": unsynced}


# --- the report ---------------------------------------------------------------------------


def summary(values):
    if not values:
        return None
    return (statistics.median(values), min(values), max(values), len(values))


def fmt(v, digits=1):
    return "-" if v is None else "%.*f" % (digits, v)


def table(title, notes, rows, digits=1, groups=("",), targets=False, extra=()):
    """Prints median, min, max and count of each row, then for each group (a suffix of the
    row names) the ratios of the median of ours against those of bare and wine, with the
    targets beside them if `targets`. Returns the medians by row name."""
    print(title)
    for note in notes:
        print("   " + note)
    print("   %-30s %10s %10s %10s %5s" % ("", "median", "min", "max", "n"))
    med = {}
    for label, values in rows:
        s = summary(values)
        if s is None:
            print("   %-30s %10s" % (label, "no data"))
            continue
        med[label] = s[0]
        print("   %-30s %10s %10s %10s %5d" % (label, fmt(s[0], digits), fmt(s[1], digits),
                                               fmt(s[2], digits), s[3]))
    pairs = [("ours" + g, other + g, "ratio ours/" + other + g,
              TARGETS["ours/" + other] if targets else None)
             for g in groups for other in ("bare", "wine")] + list(extra)
    for a, b, label, target in pairs:
        if med.get(a) is not None and med.get(b):
            line = "   %-30s %10.2f" % (label, med[a] / med[b])
            if target is not None:
                line += "    (target: at most %.2f)" % target
            print(line)
    print()
    return med


def report(args, names, data, notes):
    def rows(key, suffix=""):
        return [(n + suffix, data[n][key]) for n in names]

    table("1. Start-up [ms]: from the exec of the program (for Wine: of `wine wortsuche.exe`) "
          "until its main window is mapped and holds the X input focus",
          ["no window manager: the harness gives the window the focus as soon as it sees it "
           "mapped, as a window manager would;",
           "ours and Wine's take it themselves too, the bare window does not. %d starts each: "
           "the start-up runs and the keystroke runs" % len(data["ours"]["start"])],
          rows("start"), targets=True)
    table("1b. Start-up to the drawn window [ms]: from the exec until the button and the result "
          "field show the pixels of the settled window", [], rows("drawn"))
    table("1c. CPU time of the process until its window holds the focus [ms] (all threads, user "
          "and kernel, from /proc/PID/task/*/schedstat)",
          ["for Wine only the process of the .exe: the wineserver's and Wine's desktop "
           "process's share is not in it"], rows("cpu"))

    table("2. Peak memory [KiB]: VmHWM of the process that owns the window, read just before "
          "it is closed",
          ["process: " + "; ".join("%s %s" % (n, notes["process"].get(n, "?")) for n in names)],
          rows("peak_idle", " idle") + rows("peak_ascii", " 1 MiB ascii")
          + rows("peak_mixed", " 1 MiB mixed"), digits=0,
          groups=(" idle", " 1 MiB ascii", " 1 MiB mixed"))

    for kind, label in (("ascii", "1 MiB of ASCII"),
                        ("mixed", "1 MiB (UTF-8) of a, \u00E4, \u20AC, U+1F600")):
        pastes = ", ".join("%s %s ms" % (n, fmt(statistics.median(data[n]["paste_" + kind]), 0))
                           for n in names if data[n]["paste_" + kind])
        table("3%s. Keystroke with %s in the string field [ms]: from the XTest key press of `a` "
              "until the length field's pixels change" % ("a" if kind == "ascii" else "b", label),
              ["XGetImage of the length field about every millisecond; %d runs x %d keystrokes,"
               " each run a fresh process filled by a clipboard paste" % (args.runs, args.keys),
               "each key sent right after a caret blink was seen drawn in the string field "
               "(keys sent without one: %s)"
               % ", ".join("%s %d" % (n, data[n]["unsynced_" + kind]) for n in names),
               "for reference, Ctrl+V to the shown length: " + pastes],
              rows("keys_" + kind), digits=2, targets=True)
    table("3c. CPU time of the process from the key press to the changed length field [ms] (the "
          "same keystrokes; all threads, from schedstat)",
          ["less disturbed by other load on the machine than the times above; for Wine only the "
           "process of the .exe"],
          rows("cpu_ascii", " 1 MiB ascii") + rows("cpu_mixed", " 1 MiB mixed"), digits=2,
          groups=(" 1 MiB ascii", " 1 MiB mixed"))

    qt = [n for n in ("ours", "bare") if n in names]
    table("4. Start-up [ms] without and with a D-Bus session bus and the accessibility bus on it "
          "(QT_LINUX_ACCESSIBILITY_ALWAYS_ON unset)",
          ["without: DBUS_SESSION_BUS_ADDRESS names no socket, so nothing is found or "
           "autolaunched; with: a private session bus with at-spi-bus-launcher on it",
           "(%s); the start-up runs only, %d of each, the two kinds in turn"
           % (notes["bus"], args.runs),
           "ours must not be slower without the bus: its ratio no bus/with bus at most 1"],
          [(n + " no bus", data[n]["start_only"]) for n in qt]
          + [(n + " with bus", data[n]["start_bus"]) for n in qt], groups=(),
          extra=[(n + " no bus", n + " with bus", "ratio %s no bus/with bus" % n, None)
                 for n in qt]
          + [("ours" + g, "bare" + g, "ratio ours/bare" + g, None)
             for g in (" no bus", " with bus")])


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--app", required=True, help="the Linux program (build/linux/app/wortsuche)")
    ap.add_argument("--bare", required=True, help="the bare Qt window (bare_qt_window)")
    ap.add_argument("--exe", help="the Windows program, run as `wine EXE`")
    ap.add_argument("--wine", default="wine", help="the wine command (default: wine)")
    ap.add_argument("--no-wine", action="store_true", help="leave the Windows program out")
    ap.add_argument("--runs", type=int, default=10, help="rounds of measured runs (default 10)")
    ap.add_argument("--keys", type=int, default=5, help="keystrokes per run (default 5)")
    ap.add_argument("--verbose", action="store_true", help="a line per run on stderr")
    args = ap.parse_args(argv)
    if args.runs < 1 or args.keys < 1:
        ap.error("--runs and --keys must be at least 1")
    if not args.no_wine and not args.exe:
        ap.error("--exe is needed unless --no-wine is given")
    if "DISPLAY" not in os.environ:
        print("linux_figures: DISPLAY is not set", file=sys.stderr)
        return 2

    workdir = tempfile.mkdtemp(prefix="wortsuche-figures-")
    try:
        return measure_all(args, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def measure_all(args, workdir):
    scr = FiguresScreen()
    if scr.has_at_spi_property():
        print("linux_figures: the X root window names an accessibility bus (AT_SPI_BUS); "
              "use an X server of its own", file=sys.stderr)
        return 2
    runtime = os.path.join(workdir, "runtime")
    os.mkdir(runtime, 0o700)

    # The programs' environment: no session bus, no accessibility bridge asked for.
    drop = ("DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "WAYLAND_DISPLAY", "LC_ALL")
    base = {k: v for k, v in os.environ.items() if not k.startswith("QT_") and k not in drop}
    base["XDG_RUNTIME_DIR"] = runtime
    base["LANG"] = "C.UTF-8"
    no_bus = dict(base)
    no_bus["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(workdir, "no-bus")

    ours = Program("ours", [os.path.abspath(args.app)], no_bus)
    bare = Program("bare", [os.path.abspath(args.bare)], no_bus)
    programs = [ours, bare]
    if not args.no_wine:
        programs.append(Program("wine", [args.wine, os.path.abspath(args.exe)], no_bus))
    names = [p.name for p in programs]
    mixed = mixed_text(PASTE_BYTES)
    texts = {"ascii": ascii_text(PASTE_BYTES).encode("utf-8"), "mixed": mixed.encode("utf-8")}

    print("Figures of the Linux program (ours) against the bare Qt window (bare) and the "
          "Windows program under Wine (wine), measured side by side in one run")
    for p in programs:
        print("   %s: %s" % (p.name, " ".join(p.command)))
    if not args.no_wine:
        print("   Wine: WINEPREFIX=%s, with a persistent wineserver"
              % os.environ.get("WINEPREFIX", "~/.wine"))
    print("   X server: DISPLAY=%s, no window manager; %d rounds, the programs' order rotating "
          "from round to round, each run a fresh process, after one warm-up of each"
          % (os.environ["DISPLAY"], args.runs))
    print("   1 MiB texts: ascii %d characters; mixed (a, \u00E4, \u20AC, U+1F600) %d "
          "characters; both %d UTF-8 bytes" % (PASTE_BYTES, len(mixed), PASTE_BYTES))
    print("   medians of all samples, min and max beside them; the targets are for reading, "
          "nothing passes or fails on them")
    if args.runs < 10:
        print("   only %d rounds: too few for medians to go by" % args.runs)
    sys.stdout.flush()

    keys = ("start", "drawn", "cpu", "start_only", "start_bus", "peak_idle", "peak_ascii",
            "peak_mixed", "keys_ascii", "keys_mixed", "cpu_ascii", "cpu_mixed", "paste_ascii",
            "paste_mixed")
    data = {n: {k: [] for k in keys} for n in names}
    for n in names:
        data[n]["unsynced_ascii"] = data[n]["unsynced_mixed"] = 0
    notes = {"process": {}, "bus": "?"}
    failures = []

    def attempt(what, program, f):
        try:
            return f()
        except Failure as e:
            failures.append("%s %s: %s" % (program.name, what, e))
            print("   [%s %s failed: %s]" % (program.name, what, e), file=sys.stderr, flush=True)
            return None

    bus = SessionBus(base, workdir)
    try:
        with_bus = dict(base)
        with_bus["DBUS_SESSION_BUS_ADDRESS"] = bus.address

        # Warm-up: caches filled, Wine's desktop process up, the reference pixels taken.
        for p in programs:
            r = attempt("warm-up", p, lambda: measure_start(scr, p, p.env, warm_up=True))
            if r is not None:
                notes["process"][p.name] = "%s (the window's _NET_WM_PID %s the pid exec'd)" % (
                    r["process"], "is" if r["same_pid"] else "is not")
                r = attempt("keystroke warm-up", p, lambda: measure_keys(
                    scr, p, p.env, texts["mixed"], args.keys, warm_up=True))
            if r is None:
                print("linux_figures: the warm-up of %s failed; no figures" % p.name,
                      file=sys.stderr)
                return 1
        connected = {}
        for p in programs[:2]:
            r = attempt("warm-up with a session bus", p, lambda: measure_start(
                scr, p, with_bus, check=lambda run: bus.has_client(run.pid)))
            connected[p.name] = r is not None and r["checked"]
        notes["bus"] = "connected to it: %s; accessibility enabled on it: %s" % (
            ", ".join("%s %s" % (n, "yes" if c else "no") for n, c in connected.items()),
            "yes" if bus.a11y_enabled() else "no")

        for rnd in range(args.runs):
            shift = rnd % len(programs)
            for p in programs[shift:] + programs[:shift]:
                d = data[p.name]
                envs = [("start_only", p.env)]
                if p.name in ("ours", "bare"):
                    envs.append(("start_bus", with_bus))
                    if rnd % 2:
                        envs.reverse()
                for key, env in envs:
                    r = attempt("start-up run %d (%s)" % (rnd + 1, key), p,
                                lambda: measure_start(scr, p, env))
                    if r:
                        d[key].append(r["start"])
                        if key == "start_only":
                            for k in ("start", "drawn", "cpu"):
                                d[k].append(r[k])
                            d["peak_idle"].append(r["peak"])
                for kind in ("ascii", "mixed"):
                    r = attempt("%s keystroke run %d" % (kind, rnd + 1), p,
                                lambda: measure_keys(scr, p, p.env, texts[kind], args.keys))
                    if r:
                        for k in ("start", "drawn", "cpu"):
                            d[k].append(r[k])
                        d["keys_" + kind].extend(r["keys"])
                        d["cpu_" + kind].extend(r["keys_cpu"])
                        d["peak_" + kind].append(r["peak"])
                        d["paste_" + kind].append(r["paste"])
                        d["unsynced_" + kind] += r["unsynced"]
                        if args.verbose:
                            print("   round %d %s %s: start %.1f ms, keys %s ms, paste %.0f ms"
                                  % (rnd + 1, p.name, kind, r["start"],
                                     " ".join("%.1f" % t for t in r["keys"]), r["paste"]),
                                  file=sys.stderr, flush=True)
            print("   round %d of %d done" % (rnd + 1, args.runs), file=sys.stderr, flush=True)
    finally:
        bus.close()

    print()
    report(args, names, data, notes)
    if failures:
        print("%d runs failed and are left out:" % len(failures))
        for f in failures:
            print("   " + f)
        return 1
    print("all runs completed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
