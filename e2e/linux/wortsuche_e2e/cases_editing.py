"""The editing cases: the string and word fields worked by keyboard and mouse as a user would, each
step read back through AT-SPI (text, caret offset, selection) and held to the state
written by hand for it."""

import time

from .app import clipboard_with, scr, with_app
from .atspi import (Atspi, AtspiEvents, edit_state, extents, has_state, menu_items, pump, role,
                    safe)
from .cases import scenario
from .checks import (WAIT_S, check, check_eq, check_eventually, describe, out, poll_until, require,
                     require_eventually)
from .steps import (CTRL, CTRL_SHIFT, SHIFT, STRING, WORD, Step, both, char_extents, chord,
                    Settle, click_at_offset, click_char, clipboard_holds, drag_offsets, into,
                    key, run_steps, typing)


# Typed by the editing cases (and so on the keymap weston takes at its start).
GERMAN = "Grüße aus Köln"
UMLAUTS = " äöü ÄÖÜ ß"
E_ACUTE = "e\u0301"  # e and a combining acute accent: one character on screen, two code points
EMOJI = "\U0001F600"
SENTENCE = "Wortsuche im String"
PHRASE = "Grüße aus Köln ist gut"
EDITING_TYPED = GERMAN + UMLAUTS + E_ACUTE + "xy" + PHRASE + SENTENCE + "neues Wort"


@scenario("editing/typing_umlauts_marks_and_emoji")
def editing_typing():
    g = GERMAN + UMLAUTS
    n = len(g)
    steps = [
        Step("typing %s" % describe(GERMAN), typing(GERMAN), STRING, GERMAN, len(GERMAN)),
        Step("typing %s" % describe(UMLAUTS), typing(UMLAUTS), STRING, g, n),
        Step("Backspace over ß", key("BackSpace"), STRING, g[:-1], n - 1),
        Step("typing ß again", typing("ß"), STRING, g, n),
        # e with a combining accent: one Backspace takes the accent only, Left passes both
        # at once, and Delete takes both.
        Step("typing e and a combining acute", typing(E_ACUTE), STRING, g + E_ACUTE, n + 2),
        Step("Backspace after e and its accent", key("BackSpace"), STRING, g + "e", n + 1),
        Step("typing the accent again", typing("\u0301"), STRING, g + E_ACUTE, n + 2),
        Step("typing x", typing("x"), STRING, g + E_ACUTE + "x", n + 3),
        Step("Left over x", key("Left"), STRING, g + E_ACUTE + "x", n + 2),
        Step("Left over e and its accent", key("Left"), STRING, g + E_ACUTE + "x", n),
        Step("Delete of e and its accent", key("Delete"), STRING, g + "x", n),
        Step("End", key("End"), STRING, g + "x", n + 1),
        # An emoji is one code point, and two UTF-16 units, which Qt's AT-SPI offsets
        # count: the caret after it is one further on. One Backspace takes it whole.
        Step("typing an emoji", typing(EMOJI), STRING, g + "x" + EMOJI, n + 3),
        Step("typing y", typing("y"), STRING, g + "x" + EMOJI + "y", n + 4),
        Step("Left over y", key("Left"), STRING, g + "x" + EMOJI + "y", n + 3),
        Step("Backspace over the emoji", key("BackSpace"), STRING, g + "xy", n + 1),
        Step("Backspace over x", key("BackSpace"), STRING, g + "y", n),
        Step("Delete of y", key("Delete"), STRING, g, n),
    ]
    with_app(lambda app: run_steps(app, steps))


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


