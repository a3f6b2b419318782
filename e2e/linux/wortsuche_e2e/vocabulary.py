"""The steps of the case table's scenarios (the vocabulary of e2e/README.md), carried out on
the Linux program: keys as X keysyms by XTest, clicks at the controls' AT-SPI extents, the
clipboard by xclip (X11) or the seat's selection (Wayland), and what the controls show read
back through AT-SPI."""

from .app import Config, clipboard_with, scr, with_app
from .atspi import edit_state, extents
from .checks import WAIT_S, CaseAbort, describe, fail, poll_until, require, require_eventually
from .steps import (Settle, caret_at_end, center, click_at_offset, click_char, drag_offsets,
                    whole)
from .utf import mixed_text_of_utf8_size

# The table's key names as X keysyms; a letter is its lower-case keysym.
KEYSYMS = {"Tab": "Tab", "Enter": "Return", "Escape": "Escape", "Backspace": "BackSpace",
           "Delete": "Delete", "Home": "Home", "End": "End", "Left": "Left", "Right": "Right",
           "Up": "Up", "Down": "Down", "Space": "space", "F4": "F4"}
MODIFIERS = {"Shift": "Shift_L", "Ctrl": "Control_L", "Alt": "Alt_L"}


class StepError(Exception):
    """A step the driver cannot read: the case fails with it."""


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and "A" <= name <= "Z":
        return name.lower()
    raise StepError("no key %s" % describe(name))


def key_chord(spec):
    """("Shift+Tab") -> ([modifier keysyms], keysym)."""
    *mods, key = spec.split("+")
    for m in mods:
        if m not in MODIFIERS:
            raise StepError("no modifier %s in %s" % (describe(m), describe(spec)))
    return [MODIFIERS[m] for m in mods], keysym(key)


def text_value(v):
    """A text of the table: a string, or a generated one ({"mixed_utf8_bytes": N})."""
    if isinstance(v, str):
        return v
    if isinstance(v, dict) and list(v) == ["mixed_utf8_bytes"]:
        return mixed_text_of_utf8_size(v["mixed_utf8_bytes"])
    raise StepError("no text: %s" % describe(str(v)))


