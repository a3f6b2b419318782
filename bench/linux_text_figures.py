#!/usr/bin/python3
"""Figures of the Linux program with big texts against the bare Qt window, measured side by
side in one run: the keystroke at 10 characters, 1, 4 and 16 MiB of three kinds of text,
the 16 MiB paste, the peak memory after it, the close after it, the CPU time of the idle
window with the caret blinking, and callgrind's instruction counts of a keystroke. A report,
not a test: it prints figures and ratios and passes or fails nothing.

    linux_text_figures.py --app PATH --bare PATH [--runs N] [--keys K] [--cap-s S]
                          [--idle-s S] [--parts keys,callgrind,screenshot] [--out DIR]

Run it with Debian's /usr/bin/python3 (python3-xlib, python3-gi for the Linux driver's
module) on an X server of its own with no window manager: scripts/figures-linux-texts.sh
does that. The callgrind part needs valgrind (Debian's `valgrind`; install it by hand, no
test needs it). It reuses the X11 harness of linux_figures.py (the window found by X
events, XTest input, the length field read by XGetImage, xclip owning CLIPBOARD) and the
soak's random text of the Linux driver (e2e/linux/wortsuche_e2e/soak.py).

The texts, each of 10 characters and of 1, 4 and 16 MiB (UTF-8 bytes):
- ascii: an English sentence over and over;
- mixed: a, \u00E4, \u20AC, U+1F600 over and over (1 to 4 bytes each);
- random: the soak's random code points of every UTF-8 length (the 16 MiB paste case of
  the Linux driver's soak makes its text so), from a fixed seed (--seed).
The 10-character texts are the first 10 characters of each kind.

How it measures:
- Rounds: in each round every program takes one fresh process for each text, the
  programs' order rotating from round to round. Before the rounds, one warm-up run per
  program and text length takes the pixels of the length field for each number it will
  show (and reads the last one back through the clipboard).
- Each run: the window mapped and focused (the harness gives the focus, as a window manager
  would), VmHWM read once the window is drawn (the idle peak), the text pasted by Ctrl+V
  from xclip (timed until the length field shows the text's length), for 1 and 16 MiB the
  CPU time of the idle window over --idle-s seconds with the focus and the blinking caret
  in the string field, VmHWM again (the peak after the paste), then K keystrokes of `a`,
  each right after a caret blink was seen drawn, timed from the XTest key press until the
  length field's pixels change (the field must then settle on the right number), and last
  the close: from sending WM_DELETE_WINDOW until the process has ended (exit code 0).
- The cap: once a program has spent --cap-s seconds in the runs of one text (not counting
  the idle seconds), it takes no more runs of that text; the tables show the runs it took
  (n) and say which were capped. The bare window needs several seconds a key at 4 and
  16 MiB (minutes with the random text), so it is capped there.
- Callgrind: each program once more under `valgrind --tool=callgrind --instr-atstart=no`
  for the 1 MiB and 16 MiB ASCII texts (the paste and everything before it run without
  instrumentation). For each key, right after a caret blink was seen drawn: instrumentation
  on (callgrind_control -i on), counters zeroed (-z), the key pressed, and as soon as the
  length field's pixels change a dump (--dump) and instrumentation off again. The figure is
  the dump's total of instructions (Ir): the key's handling, the text's change and the
  repaint of both fields. A caret blink that falls between the repaint and the dump adds to
  it (each key restarts the blink, so that is rare); a QLineEdit with 16 MiB is never idle
  (its blink's repaint takes longer than the blink), so its counts hold part of one. The
  dumps stay in --out/callgrind for callgrind_annotate.
- Screenshot: our program with each 16 MiB text, the End key pressed, the window settled;
  saved as PNG (ImageMagick's import) in --out with the text's last characters printed
  beside it, to compare by eye.
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e", "linux"))

import linux_figures as lf  # noqa: E402
from wortsuche_e2e.soak import Random, mixed_random_text  # noqa: E402

MIB = 1 << 20
SIZES = [("10 ch", None), ("1 MiB", MIB), ("4 MiB", 4 * MIB), ("16 MiB", 16 * MIB)]
KINDS = ("ascii", "mixed", "random")
IDLE_SIZES = ("1 MiB", "16 MiB")
CALLGRIND_SIZES = ("1 MiB", "16 MiB")
CALLGRIND_KIND = "ascii"
SMALL_CHARS = 10

# The harness's limits, raised for 16 MiB in a QLineEdit (a key there takes seconds, with
# the random text minutes, and a key may wait for a caret blink's repaint that takes as
# long) and for the programs under callgrind.
lf.PASTE_LIMIT_S = 600.0
lf.KEY_LIMIT_S = 600.0
CLOSE_LIMIT_S = 600.0
lf.CLOSE_LIMIT_S = CLOSE_LIMIT_S
CALLGRIND_START_S = 300.0
CALLGRIND_KEY_S = 1800.0


def make_text(kind, size, seed):
    """`size` UTF-8 bytes of the kind (None: its first SMALL_CHARS characters)."""
    n = size if size is not None else 4 * SMALL_CHARS
    if kind == "ascii":
        text = lf.ascii_text(n)
    elif kind == "mixed":
        text = lf.mixed_text(n)
    else:
        text = mixed_random_text(Random(seed), n)
    return text if size is not None else text[:SMALL_CHARS]


class Text:
    def __init__(self, kind, label, size, seed):
        self.kind = kind
        self.label = label
        self.text = make_text(kind, size, seed)
        self.data = self.text.encode("utf-8")
        self.length = len(self.data)
        self.utf16 = len(self.text.encode("utf-16-le"))

    @property
    def name(self):
        return "%s %s" % (self.label, self.kind)


def timed_close(run):
    """Milliseconds from sending WM_DELETE_WINDOW until the process has ended."""
    t0 = time.monotonic()
    run.scr.send_delete(run.win)
    try:
        code = run.proc.wait(CLOSE_LIMIT_S)
    except subprocess.TimeoutExpired:
        run.close()
        raise lf.Failure("still running %.0f s after WM_DELETE_WINDOW" % CLOSE_LIMIT_S)
    ms = (time.monotonic() - t0) * 1000.0
    if code != 0:
        raise lf.Failure("exit code %d after closing" % code)
    return ms


def idle_cpu_percent(run, seconds):
    """CPU time the window used over `seconds`, as a percentage of one core."""
    c0 = run.cpu_ms()
    t0 = time.monotonic()
    time.sleep(seconds)
    return (run.cpu_ms() - c0) / ((time.monotonic() - t0) * 1000.0) * 100.0


def use_refs(program, text, keys):
    """The length field's pixels for the numbers this run shows, from the warm-ups."""
    program.length_refs = [program.pixels[text.length + i] for i in range(keys + 1)]


