"""The steps the cases are made of: clicks into the fields and on the button, typing, Tab
and Shift+Tab with the focus read back; and the editing cases' steps, each with the state
of a field it must leave (Step, run_steps)."""

from .app import Config, scr
from .atspi import Atspi, edit_state, extents, safe
from .checks import (check_eq, check_eventually, describe, out, poll_until, require,
                     require_eventually)
from .utf import utf8_length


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


def whole(s):
    return (0, len(s))


def caret_at_end(s):
    return (len(s), len(s))


def has_control_char(s):
    return any(ord(ch) < 0x20 or ord(ch) == 0x7F for ch in s)


# The editing cases' steps: each works the string or the word field as a user would, and
# names the state (text, caret offset, selection) it must leave there.
STRING = "EdtStringEingabe"
WORD = "EdtWortSuche"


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
