"""Wayland windows under a weston compositor whose X11 backend runs inside an X server:
where weston shows each toplevel, its client area, the buttons of the title bar that the
client draws itself, clicks on them through XTest, and the keymap that weston takes from
the X server at its start.

    weston_window.py find --title TITLE [--pid PID] [--timeout S] [--screen]
    weston_window.py close --title TITLE [--pid PID] [--timeout S]

`find` prints the client area of the toplevel as `x y w h` in weston's output (logical
pixels; with --screen in pixels of the X screen weston's window is on). `close` clicks the
close button of its title bar, as a user would. Both wait up to --timeout seconds (default
10) for a toplevel with that title (and process id). Exit code 0 when done, 1 when there
is no such window, 2 when the environment is wrong. They need DISPLAY (the X server weston
runs in), WAYLAND_DISPLAY and XDG_RUNTIME_DIR, and a weston with its debug protocol on
(`--debug`, as scripts/lib/weston-env.sh starts it): `weston-debug scene-graph` tells where
each window is.

What weston reports of a window: the place of its surface, with the title bar and border
that Qt draws around the client area (client-side decorations), and the region the client
declared opaque. Qt declares its client area opaque, but not its decorations, whose corners
are round and translucent: that region is the client area. The driver's layout case holds
it to the pixels, where the widgets are drawn.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import time

from Xlib import X, Xatom  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib import error as xerror  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from ..x11 import keysym_of_char

POLL_S = 0.02
# The name of the layout of our own that prepare_keymap writes.
KEYMAP_LAYOUT = "wortsuche"

Rect = collections.namedtuple("Rect", "x y w h")


class WestonError(RuntimeError):
    """The compositor cannot be reached or read."""


# --- the scene graph ---------------------------------------------------------------------

Toplevel = collections.namedtuple("Toplevel", "view pid title app_id surface client")
Output = collections.namedtuple("Output", "x y w h scale")

VIEW = re.compile(r"^\tView \d+ \(role (?P<role>[^,]*), PID (?P<pid>\d+), surface ID \d+, "
                  r"(?P<label>.*), (?P<view>0x[0-9a-f]+)\):$")
TOPLEVEL = re.compile(r"^top-level window(?: '(?P<title>.*)')?(?: of (?P<app_id>.*))?$")
BOX = re.compile(r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


def box(text):
    m = BOX.search(text)
    if m is None:
        return None
    x1, y1, x2, y2 = (int(v) for v in m.groups())
    return Rect(x1, y1, x2 - x1, y2 - y1)


def parse_scene(text):
    """(outputs, toplevels) of `weston-debug scene-graph`'s text; the toplevels top-most
    first, as weston stacks them."""
    outputs, toplevels = [], []
    output = view = None
    for line in text.splitlines():
        if line.startswith("Output "):
            output = {}
            outputs.append(output)
            view = None
            continue
        if line.startswith("Layer "):
            output = None
            continue
        if output is not None:
            if line.startswith("\tposition:"):
                output["box"] = box(line)
            elif line.startswith("\tscale:"):
                output["scale"] = int(line.split(":", 1)[1])
            continue
        m = VIEW.match(line)
        if m:
            view = None
            t = TOPLEVEL.match(m.group("label")) if m.group("role") == "xdg_toplevel" else None
            if t is not None:
                view = {"view": m.group("view"), "pid": int(m.group("pid")),
                        "title": t.group("title"), "app_id": t.group("app_id"),
                        "surface": None, "client": None}
                toplevels.append(view)
            continue
        if view is None or not line.startswith("\t\t"):
            continue
        if line.startswith("\t\tposition:"):
            view["surface"] = box(line)
        elif line.startswith("\t\t[opaque:"):
            view["client"] = box(line)
    result = []
    for o in outputs:
        b = o.get("box")
        if b is not None:
            result.append(Output(b.x, b.y, b.w, b.h, o.get("scale", 1)))
    return result, [Toplevel(**v) for v in toplevels if v["surface"] is not None]


def cursor_box(text):
    """Where weston shows the pointer's image, from the scene graph's text; None if it
    shows none."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("\tView ") and "role wl_pointer-cursor" in line:
            for follow in lines[i + 1:i + 3]:
                if follow.startswith("\t\tposition:"):
                    return box(follow)
    return None