def warm_up(scr, program, text, keys):
    """A run that takes the length field's pixels for text.length ... + keys, and checks the
    last number through the clipboard."""
    run = lf.start_run(scr, program, program.env, warm_up=program.drawn_ref is None)
    try:
        run.paste(text.data, True, text.length)
        run.keystrokes(keys, True, text.length)
        got = run.length_field_text()
        if got != str(text.length + keys):
            raise lf.Failure("the length field reads %r after the warm-up, not %d"
                             % (got, text.length + keys))
    finally:
        lf.finish(run)
    for i, pixels in enumerate(program.length_refs):
        program.pixels[text.length + i] = pixels
    return True


def measure_text(scr, program, text, keys, idle_s, run_limit_s):
    use_refs(program, text, keys)
    run = lf.start_run(scr, program, program.env, warm_up=False)
    r = {}
    try:
        run.settled([lf.BUTTON, lf.RESULT_FIELD])
        r["peak_idle"] = run.peak_kib()
        r["paste"] = run.paste(text.data, False, text.length)
        if text.label in IDLE_SIZES:
            run.settled([lf.LENGTH_FIELD])
            r["idle_cpu"] = idle_cpu_percent(run, idle_s)
        r["peak_paste"] = run.peak_kib()
        r["keys"], r["keys_cpu"], r["unsynced"] = [], [], 0
        refs = program.length_refs
        for i in range(keys):
            # One key at a time, so that a run that is over its time stops typing.
            if i and time.monotonic() - run.t_exec > run_limit_s:
                break
            program.length_refs = refs[i:i + 2]
            k, c, u = run.keystrokes(1, False, text.length + i)
            r["keys"] += k
            r["keys_cpu"] += c
            r["unsynced"] += u
        r["close"] = timed_close(run)
    except BaseException:
        run.close()
        raise
    return r


