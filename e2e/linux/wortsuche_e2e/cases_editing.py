"""The editing cases in code: the string and word fields worked by keyboard and mouse as a user
would, each step read back through AT-SPI (text, caret offset, selection) and held to the
state written by hand for it. (Typing and the mouse are steps of the table.)"""

import time

from .app import clipboard_with, scr, with_app
from .atspi import Atspi, AtspiEvents, edit_state, has_state, menu_items, pump, role
from .cases import scenario
from .checks import (WAIT_S, check, check_eq, check_eventually, describe, out, poll_until, require,
                     require_eventually)
from .steps import (CTRL, CTRL_SHIFT, SHIFT, STRING, WORD, Step, both, chord, click_at_offset,
                    click_char, clipboard_holds, into, key, run_steps, typing)


# Typed by the editing cases in code (and so on the keymap weston takes at its start).
SENTENCE = "Wortsuche im String"
PHRASE = "Grüße aus Köln ist gut"
EDITING_TYPED = PHRASE + SENTENCE + "neues Wort"


@scenario("editing/word_moves_home_end_and_shift_selections")
def editing_word_moves():
    p = PHRASE  # "Grüße aus Köln ist gut": words start at 0, 6, 10, 15 and 19
    end = len(p)
    steps = [
        Step("typing %s" % describe(p), typing(p), STRING, p, end),
        Step("Ctrl+Left", chord(CTRL, "Left"), STRING, p, 19),
        Step("Ctrl+Left", chord(CTRL, "Left"), STRING, p, 15),
        Step("Ctrl+Left twice", chord(CTRL, "Left", 2), STRING, p, 6),
        Step("Ctrl+Left", chord(CTRL, "Left"), STRING, p, 0),
        Step("Ctrl+Left at the start", chord(CTRL, "Left"), STRING, p, 0),
        Step("Ctrl+Right", chord(CTRL, "Right"), STRING, p, 6),
        Step("Ctrl+Right", chord(CTRL, "Right"), STRING, p, 10),
        Step("Ctrl+Right three times", chord(CTRL, "Right", 3), STRING, p, end),
        Step("Home", key("Home"), STRING, p, 0),
        Step("End", key("End"), STRING, p, end),
        Step("Shift+Home", chord(SHIFT, "Home"), STRING, p, 0, (0, end)),
        Step("End", key("End"), STRING, p, end),
        Step("Shift+Ctrl+Left", chord(CTRL_SHIFT, "Left"), STRING, p, 19, (19, end)),
        Step("Shift+Ctrl+Left", chord(CTRL_SHIFT, "Left"), STRING, p, 15, (15, end)),
        Step("Shift+Right", chord(SHIFT, "Right"), STRING, p, 16, (16, end)),
        Step("Left", key("Left"), STRING, p, 16),
        Step("Home", key("Home"), STRING, p, 0),
        Step("Shift+Ctrl+Right", chord(CTRL_SHIFT, "Right"), STRING, p, 6, (0, 6)),
        Step("Shift+End", chord(SHIFT, "End"), STRING, p, end, (0, end)),
        Step("typing over the selection", typing("ok"), STRING, "ok", 2),
    ]
    with_app(lambda app: run_steps(app, steps))


@scenario("editing/copy_cut_paste_undo_redo")
def editing_clipboard():
    s = SENTENCE
    end = len(s)
    rest = s[10:]  # "im String"
    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, end),
        Step("Shift+Ctrl+Left", chord(CTRL_SHIFT, "Left"), STRING, s, 13, (13, end)),
        Step("Ctrl+C", both(chord(CTRL, "c"), clipboard_holds("String")), STRING, s, 13,
             (13, end)),
        Step("a click into the word field", into(WORD), WORD, "", 0),
        Step("Ctrl+V in the word field", chord(CTRL, "v"), WORD, "String", 6),
        Step("Ctrl+V again", chord(CTRL, "v"), WORD, "StringString", 12),
        Step("Ctrl+Z in the word field", chord(CTRL, "z"), WORD, "String", 6),
        Step("a click into the string field", into(STRING), STRING, s, end),
        Step("Home, Shift+Ctrl+Right", both(key("Home"), chord(CTRL_SHIFT, "Right")), STRING,
             s, 10, (0, 10)),
        Step("Ctrl+X", both(chord(CTRL, "x"), clipboard_holds(s[:10])), STRING, rest, 0),
        Step("End, Ctrl+V", both(key("End"), chord(CTRL, "v")), STRING, rest + s[:10], end),
        Step("Ctrl+Z (the paste)", chord(CTRL, "z"), STRING, rest, len(rest)),
        # Undoing the cut brings the text back selected.
        Step("Ctrl+Z (the cut)", chord(CTRL, "z"), STRING, s, 10, (0, 10)),
        Step("Ctrl+Shift+Z (the cut again)", chord(CTRL_SHIFT, "z"), STRING, rest, 0,
             qt_line_edit=((rest, 10, None), "its caret where the cut text ended, past the "
                           "end of the text")),
        Step("End", key("End"), STRING, rest, len(rest)),
        # Redo is Ctrl+Shift+Z only on X11 and Wayland desktops: Ctrl+Y does nothing.
        Step("Ctrl+Y", chord(CTRL, "y"), STRING, rest, len(rest)),
        Step("Ctrl+Shift+Z (the paste again)", chord(CTRL_SHIFT, "z"), STRING, rest + s[:10],
             end),
        Step("Ctrl+Shift+Z with nothing left to redo", chord(CTRL_SHIFT, "z"), STRING,
             rest + s[:10], end),
        # What was typed in one go is one step of undo.
        Step("Ctrl+Z three times (the paste, the cut and the typing)", chord(CTRL, "z", 3),
             STRING, "", 0),
        Step("Ctrl+Z with nothing left to undo", chord(CTRL, "z"), STRING, "", 0),
        Step("the word field unchanged", lambda app: None, WORD, "String", 6),
    ]
    with_app(lambda app: run_steps(app, steps))


