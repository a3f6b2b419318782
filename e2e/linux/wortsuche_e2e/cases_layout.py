"""The cases of the window's layout: its placement and size, each control where it belongs
and its caption whole, and the fields' accessible names."""

import json
import os
import subprocess

from .app import Config, program_env, scr, with_app
from .atspi import Atspi, extents, name, states, text
from .cases import scenario
from .checks import check, check_eq, describe, out, poll_until, require, require_eq
from .layout import expected_place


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