# --- callgrind ---------------------------------------------------------------------------


class Callgrind:
    """A program under callgrind with instrumentation off until asked for."""

    def __init__(self, out):
        self.out = out

    def command(self, program):
        return ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                "--callgrind-out-file=%s/%s.%%p" % (self.out, program.name)] + program.command

    def control(self, pid, *args):
        r = subprocess.run(["callgrind_control"] + list(args) + [str(pid)], capture_output=True,
                           text=True, timeout=600)
        if r.returncode != 0 or "OK" not in r.stdout:
            raise lf.Failure("callgrind_control %s: %s" % (" ".join(args),
                                                           (r.stdout + r.stderr).strip()))

    def last_total(self, program, pid, dumps):
        """Ir of the dump numbered `dumps` of process `pid`."""
        path = "%s/%s.%d.%d" % (self.out, program.name, pid, dumps)
        if not lf.poll_until(lambda: os.path.exists(path), 60.0, 0.05):
            raise lf.Failure("no callgrind dump %s" % path)
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("totals:"):
                    return int(line.split()[1])
        raise lf.Failure("no totals in %s" % path)


def measure_callgrind(scr, program, text, keys, cg):
    """Ir of each of `keys` keystrokes with `text` in the string field."""
    under = lf.Program(program.name, cg.command(program), program.env)
    under.drawn_ref = program.drawn_ref
    under.pixels = program.pixels
    use_refs(under, text, keys)
    start_limit = lf.START_LIMIT_S
    lf.START_LIMIT_S = CALLGRIND_START_S
    try:
        run = lf.start_run(scr, under, under.env, warm_up=False)
    finally:
        lf.START_LIMIT_S = start_limit
    counts = []
    try:
        run.paste(text.data, False, text.length)
        for i in range(keys):
            before = run.settled([lf.LENGTH_FIELD], lf.PASTE_LIMIT_S)[0]
            if before != under.length_refs[i]:
                raise lf.Failure("the length field did not show %d before keystroke %d"
                                 % (text.length + i, i + 1))
            run.after_blink()
            cg.control(run.pid, "-i", "on")
            cg.control(run.pid, "-z")
            scr.key("a", True)
            scr.key("a", False)
            scr.d.flush()
            if not lf.poll_until(lambda: run.pixels(lf.LENGTH_FIELD) != before,
                                 CALLGRIND_KEY_S, 0.002):
                raise lf.Failure("the length field did not change within %.0f s"
                                 % CALLGRIND_KEY_S)
            cg.control(run.pid, "--dump")
            cg.control(run.pid, "-i", "off")
            counts.append(cg.last_total(under, run.pid, i + 1))
        after = run.settled([lf.LENGTH_FIELD], lf.PASTE_LIMIT_S)[0]
        if after != under.length_refs[keys]:
            raise lf.Failure("the length field did not settle on %d" % (text.length + keys))
    finally:
        # The counts stand however the close goes (under callgrind it may take minutes).
        run.close()
    return counts