class Run:
    """One scenario's run on the window: the edit of an "each": "edit" scenario, the
    clipboards it offered and the keys it holds, let go when it ends."""

    def __init__(self, app, routines, edit):
        self.app, self.routines, self.edit = app, routines, edit
        self.clips, self.held = [], []
        self.settle = None

    def ctl(self, name):
        if name in ("$edit", "$next", "$previous"):
            if self.edit is None:
                raise StepError("%s outside a scenario run for each edit" % name)
            step = {"$edit": 0, "$next": 1, "$previous": -1}[name]
            return Config.table.next_in_tab_order(self.edit, step) if step else self.edit
        if name not in Config.table.by_name:
            raise StepError("no control %s" % describe(name))
        return name

    def close(self):
        if self.settle is not None:
            self.settle.close()
        for k in self.held:
            scr().key_up(k)
        for c in self.clips:
            c.close()

    def press(self, spec):
        mods, key = key_chord(spec)
        if mods:
            scr().chord(mods, key)
        else:
            scr().press(key)

    def click(self, name):
        """An edit near its right end (past a short text: the caret goes to the end),
        anything else at its middle."""
        e = extents(self.app.ctl[name])
        require(e is not None, "%s has extents" % name)
        x, y = center(e)
        if Config.table.by_name[name]["kind"] == "edit":
            x = e[0] + e[2] - 5
        require(self.app.click_at(x, y), "a click on %s at (%d, %d)" % (name, x, y))

    def steps(self, steps):
        for step in steps:
            self.step(step)

    def step(self, step):
        if not isinstance(step, dict) or len(step) == 0:
            raise StepError("a step must be an object: %s" % describe(str(step)))
        word = next(iter(step))
        act = getattr(self, "do_" + word, None)
        if act is None:
            raise StepError("no step %s" % describe(word))
        act(step)

    def keys(self, step, known):
        unknown = set(step) - set(known)
        if unknown:
            raise StepError("step %s: unknown key %s" % (next(iter(step)),
                                                         ", ".join(sorted(unknown))))

    def do_type(self, step):
        self.keys(step, ["type"])
        scr().type_text(text_value(step["type"]))

    def do_press(self, step):
        self.keys(step, ["press", "times", "until_focus"])
        if "until_focus" in step:
            target = self.ctl(step["until_focus"])
            for _ in range(len(Config.table.tab_order)):
                before = self.app.focus_name()
                if before == target:
                    return
                self.press(step["press"])
                require(poll_until(lambda: self.app.focus_name() != before),
                        "%s moves the focus on from %s" % (step["press"], before))
            require_eventually(self.app.focus_name, target,
                               "focus after %s until %s" % (step["press"], target))
            return
        for _ in range(step.get("times", 1)):
            self.press(step["press"])

    def do_hold(self, step):
        self.keys(step, ["hold"])
        key = keysym(step["hold"])
        scr().key_down(key)
        self.held.append(key)

    def do_release(self, step):
        self.keys(step, ["release"])
        key = keysym(step["release"])
        scr().key_up(key)
        if key in self.held:
            self.held.remove(key)

    def do_click(self, step):
        self.keys(step, ["click", "at", "on", "count"])
        field = self.ctl(step["click"])
        if "at" in step:
            click_at_offset(field, step["at"])(self.app)
        elif "on" in step:
            click_char(field, step["on"], step.get("count", 1))(self.app)
        else:
            self.click(field)

    def do_drag(self, step):
        self.keys(step, ["drag", "from", "to"])
        drag_offsets(self.ctl(step["drag"]), step["from"], step["to"])(self.app)

    def do_paste(self, step):
        self.keys(step, ["paste"])
        clip = clipboard_with(text_value(step["paste"]))
        self.clips.append(clip)
        require(clip.owned, "the clipboard holds the text")
        self.press("Ctrl+V")

    def do_do(self, step):
        self.keys(step, ["do"])
        if step["do"] not in self.routines:
            raise StepError("no routine %s" % describe(step["do"]))
        self.steps(self.routines[step["do"]])

    def do_repeat(self, step):
        self.keys(step, ["repeat", "steps"])
        for _ in range(step["repeat"]):
            self.steps(step["steps"])

    def do_for_edit(self, step):
        self.keys(step, ["for_edit"])
        if self.edit is None:
            raise StepError("for_edit outside a scenario run for each edit")
        self.steps(step["for_edit"].get(self.edit, []))

    def do_expect(self, step):
        self.keys(step, ["expect"])
        e = step["expect"]
        self.keys(e, ["focus", "field", "text", "caret", "selection", "texts", "default_look",
                      "window", "within_s"])
        wait = e.get("within_s", WAIT_S)
        app = self.app
        if "focus" in e:
            require_eventually(app.focus_name, self.ctl(e["focus"]), "focus", wait)
        if "caret" in e:
            self.expect_state(e, wait)
        elif "field" in e:
            field = self.ctl(e["field"])
            if "text" in e:
                want = text_value(e["text"])
                require_eventually(lambda: app.text(field), want, field, wait)
            if "selection" in e:
                sel = {"all": whole, "end": caret_at_end}.get(e["selection"])
                if sel is None:
                    raise StepError("no selection %s" % describe(str(e["selection"])))
                shown = app.text(field)
                require_eventually(lambda: app.selection(field), sel(shown),
                                   "%s selection (of %s)" % (field, describe(shown)), wait)
        if "field" not in e and ("text" in e or "selection" in e):
            raise StepError("expect: text and selection are a field's")
        for name, want in e.get("texts", {}).items():
            field = self.ctl(name)
            require_eventually(lambda field=field: app.text(field), text_value(want), field,
                               wait)
        if "default_look" in e:
            want = e["default_look"]
            buttons = [c["name"] for c in Config.table.controls if c["kind"] == "button"]
            require_eventually(lambda: [b for b in buttons if app.is_default(b)],
                               [self.ctl(want)] if want is not None else [],
                               "the buttons with the default look (STATE_IS_DEFAULT)", wait)
        if "window" in e:
            if e["window"] != "open":
                raise StepError("no window state %s" % describe(str(e["window"])))
            require(app.running(), "the program runs")
            require(Config.session.viewable(app.win), "the window is viewable")

    def expect_state(self, e, wait):
        """A field's text, caret and selection at once, read after the program has taken
        in the input sent so far (a step that must change nothing is read after it)."""
        if "field" not in e or "text" not in e or "selection" not in e:
            raise StepError("expect: a caret goes with a field's text and selection")
        field = self.ctl(e["field"])
        sel = e["selection"]
        want = (text_value(e["text"]), e["caret"], tuple(sel) if sel is not None else None)
        if self.settle is None:
            self.settle = Settle(self.app)
        self.settle()
        require_eventually(lambda: edit_state(self.app.ctl[field]), want,
                           "%s (text, caret, selection)" % field, wait)


def run_scenario(entry, routines, edit=None):
    """A scenario of the table with "steps": a fresh program, the steps, the close."""
    def body(app):
        run = Run(app, routines, edit)
        try:
            run.steps(entry["steps"])
        except StepError as e:
            fail("e2e/cases.json, scenario %s: %s" % (entry["name"], e))
            raise CaseAbort()
        finally:
            run.close()
    with_app(body)


def typed_texts(data):
    """Every text that the table's steps type or paste (small ones only: for the keymap)."""
    found = []

    def walk(v):
        if isinstance(v, dict):
            for k, x in v.items():
                if k == "type" and isinstance(x, str):
                    found.append(x)
                else:
                    walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(data.get("routines", {}))
    walk([s.get("steps", []) for s in data.get("scenarios", [])])
    return found