@scenario("editing/mouse_click_drag_double_and_triple_click")
def editing_mouse():
    s = SENTENCE  # "Wortsuche im String": "im" is 10 to 12, "String" 13 to 19
    end = len(s)
    steps = [
        Step("typing %s" % describe(s), typing(s), STRING, s, end),
        Step("a click between h and e", click_at_offset(STRING, 8), STRING, s, 8),
        Step("a click between W and o", click_at_offset(STRING, 1), STRING, s, 1),
        Step("a drag from o to e", drag_offsets(STRING, 1, 8), STRING, s, 8, (1, 8)),
        Step("a drag from g back to r", drag_offsets(STRING, 18, 15), STRING, s, 15, (15, 18)),
        Step("a click between n and g", click_at_offset(STRING, 18), STRING, s, 18),
        Step("a double click on the m of im", click_char(STRING, 11, 2), STRING, s, 12,
             (10, 12)),
        Step("a double click on the n of String", click_char(STRING, 17, 2), STRING, s, end,
             (13, end)),
        Step("a double click on the h of Wortsuche", click_char(STRING, 7, 2), STRING, s, 9,
             (0, 9)),
        Step("a triple click on the n of String", click_char(STRING, 17, 3), STRING, s, end,
             (0, end)),
        Step("a click between W and o", click_at_offset(STRING, 1), STRING, s, 1),
        Step("Shift+End after the click", chord(SHIFT, "End"), STRING, s, end, (1, end)),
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


def paste_into_string_field(app, content, what):
    """Pastes `content` into the string field by Ctrl+V, as a whole file would come, and waits
    until the length field counts it."""
    clip = clipboard_with(content)
    try:
        require(clip.owned, "the clipboard holds %s" % what)
        scr().chord(CTRL, "v")
        require_eventually(lambda: app.text("EdtStringZeichenZahl"),
                           str(len(content.encode("utf-8"))), "EdtStringZeichenZahl after "
                           "pasting %s" % what, timeout=60.0)
    finally:
        clip.close()


def shown_in_field(app, first, last, what):
    """Checks that the characters `first` to `last` of the string field are drawn inside it.
    Qt's line edit reports its characters 4 pixels left of where it draws them, so the first
    may start up to 4 pixels left of the field's inner edge (its 2 pixels of frame and 2 of
    margin): still inside the field's extents."""
    fx, _, fw, _ = extents(app.ctl[STRING])
    left = char_extents(app, STRING, first)
    right = char_extents(app, STRING, last)
    check(left.x >= fx and right.x + right.width <= fx + fw,
          "%s: characters %d to %d drawn from x %d to %d, inside the field's %d to %d"
          % (what, first, last, left.x, right.x + right.width, fx, fx + fw))


# Three times as wide as the field, and one a little wider than it.
def words(n):
    return "".join("wort%d " % i for i in range(n)) + "ende"


@scenario("editing/typing_and_pasting_at_the_left_edge_of_a_long_text")
def editing_left_edge():
    # With the caret at the left edge of the view, what is typed or pasted shows right of the
    # edge and the caret moves right with it, as in Qt's line edit; it must not scroll out
    # of view to the left.
    def body(app):
        for text in (words(40), words(15)):
            n = len(text)
            out("    a text of %d characters" % n)
            scr().chord(CTRL, "a")
            paste_into_string_field(app, text, "a text of %d characters" % n)
            steps = [
                Step("Home, typing xy", both(key("Home"), typing("xy")), STRING, "xy" + text, 2),
                Step("End, Left 80 times, typing ab",
                     both(key("End"), key("Left", 80), typing("ab")), STRING,
                     "xy" + text[:n - 80] + "ab" + text[n - 80:], n + 2 - 78),
            ]
            run_steps(app, steps[:1])
            shown_in_field(app, 0, 2, "after Home and typing xy")
            run_steps(app, steps[1:])
            shown_in_field(app, n + 2 - 80, n + 2 - 78, "after End, Left 80 times and ab")
            whole = steps[1].want[0]
            pasted = Step("Home, Ctrl+V of Ablage", both(key("Home"), chord(CTRL, "v")), STRING,
                          "Ablage" + whole, 6)
            clip = clipboard_with("Ablage")
            try:
                require(clip.owned, "the clipboard holds Ablage")
                run_steps(app, [pasted])
            finally:
                clip.close()
            shown_in_field(app, 0, 6, "after Home and pasting Ablage")
    with_app(body)


def long_mixed_text(size):
    """"a" and then Arabic words and counting numbers up to `size` UTF-8 bytes: after the
    letter one run of right-to-left text, which the line shows reversed as a whole."""
    parts = ["a"]
    length = 1
    i = 0
    while length < size:
        part = "مرحبا %d " % i
        parts.append(part)
        length += len(part.encode("utf-8"))
        i += 1
    return "".join(parts), i - 1


@scenario("editing/long_mixed_direction_text_in_the_lines_order")
def editing_long_mixed_direction():
    # At Home the field shows the letter and next to it the run's end, the last number and
    # word; at End, the run's start at the right, before the blank that ends the text: the
    # order of the whole line, as Qt's line edit shows it, and never a slice of the text
    # reordered on its own. The time each key took until the program answered is printed.
    def body(app):
        for size in (1200000, 16 << 20):
            text, last = long_mixed_text(size)
            n = len(text)
            scr().chord(CTRL, "a")
            start = time.monotonic()
            paste_into_string_field(app, text, "%d bytes of mixed text" % size)
            out("    %d bytes in %d characters: pasted after %d ms"
                % (size, n, int((time.monotonic() - start) * 1000)))
            settle = Settle(app)
            try:
                for name in ("Home", "End", "Home"):
                    start = time.monotonic()
                    scr().press(name)
                    settle()
                    out("    %s answered after %.1f ms" % (name, (time.monotonic() - start) * 1000))
                    want = 0 if name == "Home" else n
                    require_eventually(lambda: safe(
                        lambda: Atspi.Text.get_caret_offset(app.ctl[STRING])), want,
                        "caret after %s" % name)
                    digit = n - 1 - len(str(last))  # the last number's first digit
                    if name == "Home":
                        a = char_extents(app, STRING, 0)
                        d = char_extents(app, STRING, digit)
                        check(abs(d.x - (a.x + a.width)) <= 2,
                              "%d bytes, Home: the last number (%d) drawn next to the a, from x "
                              "%d, the a ending at x %d" % (size, last, d.x, a.x + a.width))
                    else:
                        first = char_extents(app, STRING, 1)  # the first word's first letter
                        blank = char_extents(app, STRING, n - 1)
                        check(abs(first.x + first.width - blank.x) <= 2,
                              "%d bytes, End: the first word's first letter ending at x %d, "
                              "next to the text's last blank, from x %d"
                              % (size, first.x + first.width, blank.x))
                shown_in_field(app, 0, 0, "%d bytes, Home" % size)
            finally:
                settle.close()
    with_app(body)