# --- the screenshot ----------------------------------------------------------------------


def screenshot(scr, program, text, path):
    """Our window with the text pasted and the End key pressed, saved as PNG."""
    use_refs(program, text, 0)
    run = lf.start_run(scr, program, program.env, warm_up=False)
    try:
        run.paste(text.data, False, text.length)
        scr.press("End")
        run.settled([lf.STRING_FIELD, lf.LENGTH_FIELD], lf.PASTE_LIMIT_S)
        # The caret's blink must not decide what the picture shows: taken right after a
        # blink drew it, then again half a blink later, both kept.
        shots = []
        for suffix in ("", "-b"):
            run.after_blink()
            p = path.replace(".png", suffix + ".png")
            r = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window",
                                str(run.win.id), p], capture_output=True, timeout=60)
            if r.returncode != 0:
                raise lf.Failure("import: %s" % r.stderr.decode(errors="replace").strip())
            shots.append(p)
        lf.finish(run)
    except BaseException:
        run.close()
        raise
    return shots


# --- the report -----------------------------------------------------------------------------


def rows_of(data, names, texts, key, scale=1.0):
    return [("%s %s" % (n, t.name), [v * scale for v in data[n][t.name][key]])
            for t in texts for n in names]


def cell_table(title, notes, data, names, texts, key, digits, capped):
    """Median, min, max, n of `key` for each program and text, then ours/bare per text."""
    if not texts:
        return {}
    print(title)
    for note in notes:
        print("   " + note)
    print("   %-28s %12s %12s %12s %5s" % ("", "median", "min", "max", "n"))
    med = {}
    for t in texts:
        for n in names:
            s = lf.summary(data[n][t.name][key])
            label = "%s %s" % (n, t.name)
            if s is None:
                print("   %-28s %12s" % (label, "no data"))
                continue
            med[(n, t.name)] = s[0]
            print("   %-28s %12s %12s %12s %5d%s"
                  % (label, lf.fmt(s[0], digits), lf.fmt(s[1], digits), lf.fmt(s[2], digits),
                     s[3], "  capped" if (n, t.name) in capped else ""))
    for t in texts:
        a, b = med.get(("ours", t.name)), med.get(("bare", t.name))
        if a is not None and b:
            print("   %-28s %12.4g" % ("ratio ours/bare " + t.name, a / b))
    print()
    return med


def report(args, names, texts, data, capped, cg, shots):
    if texts:
        report_runs(args, names, texts, data, capped)
    if cg is not None:
        report_callgrind(names, cg, args.callgrind_sizes.split(","))
    for path, t in shots:
        print("Screenshot: %s (ours, %s, End pressed); the text ends with %s"
              % (path, t.name, ascii(t.text[-12:])))
    if shots:
        print()


