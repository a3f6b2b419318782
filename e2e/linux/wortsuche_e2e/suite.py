"""The suite from the table: the cases it lists, each run under a time limit and reported
on a line of its own; the screenshot, the polite closes, and the command line."""

import argparse
import os
import signal
import time
import traceback

from Xlib import display as xdisplay

# Each case module registers its scenarios as it is imported.
from . import cases_layout, cases_noform, cases_startup, cases_window  # noqa: F401
from .app import App, Config, Table, require_started, scr
from .atspi import a11y_init
from .cases import SCENARIOS
from .cases_editing import EDITING_TYPED
from .cases_keys import arrow_row
from .cases_length import length_row
from .cases_search import search_click_row, search_key_row
from .checks import (CASE_LIMITS_S, CASE_LIMIT_S, START_WAIT_S, CaseAbort, CaseTimeout, Running,
                     check_eq, check_eventually, describe, fail, out, poll_until, require)
from .soak import SOAK_PIECES
from .steps import click_button, click_into
from .vocabulary import run_scenario, typed_texts
from .wayland import weston_window
from .wayland.session import WaylandSession
from .x11 import Screen, X11Session

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CASES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "cases.json")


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
    routines = data.get("routines", {})
    for sc in data.get("scenarios", []):
        n = sc["name"]
        listed.add(n)
        add_rows(n.split("/")[0])
        impl = SCENARIOS.get(n)
        if "steps" in sc:
            # The table's steps, carried out by the vocabulary; code of the same name is
            # a second implementation, which fails.
            impl = None if impl is not None else (
                lambda edit=None, sc=sc: run_scenario(sc, routines, edit))
            if impl is None:
                cases.append((n, None, "scenario %s has steps in the table and code in the "
                              "Linux driver" % n))
                continue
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
                where = ("%s:%d" % (os.path.basename(tb[-1].filename), tb[-1].lineno)
                         if tb else "")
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


# What the scenarios of the driver's own code type besides the table's rows and steps and
# the soak's pieces (for the keymap that weston takes at its start).
TYPED_BY_SCENARIOS = "ok abc x d Wortsuche im String" + EDITING_TYPED


def typed_characters(table):
    """Every character that a case types."""
    texts = [TYPED_BY_SCENARIOS] + SOAK_PIECES + typed_texts(table.data)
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
    Config.screen = Screen(window_manager=args.window_manager)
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
