"""The soak: a long seeded random sequence of what a user does, the window read back after
every step; and a 16 MiB paste, then the close."""

import os
import time

from .app import Config, clipboard_with, scr, with_app
from .atspi import Atspi, extents
from .cases import scenario
from .checks import (PASTE_16MIB_WAIT_S, WAIT_S, CaseAbort, check, check_eq, check_eventually,
                     describe, fail, out, poll_until, require)
from .steps import click_button, has_control_char
from .utf import utf8_find, utf8_length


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
        self.clip = clipboard_with(text)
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
        clip = clipboard_with(big)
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