def report_runs(args, names, texts, data, capped):
    def pick(labels):
        return [t for t in texts if t.label in labels]

    cap_note = ("capped (no more runs after %.0f s spent on one text): %s"
                % (args.cap_s, ", ".join("%s %s" % c for c in sorted(capped)) or "none"))
    cell_table("1. Keystroke [ms]: from the XTest key press of `a` until the length field's "
               "pixels change",
               ["%d rounds x %d keys, each run a fresh process filled by a clipboard paste; "
                "each key right after a caret blink was seen drawn (keys without one: %s)"
                % (args.runs, args.keys, ", ".join(
                    "%s %d" % (n, sum(sum(data[n][t.name]["unsynced"]) for t in texts))
                    for n in names)),
                cap_note], data, names, texts, "keys", 2, capped)
    cell_table("1b. CPU time of the process from the key press to the changed length field "
               "[ms] (all threads, schedstat)", [], data, names, texts, "keys_cpu", 2, capped)
    big = pick(("16 MiB",))
    cell_table("2. Paste [ms]: from the Ctrl+V (xclip owning CLIPBOARD) until the length field "
               "shows the text's length",
               ["the paste of every run; 4 MiB and 16 MiB shown, the smaller ones are not "
                "figures of their own"], data, names, pick(("4 MiB", "16 MiB")), "paste", 0,
               capped)
    if big:
        print("   UTF-16 size of the 16 MiB texts: " + ", ".join(
            "%s %d characters, %d bytes" % (t.kind, len(t.text), t.utf16) for t in big))
        print()
    for n in names:
        for t in big:
            d = data[n][t.name]
            d["growth"] = [(p - i) * 1024.0 / t.utf16
                           for p, i in zip(d["peak_paste"], d["peak_idle"])]
    cell_table("3. Peak memory after the 16 MiB paste [KiB]: VmHWM after the paste (and the "
               "idle seconds)", [], data, names, big, "peak_paste", 0, capped)
    cell_table("3b. Peak memory of the idle window in the same runs [KiB]: VmHWM once the "
               "window is drawn, before the paste", [], data, names, big, "peak_idle", 0,
               capped)
    cell_table("3c. (peak after the paste - idle peak) / UTF-16 size of the text: how many "
               "times the text's UTF-16 size the paste added to the peak", [], data, names,
               big, "growth", 2, capped)
    cell_table("4. Close after the 16 MiB paste [ms]: from sending WM_DELETE_WINDOW until the "
               "process has ended (exit code 0), after the paste and the keystrokes", [],
               data, names, big, "close", 0, capped)
    cell_table("5. Idle CPU with the caret blinking [%% of a core]: CPU time over %.0f s with "
               "the focus in the string field, right after the paste" % args.idle_s,
               ["all threads, from schedstat; Qt's caret blinks every 0.5 s"], data, names,
               pick(IDLE_SIZES), "idle_cpu", 1, capped)


def report_callgrind(names, cg, sizes):
    print("7. Instructions of a keystroke (callgrind, Ir; %s text): from the key press "
          "until the length field's pixels change" % CALLGRIND_KIND)
    print("   valgrind --tool=callgrind --instr-atstart=no; per key: callgrind_control "
          "-i on, -z, key, --dump at the change, -i off")
    print("   %-28s %16s %16s %16s %5s" % ("", "median", "min", "max", "n"))
    med = {}
    for label in sizes:
        for n in names:
            s = lf.summary(cg.get((n, label), []))
            row = "%s %s" % (n, label)
            if s is None:
                print("   %-28s %16s" % (row, "no data"))
                continue
            med[(n, label)] = s[0]
            print("   %-28s %16d %16d %16d %5d" % (row, s[0], s[1], s[2], s[3]))
    for label in sizes:
        a, b = med.get(("ours", label)), med.get(("bare", label))
        if a is not None and b:
            print("   %-28s %16.4g" % ("ratio ours/bare " + label, a / b))
    print()