def overlaps(a, b):
    return a.x < b.x + b.w and b.x < a.x + a.w and a.y < b.y + b.h and b.y < a.y + a.h


def scene_graph_text():
    try:
        done = subprocess.run(["weston-debug", "scene-graph"], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise WestonError("weston-debug scene-graph: %s" % e)
    text = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0 or "Output " not in text:
        raise WestonError("weston-debug scene-graph gave no scene (exit code %d): %s (weston "
                          "must run with --debug, as scripts/lib/weston-env.sh starts it)"
                          % (done.returncode, done.stderr.decode("utf-8", "replace").strip()))
    return text


# --- pixels --------------------------------------------------------------------------------


class Image:
    """Pixels of an X window, 32 bits each (blue, green, red, unused)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def rgb(self, x, y):
        i = (y * self.width + x) * 4
        d = self.data
        return (d[i + 2], d[i + 1], d[i])

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height


def luminance(c):
    return (299 * c[0] + 587 * c[1] + 114 * c[2]) // 1000


def most_common(image, rect, step=2):
    count = collections.Counter()
    for y in range(rect.y, rect.y + rect.h, step):
        for x in range(rect.x, rect.x + rect.w, step):
            if image.inside(x, y):
                count[image.rgb(x, y)] += 1
    return count.most_common(1)[0][0] if count else None


def glyph_columns(image, strip, background, threshold=40):
    """Runs (first, last) of the columns of `strip` (device pixels) that hold pixels far
    from the background, left to right: the glyphs drawn on a title bar."""
    runs, start = [], None
    base = luminance(background)
    for x in range(strip.x, strip.x + strip.w):
        ink = any(abs(luminance(image.rgb(x, y)) - base) > threshold
                  for y in range(strip.y, strip.y + strip.h) if image.inside(x, y))
        if ink and start is None:
            start = x
        elif not ink and start is not None:
            runs.append((start, x - 1))
            start = None
    if start is not None:
        runs.append((start, strip.x + strip.w - 1))
    return runs


def merge_runs(runs, gap):
    merged = []
    for first, last in runs:
        if merged and first - merged[-1][1] <= gap:
            merged[-1] = (merged[-1][0], last)
        else:
            merged.append((first, last))
    return merged


def edges_missing(image, rect, background, outside):
    """Which of the left, right and bottom edges of `rect` (pixels of `image`) are not drawn
    as a widget's frame: at a quarter, half and three quarters of each, the pixel on the edge
    differs from the background, and the one `outside` pixels beyond it is background."""
    base = luminance(background)

    def ink(x, y):
        return image.inside(x, y) and abs(luminance(image.rgb(x, y)) - base) > 10

    def clear(x, y):
        return image.inside(x, y) and abs(luminance(image.rgb(x, y)) - base) <= 6

    left, right = rect.x, rect.x + rect.w - 1
    bottom = rect.y + rect.h - 1
    missing = []
    for edge, points in (
            ("left", [((left, rect.y + rect.h * k // 4), (-outside, 0)) for k in (1, 2, 3)]),
            ("right", [((right, rect.y + rect.h * k // 4), (outside, 0)) for k in (1, 2, 3)]),
            ("bottom", [((rect.x + rect.w * k // 4, bottom), (0, outside)) for k in (1, 2, 3)])):
        if not all(ink(x, y) and clear(x + dx, y + dy) for (x, y), (dx, dy) in points):
            missing.append(edge)
    return missing


# --- the compositor -----------------------------------------------------------------------


class Weston:
    """The weston whose X11 backend window is on the X display `d` (python-xlib)."""

    def __init__(self, d=None):
        self.d = d if d is not None else xdisplay.Display()
        self.root = self.d.screen().root
        self.window = self.find_x_window()
        if self.window is None:
            raise WestonError("no weston window on display %s" % self.d.get_display_name())
        outputs, _ = parse_scene(scene_graph_text())
        if not outputs:
            raise WestonError("weston reports no output")
        self.output = outputs[0]

    def find_x_window(self):
        for w in self.root.query_tree().children:
            try:
                name = w.get_wm_name()
                cls = w.get_wm_class()
            except xerror.XError:
                continue
            if (cls and cls[-1] == "Weston Compositor") or (name or "").startswith("Weston"):
                return w
        return None

    @property
    def scale(self):
        return self.output.scale

    def origin(self):
        t = self.root.translate_coords(self.window, 0, 0)
        return (t.x, t.y)

    def toplevels(self, title=None, pid=None):
        """The toplevels on the output, top-most first; with `title` or `pid`, those."""
        _, tops = parse_scene(scene_graph_text())
        return [t for t in tops if (title is None or t.title == title) and
                (pid is None or t.pid == pid)]

    def find(self, title=None, pid=None, timeout=0.0):
        """The top-most such toplevel, waiting up to `timeout` s for one whose client has
        drawn its client area; None without one."""
        end = time.monotonic() + timeout
        while True:
            tops = [t for t in self.toplevels(title, pid) if t.client is not None]
            if tops:
                return tops[0]
            if time.monotonic() >= end:
                return None
            time.sleep(POLL_S)

    def current(self, top):
        """The toplevel as weston shows it now (the same view), or None once it is gone."""
        for t in self.toplevels():
            if t.view == top.view and t.pid == top.pid:
                return t
        return None

    def to_screen(self, x, y):
        """A point in the output's logical pixels, in pixels of the X screen."""
        ox, oy = self.origin()
        s = self.scale
        return (ox + int(round((x - self.output.x) * s)), oy + int(round((y - self.output.y) * s)))

    def to_image(self, rect):
        """A rectangle in the output's logical pixels, in pixels of weston's window."""
        s = self.scale
        x, y = (rect.x - self.output.x) * s, (rect.y - self.output.y) * s
        return Rect(int(round(x)), int(round(y)), int(round(rect.w * s)),
                    int(round(rect.h * s)))

    def image(self):
        g = self.window.get_geometry()
        reply = self.window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
        return Image(g.width, g.height, reply.data)

    def title_buttons(self, top, image=None):
        """The glyphs that the client drew on its title bar, right to left, each as the box
        (output logical pixels) around it: on Qt's title bar the buttons close, maximise and
        minimise, then the words of the title."""
        if top.client is None or top.client.y <= top.surface.y:
            return []
        image = image if image is not None else self.image()
        bar = Rect(top.surface.x, top.surface.y, top.surface.w, top.client.y - top.surface.y)
        strip = self.to_image(bar)
        s = self.scale
        # Clear of the window's rounded corners and edges.
        edge = int(round(4 * s))
        strip = Rect(strip.x + edge, strip.y + edge, strip.w - 2 * edge, strip.h - 2 * edge)
        background = most_common(image, strip)
        if background is None:
            return []
        runs = merge_runs(glyph_columns(image, strip, background), int(round(2 * s)))
        buttons = []
        base = luminance(background)
        for first, last in reversed(runs):
            rows = [y for y in range(strip.y, strip.y + strip.h)
                    if any(abs(luminance(image.rgb(x, y)) - base) > 40
                           for x in range(first, last + 1))]
            if not rows:
                continue
            buttons.append(Rect(self.output.x + first / s, self.output.y + rows[0] / s,
                                (last - first + 1) / s, (rows[-1] - rows[0] + 1) / s))
        return buttons

    def close_button(self, top, image=None):
        """The middle of the close button's glyph (output logical pixels), or None. Without
        an `image` this takes one, with the pointer out of the way."""
        if image is None:
            self.park_pointer(top)
        buttons = self.title_buttons(top, image)
        if not buttons:
            return None
        b = buttons[0]
        return (b.x + b.w / 2, b.y + b.h / 2)

    def focus_keyboard(self):
        """The X input focus on weston's window, so that XTest keys reach weston (which
        gives them to the Wayland client it has activated)."""
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def has_keyboard(self):
        f = self.d.get_input_focus().focus
        return (f if isinstance(f, int) else f.id) == self.window.id

    def move_pointer(self, x, y):
        """The pointer to a point in the output's logical pixels."""
        sx, sy = self.to_screen(x, y)
        xtest.fake_input(self.d, X.MotionNotify, x=sx, y=sy, root=self.root)
        self.d.sync()
        end = time.monotonic() + 5.0
        while True:
            p = self.root.query_pointer()
            if (p.root_x, p.root_y) == (sx, sy):
                return True
            if time.monotonic() >= end:
                return False
            time.sleep(0.005)

    def park_pointer(self, top):
        """The pointer out of the way of `top`: weston draws it into its output, where it
        would cover what is read from the pixels. It goes to the output's corner farthest
        from the window, and this returns once weston shows it off the window."""
        o = self.output
        corners = [(o.x + dx, o.y + dy) for dx in (0, o.w - 1) for dy in (0, o.h - 1)]
        s = top.surface
        mid = (s.x + s.w / 2, s.y + s.h / 2)
        x, y = max(corners, key=lambda c: (c[0] - mid[0]) ** 2 + (c[1] - mid[1]) ** 2)
        if not self.move_pointer(x, y):
            return False
        end = time.monotonic() + 5.0
        while time.monotonic() < end:
            cursor = cursor_box(scene_graph_text())
            if cursor is None or not overlaps(cursor, s):
                # Drawn at the output's next repaint, at most a frame later.
                time.sleep(0.05)
                return True
            time.sleep(POLL_S)
        return False

    def shows_pointer_at(self, x, y):
        """Weston draws its pointer's image over the point (output logical pixels)."""
        c = cursor_box(scene_graph_text())
        return c is not None and c.x <= x < c.x + c.w and c.y <= y < c.y + c.h

    def outside_point(self):
        """A point of the X screen beside weston's window, or None if it covers the screen."""
        screen = self.root.get_geometry()
        g = self.window.get_geometry()
        ox, oy = self.origin()
        if ox + g.width < screen.width:
            return (screen.width - 1, screen.height - 1)
        if oy + g.height < screen.height:
            return (0, screen.height - 1)
        if ox > 0 or oy > 0:
            return (0, 0)
        return None

    def point_pointer(self, x, y):
        """The pointer to a point (output logical pixels), as weston sees it. Now and then
        weston's X11 backend keeps its pointer elsewhere than XTest's motion put it (seen at
        scale 2: on the output's left edge, at the right height), and hands a click there
        to no client: then the pointer leaves weston's window and comes back, which weston
        takes up afresh."""
        if not self.move_pointer(x, y):
            return False
        for _ in range(3):
            end = time.monotonic() + 0.5
            while time.monotonic() < end:
                if self.shows_pointer_at(x, y):
                    return True
                time.sleep(POLL_S)
            outside = self.outside_point()
            if outside is None:
                break
            xtest.fake_input(self.d, X.MotionNotify, x=outside[0], y=outside[1], root=self.root)
            self.d.sync()
            time.sleep(0.05)
            if not self.move_pointer(x, y):
                return False
        # Weston may draw no pointer at all (a client that hides it): the X pointer is there.
        return True

    def click(self, x, y):
        """A click of the first button at a point in the output's logical pixels."""
        if not self.point_pointer(x, y):
            return False
        # As a hand clicks: the pointer rests on the point before the button goes down, and
        # the button is held for a moment.
        time.sleep(0.1)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()
        return True


# --- the keymap ---------------------------------------------------------------------------


def key_names(d):
    """The X server's key names by keycode, from its keymap as xkbcomp writes it out."""
    try:
        done = subprocess.run(["xkbcomp", "-w", "0", d.get_display_name(), "-"],
                              capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise WestonError("xkbcomp: %s" % e)
    text = done.stdout.decode("utf-8", "replace")
    names = {}
    m = re.search(r"xkb_keycodes[^{]*\{(.*?)\n\s*\};", text, re.S)
    for name, code in re.findall(r"^\s*<([A-Za-z0-9_+-]+)>\s*=\s*(\d+)\s*;", m.group(1) if m
                                 else "", re.M):
        names.setdefault(int(code), name)
    if not names:
        raise WestonError("xkbcomp gave no key names (exit code %d)" % done.returncode)
    return names


def prepare_keymap(d, chars, home):
    """Puts the characters in `chars` that the X keymap lacks on keys of their own, for a
    weston started after this with XDG_CONFIG_HOME=`home`: writes a layout of our own,
    the X server's layout and these keys, to home/xkb/symbols/, names it on the root window
    (_XKB_RULES_NAMES, which weston's X11 backend builds its keymap from), and gives the
    X server's keymap the same keys, so that X clients (the driver) see them. Two
    characters go on each unused key, the second with Shift. Returns the characters placed.
    The X server must not reset before weston starts (Xvfb -noreset)."""
    first = d.display.info.min_keycode
    count = d.display.info.max_keycode - first + 1
    mapping = d.get_keyboard_mapping(first, count)
    per_key = len(mapping[0])
    present = {ks for syms in mapping for ks in syms[:2] if ks}
    wanted = []
    for ch in chars:
        ks = keysym_of_char(ch)
        if ks not in present and ks not in wanted:
            wanted.append(ks)
    names = key_names(d)
    # Unused keys with a name (keycode 8, the lowest, is left alone: some clients ignore it).
    spare = [first + i for i, syms in enumerate(mapping)
             if not any(syms) and first + i > first and first + i in names]
    if len(wanted) > 2 * len(spare):
        raise WestonError("%d characters to place, room for %d" % (len(wanted), 2 * len(spare)))
    atom = d.intern_atom("_XKB_RULES_NAMES")
    p = d.screen().root.get_full_property(atom, Xatom.STRING)
    parts = (p.value.split(b"\0") if p is not None else []) + [b""] * 5
    rules, model, layout, variant, options = (v.decode() for v in parts[:5])
    rules, model = rules or "evdev", model or "pc105"
    base = (layout or "us").split(",")[0]
    if variant:
        base += "(%s)" % variant.split(",")[0]
    lines = ['default xkb_symbols "basic" {', '    include "%s"' % base]
    placed = []
    for i in range(0, len(wanted), 2):
        pair = wanted[i:i + 2]
        if len(pair) == 1:
            pair.append(pair[0])
        kc = spare[i // 2]
        lines.append("    key <%s> { [ 0x%x, 0x%x ] };" % (names[kc], pair[0], pair[1]))
        d.change_keyboard_mapping(kc, [tuple((pair * per_key)[:per_key])])
        placed.extend(pair)
    lines.append("};")
    folder = os.path.join(home, "xkb", "symbols")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, KEYMAP_LAYOUT), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    names_value = "\0".join([rules, model, KEYMAP_LAYOUT, "", options]) + "\0"
    d.screen().root.change_property(atom, Xatom.STRING, 8, names_value.encode())
    d.sync()
    return "".join(chr(ks & 0xFFFFFF) if ks > 0xFF else chr(ks) for ks in dict.fromkeys(placed))


# --- the command line --------------------------------------------------------------------


def main(argv):
    p = argparse.ArgumentParser(description="Find or close a toplevel under weston.")
    p.add_argument("command", choices=["find", "close"])
    p.add_argument("--title", required=True, help="the window's title")
    p.add_argument("--pid", type=int, help="the process id of its client")
    p.add_argument("--timeout", type=float, default=10.0,
                   help="how long to wait for the window (seconds)")
    p.add_argument("--screen", action="store_true",
                   help="find: in pixels of the X screen instead of the output's")
    args = p.parse_args(argv)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"):
        if not os.environ.get(name):
            print("weston_window: %s is not set" % name, file=sys.stderr)
            return 2
    try:
        weston = Weston()
        top = weston.find(args.title, args.pid, args.timeout)
        if top is None:
            print("weston_window: no window titled %r within %g s"
                  % (args.title, args.timeout), file=sys.stderr)
            return 1
        if args.command == "find":
            c = top.client
            if args.screen:
                s = weston.scale
                x, y = weston.to_screen(c.x, c.y)
                print("%d %d %d %d" % (x, y, round(c.w * s), round(c.h * s)))
            else:
                print("%d %d %d %d" % c)
            return 0
        point = weston.close_button(top)
        if point is None:
            print("weston_window: no close button on the title bar of %r" % args.title,
                  file=sys.stderr)
            return 1
        return 0 if weston.click(*point) else 1
    except (WestonError, xerror.XError) as e:
        print("weston_window: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