@scenario("editing/primary_selection_middle_click")
def editing_primary():
    s = SENTENCE
    words = "neues Wort"

    def primary_holds(expected):
        def act(app):
            check_eventually(lambda: scr().selection_text("primary"), expected,
                             "the primary selection's text")
        return act
    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, len(s)),
        Step("a click into the word field, typing %s" % describe(words),
             both(into(WORD), typing(words)), WORD, words, len(words)),
        Step("a double click on the u of neues", both(click_char(WORD, 2, 2),
                                                      primary_holds("neues")),
             WORD, words, 5, (0, 5)),
        # The middle click puts the selected word where it is clicked, and the caret after
        # it; the word field keeps its text.
        Step("a middle click between h and e", click_at_offset(STRING, 8, button=2), STRING,
             s[:8] + "neues" + s[8:], 13),
        Step("the word field unchanged", lambda app: None, WORD, words, 5),
    ]
    with_app(lambda app: run_steps(app, steps))


SELECT_ALL = ("Select All", "Alles auswählen")


@scenario("editing/context_menu_select_all")
def editing_context_menu():
    s = SENTENCE
    # Qt's popup menu is not among the children of the program's accessible application;
    # it tells that it shows, by an event.
    events = AtspiEvents(["object:state-changed:showing"])

    def shown_menus():
        return [e[1] for e in events.take() if e[2] == 1 and role(e[1]) == Atspi.Role.POPUP_MENU]

    def choose_select_all(app):
        events.take()
        # The right click opens the menu where it is clicked.
        click_at_offset(STRING, 8, button=3)(app)
        menus = []
        require(poll_until(lambda: menus.extend(shown_menus()) or menus),
                "a popup menu shows after the right click")
        menu = menus[-1]
        items = menu_items(menu)
        labels = [label for _, label in items]
        out("    context menu: %s" % ", ".join(describe(x) for x in labels))
        require(any(label in SELECT_ALL for label in labels),
                "the menu has %s" % " or ".join(describe(x) for x in SELECT_ALL))
        # Down from the top until the item is highlighted, by the keyboard only.
        lit = []
        for _ in range(len(items) + 1):
            before = list(lit)
            scr().press("Down")

            def moved():
                lit[:] = [label for acc, label in items
                          if has_state(acc, Atspi.StateType.FOCUSED)]
                return len(lit) == 1 and lit != before
            require(poll_until(moved), "one other menu item highlighted after Down (%s)"
                    % ", ".join(describe(x) for x in lit))
            if lit[0] in SELECT_ALL:
                break
        require(lit and lit[0] in SELECT_ALL, "Select All highlighted")
        scr().press("Return")
        check_eventually(lambda: has_state(menu, Atspi.StateType.SHOWING), False,
                         "the menu shows")

    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, len(s)),
        Step("Home", key("Home"), STRING, s, 0),
        Step("Select All from the context menu", choose_select_all, STRING, s, len(s),
             (0, len(s))),
        Step("typing x over it", typing("x"), STRING, "x", 1),
    ]
    try:
        with_app(lambda app: run_steps(app, steps))
    finally:
        events.close()