# --- the run -----------------------------------------------------------------------------


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--app", required=True, help="the Linux program (build/linux/app/wortsuche)")
    ap.add_argument("--bare", required=True, help="the bare Qt window (bare_qt_window)")
    ap.add_argument("--runs", type=int, default=10, help="rounds of measured runs (default 10)")
    ap.add_argument("--keys", type=int, default=2, help="keystrokes per run (default 2)")
    ap.add_argument("--cap-s", type=float, default=60.0,
                    help="seconds a program may spend on the runs of one text (default 60)")
    ap.add_argument("--run-limit-s", type=float, default=60.0,
                    help="a run types no more keys once it is this old (default 60)")
    ap.add_argument("--idle-s", type=float, default=5.0,
                    help="seconds of the idle CPU figure (default 5)")
    ap.add_argument("--callgrind-keys", type=int, default=3,
                    help="keystrokes counted by callgrind per program and size (default 3)")
    ap.add_argument("--callgrind-sizes", default=",".join(CALLGRIND_SIZES),
                    help="the text sizes counted by callgrind (default 1 MiB,16 MiB)")
    ap.add_argument("--callgrind-programs", default="ours,bare",
                    help="the programs that callgrind counts (default ours,bare): the counts "
                    "do not depend on the load, so bare's may come from another run")
    ap.add_argument("--seed", type=int, default=1, help="seed of the random text (default 1)")
    ap.add_argument("--parts", default="keys,callgrind,screenshot",
                    help="what to measure, of keys,callgrind,screenshot (default all)")
    ap.add_argument("--sizes", default=",".join(label for label, _ in SIZES),
                    help="the text sizes of the keystroke runs (default all)")
    ap.add_argument("--out", default=".", help="folder for the screenshots (default .)")
    ap.add_argument("--verbose", action="store_true", help="a line per run on stderr")
    args = ap.parse_args(argv)
    parts = set(args.parts.split(","))
    if parts - {"keys", "callgrind", "screenshot"} or args.runs < 1 or args.keys < 1:
        ap.error("bad --parts, --runs or --keys")
    sizes = [s for s in SIZES if s[0] in args.sizes.split(",")]
    if "DISPLAY" not in os.environ:
        print("linux_text_figures: DISPLAY is not set", file=sys.stderr)
        return 2
    workdir = tempfile.mkdtemp(prefix="wortsuche-text-figures-")
    try:
        return measure_all(args, parts, sizes, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def measure_all(args, parts, sizes, workdir):
    scr = lf.FiguresScreen()
    runtime = os.path.join(workdir, "runtime")
    os.mkdir(runtime, 0o700)
    drop = ("DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "WAYLAND_DISPLAY", "LC_ALL")
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_") and k not in drop}
    env["XDG_RUNTIME_DIR"] = runtime
    env["LANG"] = "C.UTF-8"
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(workdir, "no-bus")
    programs = [lf.Program("ours", [os.path.abspath(args.app)], env),
                lf.Program("bare", [os.path.abspath(args.bare)], env)]
    for p in programs:
        p.pixels = {}
    names = [p.name for p in programs]

    wanted = {(label, kind) for label, _ in sizes for kind in KINDS} if "keys" in parts \
        else set()
    if "callgrind" in parts:
        wanted |= {(label, CALLGRIND_KIND) for label in args.callgrind_sizes.split(",")}
    if "screenshot" in parts:
        wanted |= {("16 MiB", kind) for kind in KINDS}
    texts = [Text(kind, label, size, args.seed) for label, size in SIZES for kind in KINDS
             if (label, kind) in wanted]
    keyed = [t for t in texts if (t.label, t.kind) in
             {(label, kind) for label, _ in sizes for kind in KINDS}] if "keys" in parts else []

    print("Figures of the Linux program (ours) against the bare Qt window (bare) with big "
          "texts, measured side by side in one run")
    for p in programs:
        print("   %s: %s" % (p.name, " ".join(p.command)))
    print("   X server: DISPLAY=%s, no window manager; %d rounds, the programs' order rotating, "
          "each run a fresh process, after warm-ups; medians with min and max"
          % (os.environ["DISPLAY"], args.runs))
    print("   texts (UTF-8 bytes / characters): " + "; ".join(
        "%s %d/%d" % (t.name, t.length, len(t.text)) for t in texts))
    print("   random: the soak's random code points, seed %d" % args.seed)
    if args.runs * args.keys < 10:
        print("   only %d keystrokes a text: too few for medians to go by"
              % (args.runs * args.keys))
    sys.stdout.flush()

    failures = []

    def attempt(what, f):
        try:
            return f()
        except lf.Failure as e:
            failures.append("%s: %s" % (what, e))
            print("   [%s failed: %s]" % (what, e), file=sys.stderr, flush=True)
            return None

    # Warm-ups: one run per program and text length, which takes the length field's pixels
    # of every number the measured runs show.
    warm = {}
    for t in texts:
        warm.setdefault(t.length, t)
    counted = args.callgrind_programs.split(",")
    for p in programs:
        if parts == {"callgrind"} and p.name not in counted:
            continue
        for length, t in sorted(warm.items()):
            keys = max(args.keys, args.callgrind_keys) if "callgrind" in parts else args.keys
            t0 = time.monotonic()
            if attempt("%s warm-up %s" % (p.name, t.name),
                       lambda: warm_up(scr, p, t, keys)) is None:
                print("linux_text_figures: the warm-up failed; no figures", file=sys.stderr)
                return 1
            print("   warm-up %s %s: %.1f s" % (p.name, t.name, time.monotonic() - t0),
                  file=sys.stderr, flush=True)

    keys_per_key = {"keys", "keys_cpu"}
    data = {n: {t.name: {k: [] for k in ("keys", "keys_cpu", "paste", "peak_idle",
                                         "peak_paste", "idle_cpu", "close", "unsynced")}
                for t in texts} for n in names}
    spent = {}
    capped = set()
    if "keys" in parts:
        for rnd in range(args.runs):
            shift = rnd % len(programs)
            for t in keyed:
                for p in programs[shift:] + programs[:shift]:
                    if (p.name, t.name) in capped:
                        continue
                    t0 = time.monotonic()
                    r = attempt("%s %s run %d" % (p.name, t.name, rnd + 1),
                                lambda: measure_text(scr, p, t, args.keys, args.idle_s,
                                                     args.run_limit_s))
                    took = time.monotonic() - t0
                    if t.label in IDLE_SIZES:
                        took -= args.idle_s  # the idle seconds are the same for everyone
                    spent[(p.name, t.name)] = spent.get((p.name, t.name), 0.0) + took
                    if spent[(p.name, t.name)] >= args.cap_s and rnd + 1 < args.runs:
                        capped.add((p.name, t.name))
                    if r is None:
                        continue
                    d = data[p.name][t.name]
                    for k, v in r.items():
                        if k in keys_per_key:
                            d[k].extend(v)
                        else:
                            d[k].append(v)
                    if args.verbose:
                        print("   round %d %s %s: %.1f s, paste %.0f ms, keys %s ms"
                              % (rnd + 1, p.name, t.name, took, r["paste"],
                                 " ".join("%.1f" % k for k in r["keys"])),
                              file=sys.stderr, flush=True)
            print("   round %d of %d done" % (rnd + 1, args.runs), file=sys.stderr, flush=True)

    cg = None
    if "callgrind" in parts:
        out = os.path.join(os.path.abspath(args.out), "callgrind")
        os.makedirs(out, exist_ok=True)
        tool = Callgrind(out)
        cg = {}
        for label in args.callgrind_sizes.split(","):
            t = next(x for x in texts if x.label == label and x.kind == CALLGRIND_KIND)
            for p in [p for p in programs if p.name in counted]:
                t0 = time.monotonic()
                r = attempt("%s callgrind %s" % (p.name, t.name),
                            lambda: measure_callgrind(scr, p, t, args.callgrind_keys, tool))
                print("   callgrind %s %s: %.0f s" % (p.name, t.name, time.monotonic() - t0),
                      file=sys.stderr, flush=True)
                if r:
                    cg[(p.name, label)] = r

    shots = []
    if "screenshot" in parts:
        ours = programs[0]
        for t in texts:
            if t.label != "16 MiB":
                continue
            path = os.path.join(os.path.abspath(args.out), "ours-16mib-%s-end.png" % t.kind)
            r = attempt("ours screenshot %s" % t.name, lambda: screenshot(scr, ours, t, path))
            if r:
                shots.extend((p, t) for p in r)

    print()
    report(args, names, keyed, data, capped, cg, shots)
    if failures:
        print("%d runs failed and are left out:" % len(failures))
        for f in failures:
            print("   " + f)
        return 1
    print("all runs completed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