@scenario("editing/context_menu_in_the_desktops_language")
def editing_context_menu_language():
    # Qt's own texts come in the language of the desktop's locale.
    events = AtspiEvents(["object:state-changed:showing"])

    def german_menu(app):
        events.take()
        click_at_offset(STRING, 0, button=3)(app)
        menus = []
        require(poll_until(lambda: menus.extend(
            e[1] for e in events.take()
            if e[2] == 1 and role(e[1]) == Atspi.Role.POPUP_MENU) or menus),
            "a popup menu shows after the right click")
        labels = [label for _, label in menu_items(menus[-1])]
        out("    context menu: %s" % ", ".join(describe(x) for x in labels))
        check_eq(labels, ["Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren",
                          "Einfügen", "Löschen", "Alles auswählen"], "the menu's items")
        scr().press("Escape")
        check_eventually(lambda: has_state(menus[-1], Atspi.StateType.SHOWING), False,
                         "the menu shows")

    steps = [Step("typing abc", typing("abc"), STRING, "abc", 3),
             Step("the context menu in German", german_menu, STRING, "abc", 3)]
    try:
        with_app(lambda app: run_steps(app, steps),
                 {"LANG": "de_DE.UTF-8", "LANGUAGE": "de", "LC_ALL": "de_DE.UTF-8"})
    finally:
        events.close()


TEXT_EVENTS = ["object:text-changed:insert", "object:text-changed:delete",
               "object:text-caret-moved", "object:text-selection-changed"]


def replay(before, events):
    """The text that the insert and delete events make of `before`, and what did not fit
    (a delete of other text than the one there, an offset past the end)."""
    t, wrong = before, []
    for kind, offset, length, data in events:
        if kind == "object:text-changed:insert":
            if offset > len(t) or len(data) != length:
                wrong.append("insert %s at %d (length %d) into %s" % (
                    describe(data), offset, length, describe(t)))
            t = t[:offset] + data + t[offset:]
        elif kind == "object:text-changed:delete":
            if t[offset:offset + length] != data:
                wrong.append("delete %s at %d (length %d) from %s" % (
                    describe(data), offset, length, describe(t)))
            t = t[:offset] + t[offset + length:]
    return t, wrong


@scenario("editing/accessibility_events_of_typing_and_paste")
def editing_events():
    events = AtspiEvents(TEXT_EVENTS)

    def settle_events(app, acc, want, what):
        """Waits for the field's state `want`, then until the events stop coming."""
        require_eventually(lambda: edit_state(acc), want, "%s after %s" % (STRING, what))
        got = []
        last = -1
        end = time.monotonic() + WAIT_S
        while time.monotonic() < end:
            pump()
            got += events.take(acc)
            if len(got) == last and got:
                break
            last = len(got)
            time.sleep(0.2)
        return got

    def check_change(before, got, after, inserted, caret, what):
        kinds = [e[0] for e in got]
        out("    events after %s: %s" % (what, "; ".join(
            "%s %d %d %s" % (e[0].split(":", 1)[1], e[1], e[2], describe(e[3])) for e in got)))
        text_after, wrong = replay(before, [e for e in got if e[0].startswith(
            "object:text-changed")])
        check_eq(text_after, after, "the text that the text-changed events of %s make of %s"
                 % (what, describe(before)))
        check(not wrong, "the text-changed events of %s fit the text (%s)"
              % (what, "; ".join(wrong)))
        check(any(e[0] == "object:text-changed:insert" and inserted in e[3] for e in got),
              "a text-changed:insert event with %s after %s" % (describe(inserted), what))
        moves = [e[1] for e in got if e[0] == "object:text-caret-moved"]
        check(moves and moves[-1] == caret, "the last text-caret-moved after %s is at %d "
              "(%s)" % (what, caret, ", ".join(str(m) for m in moves)))
        return kinds

    def body(app):
        acc = app.ctl[STRING]
        pump()
        events.take(acc)
        scr().type_text("ab")
        got = settle_events(app, acc, ("ab", 2, None), "typing ab")
        check_change("", got, "ab", "b", 2, "typing ab")
        clip = clipboard_with("xyz ä€")
        try:
            require(clip.owned, "the clipboard holds the text")
            scr().chord(CTRL, "v")
            got = settle_events(app, acc, ("abxyz ä€", 8, None), "Ctrl+V")
            check_change("ab", got, "abxyz ä€", "xyz ä€", 8, "Ctrl+V")
        finally:
            clip.close()
        scr().chord(SHIFT, "Left")
        got = settle_events(app, acc, ("abxyz ä€", 7, (7, 8)), "Shift+Left")
        check("object:text-selection-changed" in [e[0] for e in got],
              "a text-selection-changed event after Shift+Left (%s)"
              % ", ".join(e[0] for e in got))
        check(not any(e[0].startswith("object:text-changed") for e in got),
              "no text-changed event after Shift+Left")
    try:
        with_app(body)
    finally:
        events.close()
